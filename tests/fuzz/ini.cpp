// Feeds arbitrary bytes to the INI reader and the multibyte text scanners: none may read past
// the text, loop or crash, whatever the character set.
#include "foundation/ini.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/encoders.h"
#include "foundation/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int kind = data[0] % 3;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    velorin::CIni ini;
    ini.setCharsetKind(kind);
    ini.parse(text);
    for (const auto& [name, section] : ini.getSections()) {
        for (const auto& [key, value] : section) {
            (void)ini.getInt(name, key);
            (void)ini.trim(value);
        }
    }

    std::vector<std::string> pieces;
    velorin::splitEscaped(text, pieces, ",", "\\");
    velorin::split(text, pieces, "::");
    (void)velorin::replaceAll(text, "\\", "\\\\");
    (void)velorin::substringByChars(text, 1, 3, kind);
    (void)velorin::getCharBytePosition(text, text.size() / 2, kind);
    std::string prefix;
    (void)velorin::findChar(text.c_str(), '.', kind, &prefix);
    (void)velorin::urlDecode(text);
    return 0;
}
