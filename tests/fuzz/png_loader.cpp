// PNG reader: arbitrary bytes as an image file. Whatever it accepts must come back unchanged
// through the PNG writer and the reader again.
#include "graphics/png_loader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "../graphics/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velorin;
    CPng png;
    auto surface = std::make_shared<CSurface>();
    if (png.load(surface, std::make_shared<testing::MemoryFile>(data, size))) return 0;

    PngWriteBuffer buffer;
    if (png.save(surface, buffer, 1)) __builtin_trap();
    auto again = std::make_shared<CSurface>();
    if (png.load(again, std::make_shared<testing::MemoryFile>(buffer.data.get(), buffer.size)))
        __builtin_trap();
    if (again->getPixelBits() != surface->getPixelBits() || again->getWidth() != surface->getWidth() ||
        again->getHeight() != surface->getHeight()) {
        __builtin_trap();
    }
    for (int y = 0; y < surface->getHeight(); ++y) {
        if (std::memcmp(again->getLine(y), surface->getLine(y), size_t(surface->getPitch())) != 0)
            __builtin_trap();
    }
    return 0;
}
