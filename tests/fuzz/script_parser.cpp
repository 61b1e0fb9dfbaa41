// Parses arbitrary bytes as a script under each character set, with line-tag settings so that line
// tags reach their blocks too: any text must give blocks, never a crash or a hang, and every jump
// target the parser writes must be a block index of the file or its end (never an empty text).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/ini.h"
#include "script/language/velorin_parser.h"

namespace {

std::shared_ptr<const velorin::CIni> settings() {
    static const std::shared_ptr<const velorin::CIni> ini = [] {
        auto made = std::make_shared<velorin::CIni>();
        made->parse("[face]\n0=name\n1=size\n[a]\n0=x\n[&linetag]\n0=allow\n1=prefix\n");
        return made;
    }();
    return ini;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int charset = 0; charset <= 2; ++charset) {
        velorin::CVelorinParser parser(charset == 1 ? nullptr : settings());
        parser.setText(text, charset);
        parser.parse();
        const auto& blocks = parser.getBlocks();
        for (const velorin::CScriptBlockView block : blocks) {
            if (!block.hasAttribute("\vindex")) continue;
            // Set on every jump and control block by the end of the parse, never left empty.
            const std::string index(block.getAttribute("\vindex"));
            if (index.empty()) std::abort();
            const long target = std::strtol(index.c_str(), nullptr, 10);
            if (target < 0 || target > static_cast<long>(blocks.size())) std::abort();
        }
        for (const auto& [name, index] : parser.getLabels())
            if (index < 0 || index > static_cast<int32_t>(blocks.size())) std::abort();
    }
    return 0;
}
