#pragma once
// PNG writing into memory: layer images and screenshots. Rows are written unfiltered at the
// caller's compression level; pixels go out in the surfaces' own B, G, R(, A) order.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "graphics/surface.h"

namespace velorin {

// The writer's output: a block that grows (by doubling) as the PNG is written. `size` bytes of
// `data` hold the file image.
struct PngWriteBuffer {
    static constexpr size_t kInitialCapacity = 102400;

    explicit PngWriteBuffer(size_t initialCapacity = kInitialCapacity)
        : data(new uint8_t[initialCapacity]), capacity(initialCapacity) {}

    // Appends bytes, growing the block when they do not fit. True when no memory was left.
    [[nodiscard]] bool append(const uint8_t* bytes, size_t length);

    std::unique_ptr<uint8_t[]> data;
    size_t capacity = 0;
    size_t size = 0;
};

// Writes the surface as a PNG file image into the buffer (which is emptied first): 8-bit surfaces
// as grey, 24-bit as RGB (the fourth byte dropped), 32-bit as RGB with alpha; one uncompressed
// text chunk per entry of texts, in key order. level is the deflate level, -1 for the library's
// default. True on failure: a surface without pixels, an invalid text keyword, or no memory.
[[nodiscard]] bool writePng(const std::shared_ptr<ISurface>& surface, PngWriteBuffer& buffer, int level,
                            const std::map<std::string, std::string>& texts);

}  // namespace velorin
