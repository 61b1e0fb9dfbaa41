/*
 * Reads the index of a pack archive from a Source, either a file or a memory block, with both
 * addressed by absolute position. readIndex finds where the pack starts, which is past an
 * executable's own bytes when it is embedded in one, checks the header and takes the version from
 * its third byte. Version 0 holds a fixed table of name, offset and size records. Other versions
 * hold a length-prefixed serialized stream, which some versions XOR with the pack key and some
 * mark as scrambled with a SHA-1 digest of the stream. Every entry must finally lie inside the
 * source.
 */
#include "foundation/pack_archive.h"

#include <boost/uuid/detail/sha1.hpp>
#include <cstring>
#include <vector>

#include "foundation/file.h"
#include "foundation/pack_key.h"
#include "platform/files/code_bytes.h"

namespace velorin::pack {
namespace {

// Each version 0 record is 268 bytes: a 260-byte name, then a 4-byte offset and a 4-byte size,
// both little-endian.
constexpr size_t kRecordSize = 268;
constexpr size_t kRecordNameSize = 260;

Outcome readU32(Source& source, int64_t pos, uint32_t& value) {
    uint8_t b[4];
    if (source.readAt(pos, b, 4).failed()) return Outcome::failure();
    value = le32(b);
    return Outcome::success();
}

// Where the pack begins: 0 for a plain pack; for an executable the value at offset 28, or, when that
// is 0, the value in the last 4 bytes. -1 when it cannot be read.
int64_t findBase(Source& source) {
    uint8_t magic[2];
    if (source.readAt(0, magic, 2).failed()) return -1;
    // Anything that does not start with "MZ" is a plain pack at offset 0.
    if (magic[0] != 'M' || magic[1] != 'Z') return 0;
    uint32_t base;
    if (readU32(source, 28, base).failed()) return -1;
    if (base == 0) {
        int64_t size = source.size();
        // A source shorter than 4 bytes, or a failed read of its last 4, gives -1.
        if (size < 4 || readU32(source, size - 4, base).failed()) return -1;
    }
    // The unsigned 32-bit base widens into int64_t, so a base that was read is never negative.
    return base;
}

Outcome readVersion0(Source& source, int64_t base, const std::string& packPath, Index& index) {
    uint32_t count;
    if (readU32(source, base + 3, count).failed()) return Outcome::failure();
    int64_t first = base + 7;
    int64_t remaining = source.size() - first;
    // Checked in 64 bits so that count times 268 cannot overflow: a count of 2 needs 536 bytes
    // from base + 7.
    if (remaining < 0 || static_cast<uint64_t>(count) * kRecordSize > static_cast<uint64_t>(remaining))
        return Outcome::failure();
    std::vector<uint8_t> table(static_cast<size_t>(count) * kRecordSize);
    if (count && source.readAt(first, table.data(), table.size()).failed()) return Outcome::failure();
    index.entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* rec = table.data() + static_cast<size_t>(i) * kRecordSize;
        const char* name = reinterpret_cast<const char*>(rec);
        // The name ends at its first zero byte, or after 260 bytes when there is none.
        std::string path(name, strnlen(name, kRecordNameSize));
        uint64_t offset = static_cast<uint64_t>(base) + le32(rec + kRecordNameSize);
        // Stored offsets are relative to base, and their sum must fit CFileInfo's 32-bit offset.
        if (offset > UINT32_MAX) return Outcome::failure();
        // A path named twice: the later record wins.
        index.entries.insert_or_assign(
            std::move(path),
            CPackFile::CFileInfo(packPath, static_cast<uint32_t>(offset), le32(rec + kRecordNameSize + 4)));
    }
    return Outcome::success();
}

Outcome readSerialized(Source& source, int64_t base, int version, Index& index) {
    uint32_t size;
    if (readU32(source, base + 3, size).failed()) return Outcome::failure();
    int64_t first = base + 7;
    // first is compared before the subtraction, so size() - first is never negative.
    if (first > source.size() || size > source.size() - first) return Outcome::failure();
    std::vector<uint8_t> bytes(size);
    if (size && source.readAt(first, bytes.data(), size).failed()) return Outcome::failure();
    // Versions 3, 5, 7 and 9 are XORed from key phase 0; of these, 5 and 9 are also marked
    // scrambled below.
    if (version == 3 || version == 5 || version == 7 || version == 9)
        xorWithKey(bytes.data(), size, packIndexKey(), 0);
    if (readIndexStream(bytes.data(), size, version, index).failed()) return Outcome::failure();
    if (version == 4 || version == 5 || version == 8 || version == 9) {
        index.scrambled = true;
        // The digest covers the stream after any XOR, as readIndexStream saw it.
        index.digest = sha1Digest(bytes.data(), size);
    }
    return Outcome::success();
}

}  // namespace

int64_t FileSource::size() {
    // -2 marks a size not yet asked for; the first call caches getSize.
    if (size_ == -2) size_ = file_.getSize();
    return size_;
}

Outcome FileSource::readAt(int64_t pos, void* buffer, size_t n) {
    if (pos < 0 || file_.seek(static_cast<long>(pos), 0) != 0) return Outcome::failure();
    return Outcome::successIf(file_.read(buffer, n) == n);
}

Outcome MemorySource::readAt(int64_t pos, void* buffer, size_t n) {
    // Example: with size 10, pos 8 and n 3, the check 3 > 2 fails; pos 10 with n 0 succeeds.
    if (pos < 0 || static_cast<uint64_t>(pos) > size_ || n > size_ - static_cast<size_t>(pos))
        return Outcome::failure();
    if (n) std::memcpy(buffer, data_ + pos, n);
    return Outcome::success();
}

std::shared_ptr<Index> readIndex(Source& source, const std::string& packPath) {
    int64_t base = findBase(source);
    if (base < 0) return nullptr;
    uint8_t magic[3];
    if (source.readAt(base, magic, 3).failed()) return nullptr;
    if (!platform::isPackHeader(magic, sizeof magic)) return nullptr;
    // The version is the third header byte read as an ASCII digit, so '0' gives 0.
    int version = magic[2] - '0';
    auto index = std::make_shared<Index>();
    index->path = packPath;
    const Outcome read = version == 0 ? readVersion0(source, base, packPath, *index)
                                      : readSerialized(source, base, version, *index);
    if (read.failed()) return nullptr;
    // The stored names are not trusted: the bytes are in the file the index came from. An entry that
    // lies outside the file means a damaged or truncated pack.
    const uint64_t fileSize = static_cast<uint64_t>(source.size());
    for (auto& [path, entry] : index->entries) {
        // The sum is taken in 64 bits, and a single entry past the end rejects the whole index.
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
    // repeated holds 180 bytes; k starts at start % 20, so reads reach at most index 19 + 159 =
    // 178.
    for (size_t i = 0; i < sizeof repeated; ++i) repeated[i] = key[i % 20];
    const uint8_t* k = repeated + start % 20;
    // Because 160 is a multiple of 20, k stays in phase for every block: with start 25 and size
    // 170, k = repeated + 5 serves one 160-byte block and then the last 10 bytes.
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
    // Each 32-bit word is stored high byte first, giving the usual 20-byte SHA-1 byte order.
    for (size_t i = 0; i < 5; ++i) {
        digest[4 * i] = static_cast<uint8_t>(words[i] >> 24);
        digest[4 * i + 1] = static_cast<uint8_t>(words[i] >> 16);
        digest[4 * i + 2] = static_cast<uint8_t>(words[i] >> 8);
        digest[4 * i + 3] = static_cast<uint8_t>(words[i]);
    }
    return digest;
}

}  // namespace velorin::pack
