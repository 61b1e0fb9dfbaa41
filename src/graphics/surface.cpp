#include "graphics/surface.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace velorin {

bool CSurface::create(int newWidth, int newHeight, PIXEL_BITS newKind, int newFlags) {
    notePixelsWritten();
    pixels.reset();
    width = 0;
    height = 0;
    if (newKind != PIXEL_BITS_8 && newKind != PIXEL_BITS_24 && newKind != PIXEL_BITS_32) return true;
    if (newWidth <= 0 || newHeight <= 0) return true;
    // Width x height fits 62 bits; checking it first keeps the byte count from overflowing.
    const int64_t count = int64_t(newWidth) * int64_t(newHeight);
    if (count > kMaxByteSize) return true;
    const int64_t bytes = count * (newKind == PIXEL_BITS_8 ? 1 : 4);
    if (bytes > kMaxByteSize) return true;
    pixels.reset(new (std::nothrow) uint8_t[size_t(bytes)]);
    if (!pixels) return true;
    width = newWidth;
    height = newHeight;
    kind = newKind;
    flags = newFlags;
    return false;
}

uint8_t* CSurface::getLine(int y) {
    if (!pixels) return nullptr;
    return pixels.get() + size_t(y) * size_t(getPitch());
}

uint32_t CSurface::getPixel(const IPoint& point) {
    if (!pixels) return 0xFFFFFFFFu;
    const uint8_t* p = getLine(point.getY()) + size_t(point.getX()) * size_t(getBytesPerPixel());
    if (kind == PIXEL_BITS_8) return p[0];
    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    // The fourth byte of a colour-only surface carries no meaning; it reads as opaque.
    return kind == PIXEL_BITS_24 ? (v | 0xFF000000u) : v;
}

void CSurface::fill(uint32_t value) {
    if (!pixels) return;
    notePixelsWritten();
    const size_t count = size_t(width) * size_t(height);
    if (kind == PIXEL_BITS_8) {
        std::memset(pixels.get(), int(value & 0xFF), count);
        return;
    }
    if (kind == PIXEL_BITS_24) value |= 0xFF000000u;
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    // One pixel, then copies of everything written so far: a screen takes a few dozen block copies
    // instead of a store per pixel.
    uint8_t* p = pixels.get();
    const size_t total = count * 4;
    std::memcpy(p, bytes, 4);
    for (size_t done = 4; done < total;) {
        const size_t n = std::min(done, total - done);
        std::memcpy(p + done, p, n);
        done += n;
    }
}

void CSurface::clear() {
    if (!pixels) return;
    notePixelsWritten();
    if (kind == PIXEL_BITS_24) {
        fill(0);
    } else {
        std::memset(pixels.get(), 0, getByteSize());
    }
}

}  // namespace velorin
