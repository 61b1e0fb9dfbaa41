#pragma once
// A writer of pre-rendered font files (".rft") for tests and fuzz seeds only: the engine reads them
// and never writes them. It lays the directory out from the format's own range tables, kept here
// apart from the reader's, so the tests check the reader against the format.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velorin::testing {

struct RftRange {
    uint32_t first;
    uint32_t last;
};

// The directory's code ranges of a magic ("rft0" to "rft3"); an "rft3" whose header says "UTF-8"
// is indexed by UTF-16 units.
inline std::vector<RftRange> rftRanges(const std::string& magic, bool utf8) {
    if (magic == "rft0")
        return {{0x21, 0x7E}, {0xA1, 0xDF}, {0x8141, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
    std::vector<RftRange> ranges = {
        {0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
    if (magic != "rft3") return ranges;
    if (utf8) return {{0, 0}, {0x21, 0x7E}, {0x80, 0xD7FF}, {0xE000, 0xFFFF}};
    ranges.insert(ranges.begin(), RftRange{0, 0});
    return ranges;
}

// Where the directory entry of a code lies in the file; nothing for a code outside the ranges.
inline std::optional<uint32_t> rftEntryOffset(const std::string& magic, uint32_t code, bool utf8 = false) {
    uint32_t index = 0;
    for (const RftRange& range : rftRanges(magic, utf8)) {
        if (code >= range.first && code <= range.last) return 4 + 8 * (index + code - range.first);
        index += range.last - range.first + 1;
    }
    return std::nullopt;
}

inline void putLittleEndian(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A whole file: the magic, the directory with an entry for every given code (an "rft3" header is
// the entry of code 0), then the data in code order. Codes without data have the entry (0, 0).
// A compact file ends its directory after the last given code (the data follows there), as small
// fuzz seeds want; the reader never needs the entries beyond the code it looks up.
inline std::string buildRft(const std::string& magic, const std::map<uint32_t, std::string>& glyphs,
                            bool utf8 = false, bool compact = false) {
    size_t end = 4;
    for (const RftRange& range : rftRanges(magic, utf8)) end += size_t(range.last - range.first + 1) * 8;
    if (compact) {
        end = 4;
        for (const auto& [code, data] : glyphs) {
            if (const std::optional<uint32_t> entry = rftEntryOffset(magic, code, utf8)) {
                end = std::max(end, size_t(*entry) + 8);
            }
        }
    }
    std::string bytes = magic;
    bytes.resize(end, '\0');
    for (const auto& [code, data] : glyphs) {
        const std::optional<uint32_t> entry = rftEntryOffset(magic, code, utf8);
        if (!entry) continue;
        putLittleEndian(bytes, *entry, static_cast<uint32_t>(bytes.size()));
        putLittleEndian(bytes, *entry + 4, static_cast<uint32_t>(data.size()));
        bytes += data;
    }
    return bytes;
}

}  // namespace velorin::testing
