#include "foundation/pack_archive.h"

#include <boost/uuid/detail/sha1.hpp>
#include <cstring>
#include <vector>

#include "foundation/file.h"
#include "foundation/pack_key.h"

namespace velorin::pack {
namespace {

constexpr size_t kRecordSize = 268;
constexpr size_t kRecordNameSize = 260;

bool readU32(Source& source, int64_t pos, uint32_t& value) {
    uint8_t b[4];
    if (source.readAt(pos, b, 4)) return true;
    value = le32(b);
    return false;
}

// Where the pack begins: 0 for a plain pack; for an executable the value at offset 28, or, when that
// is 0, the value in the last 4 bytes. -1 when it cannot be read.
int64_t findBase(Source& source) {
    uint8_t magic[2];
    if (source.readAt(0, magic, 2)) return -1;
    if (magic[0] != 'M' || magic[1] != 'Z') return 0;
    uint32_t base;
    if (readU32(source, 28, base)) return -1;
    if (base == 0) {
        int64_t size = source.size();
        if (size < 4 || readU32(source, size - 4, base)) return -1;
    }
    return base;
}

bool readVersion0(Source& source, int64_t base, const std::string& packPath, Index& index) {
    uint32_t count;
    if (readU32(source, base + 3, count)) return true;
    int64_t first = base + 7;
    int64_t remaining = source.size() - first;
    if (remaining < 0 || static_cast<uint64_t>(count) * kRecordSize > static_cast<uint64_t>(remaining))
        return true;
    std::vector<uint8_t> table(static_cast<size_t>(count) * kRecordSize);
    if (count && source.readAt(first, table.data(), table.size())) return true;
    index.entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* rec = table.data() + static_cast<size_t>(i) * kRecordSize;
        const char* name = reinterpret_cast<const char*>(rec);
        std::string path(name, strnlen(name, kRecordNameSize));
        uint64_t offset = static_cast<uint64_t>(base) + le32(rec + kRecordNameSize);
        if (offset > UINT32_MAX) return true;
        // A path named twice: the later record wins.
        index.entries.insert_or_assign(
            std::move(path),
            CPackFile::CFileInfo(packPath, static_cast<uint32_t>(offset), le32(rec + kRecordNameSize + 4)));
    }
    return false;
}

bool readSerialized(Source& source, int64_t base, int version, Index& index) {
    uint32_t size;
    if (readU32(source, base + 3, size)) return true;
    int64_t first = base + 7;
    if (first > source.size() || size > source.size() - first) return true;
    std::vector<uint8_t> bytes(size);
    if (size && source.readAt(first, bytes.data(), size)) return true;
    if (version == 3 || version == 5 || version == 7 || version == 9)
        xorWithKey(bytes.data(), size, packIndexKey(), 0);
    if (readIndexStream(bytes.data(), size, version, index)) return true;
    if (version == 4 || version == 5 || version == 8 || version == 9) {
        index.scrambled = true;
        index.digest = sha1Digest(bytes.data(), size);
    }
    return false;
}

}  // namespace

int64_t FileSource::size() {
    if (size_ == -2) size_ = file_.getSize();
    return size_;
}

bool FileSource::readAt(int64_t pos, void* buffer, size_t n) {
    if (pos < 0 || file_.seek(static_cast<long>(pos), 0) != 0) return true;
    return file_.read(buffer, n) != n;
}

bool MemorySource::readAt(int64_t pos, void* buffer, size_t n) {
    if (pos < 0 || static_cast<uint64_t>(pos) > size_ || n > size_ - static_cast<size_t>(pos)) return true;
    if (n) std::memcpy(buffer, data_ + pos, n);
    return false;
}

std::shared_ptr<Index> readIndex(Source& source, const std::string& packPath) {
    int64_t base = findBase(source);
    if (base < 0) return nullptr;
    uint8_t magic[3];
    if (source.readAt(base, magic, 3)) return nullptr;
    if (magic[0] != 'p' || magic[1] != 'f' || magic[2] < '0' || magic[2] > '9') return nullptr;
    int version = magic[2] - '0';
    auto index = std::make_shared<Index>();
    index->path = packPath;
    bool failed = version == 0 ? readVersion0(source, base, packPath, *index)
                               : readSerialized(source, base, version, *index);
    if (failed) return nullptr;
    // The stored names are not trusted: the bytes are in the file the index came from. An entry that
    // lies outside the file means a damaged or truncated pack.
    const uint64_t fileSize = static_cast<uint64_t>(source.size());
    for (auto& [path, entry] : index->entries) {
        if (static_cast<uint64_t>(entry.offset) + entry.size > fileSize) return nullptr;
        entry.name = packPath;
    }
    return index;
}

void xorWithKey(uint8_t* data, size_t size, const std::array<uint8_t, 20>& key, uint64_t start) {
    // The key repeated over 160 bytes (a multiple of both 20 and common vector widths), plus one more
    // key length so that a block can start at any key phase; the block loop then vectorises.
    constexpr size_t kBlock = 160;
    uint8_t repeated[kBlock + 20];
    for (size_t i = 0; i < sizeof repeated; ++i) repeated[i] = key[i % 20];
    const uint8_t* k = repeated + start % 20;
    while (size >= kBlock) {
        for (size_t i = 0; i < kBlock; ++i) data[i] ^= k[i];
        data += kBlock;
        size -= kBlock;
    }
    for (size_t i = 0; i < size; ++i) data[i] ^= k[i];
}

std::array<uint8_t, 20> sha1Digest(const uint8_t* data, size_t size) {
    boost::uuids::detail::sha1 sha;
    sha.process_bytes(data, size);
    boost::uuids::detail::sha1::digest_type words;
    sha.get_digest(words);
    std::array<uint8_t, 20> digest;
    for (size_t i = 0; i < 5; ++i) {
        digest[4 * i] = static_cast<uint8_t>(words[i] >> 24);
        digest[4 * i + 1] = static_cast<uint8_t>(words[i] >> 16);
        digest[4 * i + 2] = static_cast<uint8_t>(words[i] >> 8);
        digest[4 * i + 3] = static_cast<uint8_t>(words[i]);
    }
    return digest;
}

}  // namespace velorin::pack
