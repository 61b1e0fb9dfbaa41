// The serialized index of pack versions 1 to 9, read through the engine's serializer so that a damaged
// stream (a count or length beyond the bytes, a broken scope table) fails the pack.
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include "foundation/memory.h"
#include "foundation/pack_archive.h"
#include "foundation/serializer.h"

namespace velorin {

namespace pack {
namespace {

template <class Map>
Outcome readMap(const uint8_t* data, size_t size, int version, Map& map) {
    if (size > UINT32_MAX) return Outcome::failure();
    CSerializer serializer;
    auto block = std::make_shared<CMemory>(data, static_cast<uint32_t>(size));
    const int32_t mode = version <= 5 ? CSerializer::MODE_INLINE_TABLES : CSerializer::MODE_TABLE_AT_END;
    if (serializer.beginRead(block, mode)) return Outcome::failure();
    // The map is the stream's only value; a stream too short to hold even its count is damaged.
    return Outcome::failureIf(serializer.load(map) || serializer.failed());
}

}  // namespace

Outcome readIndexStream(const uint8_t* data, size_t size, int version, Index& index) {
    if (version == 1) {
        std::unordered_map<std::string, std::pair<uint32_t, uint32_t>> map;
        if (readMap(data, size, version, map).failed()) return Outcome::failure();
        index.entries.reserve(map.size());
        for (auto& [path, range] : map)
            index.entries.emplace(path, CPackFile::CFileInfo(range.first, range.second));
        return Outcome::success();
    }
    // Room for the announced entries up front (the map keeps its buckets when the reader clears it),
    // but never more than the stream can hold: each entry takes at least 16 bytes.
    const size_t countAt = version <= 5 ? 4 + 8 * static_cast<size_t>(size >= 4 ? le32(data) : 0) : 0;
    if (countAt + 4 <= size) index.entries.reserve(std::min<size_t>(le32(data + countAt), size / 16));
    return readMap(data, size, version, index.entries);
}

}  // namespace pack
}  // namespace velorin
