#pragma once
// A pack writer for tests and benchmarks only: the engine reads packs and never writes them. It lays
// packs out independently of the reader (the index streams are written byte by byte here), so the tests
// check the reader against the format rather than against itself.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velorin::testing {

struct PackEntry {
    std::string path;  // '\' separators, as stored
    std::string data;
};

enum class ExeHeader {
    None,       // a plain pack at offset 0
    Offset28,   // behind a fake executable whose offset 28 holds the pack's start
    LastBytes,  // offset 28 holds 0 and the start is in the file's last 4 bytes
};

struct PackOptions {
    int version = 6;
    ExeHeader exe = ExeHeader::None;
    // The index key of versions 3, 5, 7, 9; the engine's current key when not set.
    bool hasKey = false;
    std::array<uint8_t, 20> key{};
    // The name stored in each entry record of versions 2 to 9 (the reader ignores it).
    std::string storedName = "ignored.pfs";
};

// The bytes of a pack holding the entries in the given order (duplicates are written as given).
std::string buildPack(const std::vector<PackEntry>& entries, const PackOptions& options = {});

// Only the index stream of versions 1 to 9, unscrambled, with offsets and sizes as given.
struct IndexRecord {
    std::string path;
    uint32_t offset;
    uint32_t size;
};
std::string buildIndexStream(const std::vector<IndexRecord>& records, int version,
                             const std::string& storedName = "ignored.pfs");

// n bytes of a repeatable pseudo-random pattern.
std::string patternBytes(size_t n, uint32_t seed);

// Writes bytes to an OS path; true on failure.
bool writeBytes(const std::string& osPath, const std::string& bytes);

}  // namespace velorin::testing
