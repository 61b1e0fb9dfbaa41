// JPEG decoder: arbitrary bytes as a whole file, or (first byte odd) as an alpha plane of the
// length in bytes 1 and 2 followed by the image. The decoder's errors must never escape, and
// colour surfaces must come out with the fourth byte 255.
#include "graphics/jpeg_loader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "../graphics/memory_file.h"

namespace {

void checkOpaque(velorin::ISurface& surface) {
    if (surface.getPixelBits() != velorin::ISurface::PIXEL_BITS_24) return;
    for (int y = 0; y < surface.getHeight(); ++y) {
        const uint8_t* row = surface.getLine(y);
        for (int x = 0; x < surface.getWidth(); ++x) {
            if (row[4 * x + 3] != 255) __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velorin;
    // One loader for the whole run, so that its alpha scratch block is reused across inputs.
    static CJpg jpg;
    if (size < 1) return 0;
    auto surface = std::make_shared<CSurface>();
    if (data[0] % 2 == 0) {
        if (!jpg.load(surface, std::make_shared<testing::MemoryFile>(data + 1, size - 1)))
            checkOpaque(*surface);
        return 0;
    }
    if (size < 3) return 0;
    const size_t planeSize = std::min(size - 3, size_t(data[1] | data[2] << 8));
    const uint8_t* plane = data + 3;
    const uint8_t* image = plane + planeSize;
    if (!jpg.decodeMemory(surface, image, size - 3 - planeSize, plane, planeSize)) {
        if (surface->getPixelBits() != ISurface::PIXEL_BITS_32) __builtin_trap();
    }
    return 0;
}
