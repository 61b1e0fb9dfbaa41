// The serialized index of pack versions 1 to 9, read through the engine's serializer so that a damaged
// stream (a count or length beyond the bytes, a broken scope table) fails the pack.
#include <memory>
#include <unordered_map>
#include <utility>

#include "foundation/memory.h"
#include "foundation/pack_archive.h"
#include "foundation/serializer.h"

namespace velorin::pack {
namespace {

// An entry as the index stores it: name, offset and size, untagged, in an object scope of its own.
struct SerializedEntry : ISerializable {
    CPackFile::CFileInfo info;
    void save(CSerializer& s) override {
        s.save(info.name);
        s.save(info.offset);
        s.save(info.size);
    }
    void load(CSerializer& s) override {
        s.load(info.name);
        s.load(info.offset);
        s.load(info.size);
    }
};

template <class Map>
bool readMap(const uint8_t* data, size_t size, int version, Map& map) {
    if (size > UINT32_MAX) return true;
    CSerializer serializer;
    auto block = std::make_shared<CMemory>(data, static_cast<uint32_t>(size));
    const int32_t mode = version <= 5 ? CSerializer::MODE_INLINE_TABLES : CSerializer::MODE_TABLE_AT_END;
    if (serializer.beginRead(block, mode)) return true;
    // The map is the stream's only value; a stream too short to hold even its count is damaged.
    return serializer.load(map) || serializer.failed();
}

}  // namespace

bool readIndexStream(const uint8_t* data, size_t size, int version, const std::string& packPath,
                     Index& index) {
    if (version == 1) {
        std::unordered_map<std::string, std::pair<uint32_t, uint32_t>> map;
        if (readMap(data, size, version, map)) return true;
        index.entries.reserve(map.size());
        for (auto& [path, range] : map)
            index.entries.emplace(path, CPackFile::CFileInfo(packPath, range.first, range.second));
        return false;
    }
    std::unordered_map<std::string, SerializedEntry> map;
    if (readMap(data, size, version, map)) return true;
    index.entries.reserve(map.size());
    // The stored name is not trusted: the bytes are in the file the index came from.
    for (auto& [path, entry] : map) {
        entry.info.name = packPath;
        index.entries.emplace(path, std::move(entry.info));
    }
    return false;
}

}  // namespace velorin::pack
