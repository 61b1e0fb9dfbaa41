// PSD reader: arbitrary bytes as a document, read as a composite and as layers. Reads stay inside
// the input and the rows; colour-only composites come out opaque.
#include "graphics/psd_loader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "../graphics/memory_file.h"
#include "graphics/software/gdi_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velorin;
    static auto renderer = std::make_shared<CGdiRenderer>();
    CPsdLoader psd;
    auto file = std::make_shared<testing::MemoryFile>(data, size);
    auto surface = std::make_shared<CSurface>();
    if (!psd.load(surface, file) && surface->getPixelBits() == ISurface::PIXEL_BITS_24) {
        for (int y = 0; y < surface->getHeight(); ++y) {
            for (int x = 0; x < surface->getWidth(); ++x) {
                if (surface->getLine(y)[4 * x + 3] != 255) __builtin_trap();
            }
        }
    }
    std::vector<PsdLayer> layers;
    int width = 0;
    int height = 0;
    // Accepting or refusing are both answers; only a crash or an overread is a finding.
    (void)psd.loadLayers(layers, width, height, file, renderer);
    return 0;
}
