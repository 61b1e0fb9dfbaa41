/*
 * Serves a byte vector through the CFile calls. read copies from a cursor that seek moves and tell
 * reports, and the size is fixed at construction. The cursor may rest anywhere from 0 to the size,
 * so a read at the end returns 0 bytes, and close changes nothing.
 */
#pragma once
// A CFile over bytes in memory, for loader tests and fuzz targets that should not touch the disk.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/file.h"

namespace velorin::testing {

class MemoryFile : public CFile {
public:
    explicit MemoryFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    MemoryFile(const uint8_t* data, size_t size) : bytes_(data, data + size) {}

    // Ignores the path and returns false; the bytes come only from the constructor.
    bool open(const char*) override { return false; }
    size_t read(void* buffer, size_t length) override {
        // seek keeps position_ within 0..size, so this subtraction cannot wrap, and a short tail
        // yields a short read.
        const size_t n = std::min(length, bytes_.size() - position_);
        if (n) std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }
    int seek(long offset, int whence) override {
        // whence 0 counts from the start, 1 from the cursor and any other value from the end, so
        // seek(-3, 2) on 10 bytes lands at 7. A target outside 0..size returns 1 and leaves the
        // cursor where it was.
        const long base = whence == 0 ? 0 : whence == 1 ? long(position_) : long(bytes_.size());
        const long target = base + offset;
        if (target < 0 || target > long(bytes_.size())) return 1;
        position_ = size_t(target);
        return 0;
    }
    long tell() override { return long(position_); }
    long getSize() override { return long(bytes_.size()); }
    int close() override { return 0; }

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

}  // namespace velorin::testing
