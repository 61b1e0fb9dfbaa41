#pragma once
// Reading pack archives: finding the pack inside a file (plain or appended to an executable), the
// version 0 record table, the serialized index of versions 1 to 9, and the two scramblings. Every
// count and length read from the file is checked against the bytes that remain; a pack that fails any
// check is not a pack.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/pack_file.h"

namespace velorin {

class CFile;

namespace pack {

// Random-access bytes of one pack file.
class Source {
public:
    virtual ~Source() = default;
    virtual int64_t size() = 0;
    // Reads exactly n bytes at pos.
    [[nodiscard]] virtual Outcome readAt(int64_t pos, void* buffer, size_t n) = 0;
};

// A pack file read through an open CFile.
class FileSource : public Source {
public:
    explicit FileSource(CFile& file) : file_(file) {}
    int64_t size() override;
    [[nodiscard]] Outcome readAt(int64_t pos, void* buffer, size_t n) override;

private:
    CFile& file_;
    int64_t size_ = -2;
};

// Pack bytes held in memory (the fuzzer, tools).
class MemorySource : public Source {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int64_t size() override { return static_cast<int64_t>(size_); }
    [[nodiscard]] Outcome readAt(int64_t pos, void* buffer, size_t n) override;

private:
    const uint8_t* data_;
    size_t size_;
};

using Index = CPackFile::CPackFileInfo;

// The little-endian 32-bit value at p.
inline uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reads the index of the pack in `source`; `packPath` becomes every entry's name. Null when the bytes
// are not a readable pack: no "pf" and digit at the base, a count or length beyond the bytes that
// remain, a damaged index stream, or an entry that lies outside the file.
std::shared_ptr<Index> readIndex(Source& source, const std::string& packPath);

// Decodes the serialized index of versions 1 to 9 (already unscrambled) into the entries; their
// names are left as stored. Fails when the stream is damaged.
[[nodiscard]] Outcome readIndexStream(const uint8_t* data, size_t size, int version, Index& index);

// XORs data[i] with key[(start + i) mod 20]; the same call scrambles and unscrambles.
void xorWithKey(uint8_t* data, size_t size, const std::array<uint8_t, 20>& key, uint64_t start);

// The SHA-1 digest of the bytes, in the standard byte order.
std::array<uint8_t, 20> sha1Digest(const uint8_t* data, size_t size);

}  // namespace pack
}  // namespace velorin
