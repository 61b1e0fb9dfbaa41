// Pack index reader: arbitrary bytes as a whole pack file (header, executable wrapper, record table or
// serialized index, entry bounds), and the same bytes as a bare index stream of each version.
#include <cstddef>
#include <cstdint>

#include "foundation/pack_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velorin;
    pack::MemorySource source(data, size);
    if (auto index = pack::readIndex(source, "fuzz.pfs")) {
        // Every entry the reader accepts lies inside the input.
        for (const auto& [path, entry] : index->entries) {
            if (static_cast<uint64_t>(entry.offset) + entry.size > size) __builtin_trap();
        }
    }
    if (size > 0) {
        pack::Index index;
        // Accepting or refusing are both answers; only a crash or an overread is a finding.
        (void)pack::readIndexStream(data + 1, size - 1, 1 + data[0] % 9, index);
    }
    return 0;
}
