#pragma once
// Glyph images for font fixtures: PNG files of one grey or colour value, written with the engine's
// PNG writer (the loaders under test read them back).
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/png_writer.h"
#include "graphics/surface.h"

namespace velorin::testing {

inline std::string pngImage(int width, int height, ISurface::PIXEL_BITS kind, uint32_t value) {
    auto surface = std::make_shared<CSurface>();
    if (surface->create(width, height, kind, 0)) return "";
    surface->fill(value);
    PngWriteBuffer buffer;
    if (writePng(surface, buffer, -1, {})) return "";
    return std::string(reinterpret_cast<const char*>(buffer.data.get()), buffer.size);
}

inline std::string greyPng(int width, int height, uint8_t level = 200) {
    return pngImage(width, height, ISurface::PIXEL_BITS_8, level);
}

}  // namespace velorin::testing
