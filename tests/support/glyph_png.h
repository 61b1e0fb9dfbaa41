#pragma once
// Glyph pictures of the test fonts: transparent, with a frame and a diagonal stroke in a grey that
// follows the code, so that a picture shows which glyph went where.
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/png_writer.h"
#include "graphics/surface.h"

namespace velorin::testing {

inline std::string glyphPng(int width, int height, uint32_t code) {
    auto surface = std::make_shared<CSurface>();
    if (surface->create(width, height, ISurface::PIXEL_BITS_8, 0)) return "";
    surface->fill(0);
    const uint8_t shade = uint8_t(96 + (code * 37) % 160);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = surface->getLine(y);
        for (int x = 0; x < width; ++x) {
            const bool frame = x == 1 || y == 1 || x == width - 2 || y == height - 2;
            const bool stroke = x * height / width == y;
            if (frame || stroke) row[x] = shade;
        }
    }
    PngWriteBuffer buffer;
    if (writePng(surface, buffer, -1, {})) return "";
    return std::string(reinterpret_cast<const char*>(buffer.data.get()), buffer.size);
}

}  // namespace velorin::testing
