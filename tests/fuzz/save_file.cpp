// Reads arbitrary bytes as a save file, then reads its stream as the global and system data
// readers do. Every file must be refused or read cleanly, whatever the bytes.

#include "save/save_file.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velorin::CSaveFileContents contents;
    if (velorin::decodeSaveFile(data, size, contents)) return 0;
    std::map<std::string, std::set<int32_t>> readMarks;
    std::map<std::string, std::string> variables;
    contents.serializer->load(readMarks, 1);
    contents.serializer->load(variables, 1);
    contents.serializer->load(variables, 2);
    return 0;
}
