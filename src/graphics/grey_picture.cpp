/*
 * Copies the levels of a one-byte surface aside under a lock, re-creates the surface at 32 bits,
 * then writes each level back as B, G and R with A = 255.
 */
#include "graphics/grey_picture.h"

#include <cstring>
#include <new>
#include <vector>

#include "graphics/surface_lock.h"

namespace velorin {

bool widenGreyPicture(ISurface& surface) {
    if (surface.getPixelBits() != ISurface::PIXEL_BITS_8) return false;
    const int width = surface.getWidth();
    const int height = surface.getHeight();
    // A size the wider surface cannot take fails before the levels are copied aside.
    if (int64_t(width) * height * 4 > ISurface::kMaxByteSize) return true;
    std::vector<uint8_t> levels;
    try {
        levels.resize(size_t(width) * size_t(height));
    } catch (const std::bad_alloc&) {
        return true;
    }
    {
        SurfaceLock lock(surface);
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = surface.getLine(y);
            if (!row) return true;
            std::memcpy(levels.data() + size_t(y) * size_t(width), row, size_t(width));
        }
    }
    // A failure before this line leaves the 8-bit surface untouched; from here on only levels
    // still holds the old pixels.
    if (surface.create(width, height, ISurface::PIXEL_BITS_32, 0)) return true;
    SurfaceLock lock(surface);
    const uint8_t* level = levels.data();
    for (int y = 0; y < height; ++y) {
        uint8_t* row = surface.getLine(y);
        if (!row) return true;
        for (int x = 0; x < width; ++x, ++level, row += 4) {
            // A 2 x 1 surface of levels 10 and 200 becomes the pixels 10, 10, 10, 255 and 200,
            // 200, 200, 255.
            row[0] = row[1] = row[2] = *level;
            row[3] = 0xFF;
        }
    }
    surface.commitPixels();
    return false;
}

}  // namespace velorin
