// Reads arbitrary bytes as a compiled script: a damaged file must fail cleanly, never read past
// the bytes, allocate for counts they cannot hold, crash or hang.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "script/compiled_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The header is given, so that the fuzzer spends its time in the records.
    std::string bytes("VSB\x01\x00", 5);
    bytes.append(reinterpret_cast<const char*>(data), size);
    std::vector<velorin::CScriptBlock> blocks;
    std::map<std::string, int32_t> labels;
    velorin::readCompiledScript(bytes, blocks, labels);
    velorin::readCompiledScript(std::string_view(reinterpret_cast<const char*>(data), size), blocks, labels);
    return 0;
}
