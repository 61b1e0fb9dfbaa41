#include "text/char_code.h"

#include <string>

#include "foundation/text.h"
#include "foundation/unicode.h"

namespace velorin {

uint16_t getCharCode(std::string_view text, int encoding) {
    if (text.empty()) return 0;
    const auto first = static_cast<unsigned char>(text[0]);
    if (encoding == kCharsetShiftJis || encoding == kCharsetEucJp) {
        if (text.size() >= 2 && isLeadByte(first, nullptr, encoding)) {
            return static_cast<uint16_t>(first * 256 + static_cast<unsigned char>(text[1]));
        }
        return first;
    }
    if (encoding != kCharsetUtf8) return 0;
    int trail = 0;
    size_t length = 1;
    if (isLeadByte(first, &trail, encoding)) length += static_cast<size_t>(trail);
    const std::u16string units = utf8ToUtf16(std::string(text.substr(0, length)));
    return units.empty() ? 0 : static_cast<uint16_t>(units[0]);
}

char32_t codeToUnicode(uint16_t code, int encoding) {
    if (encoding != kCharsetShiftJis) return code;
    std::string bytes;
    if (code > 0xFF) {
        bytes = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    } else if (code >= 0xA1 && code <= 0xDF) {
        bytes = {static_cast<char>(code)};
    } else {
        return code;
    }
    const std::u16string units = sjisToUtf16(bytes);
    return units.empty() ? U'\uFFFD' : units[0];
}

}  // namespace velorin
