// Reads arbitrary bytes as a compiled script: a damaged file must fail cleanly, never read past
// the bytes, allocate for counts they cannot hold, crash or hang.
#include "script/language/compiled_script.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The header is given, so that the fuzzer spends its time in the records.
    std::string bytes("VSB\x01\x00", 5);
    bytes.append(reinterpret_cast<const char*>(data), size);
    for (std::string_view input : {std::string_view(bytes), std::string_view(bytes).substr(5)}) {
        std::vector<velorin::CScriptBlock> blocks;
        std::map<std::string, int32_t> labels;
        if (velorin::readCompiledScript(input, blocks, labels)) continue;
        // What a read accepts must be blocks the engine can use.
        for (const velorin::CScriptBlock& block : blocks) (void)block.toString();
    }
    return 0;
}
