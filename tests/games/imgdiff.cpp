// velorin_imgdiff [--tolerance N] GOLDEN ACTUAL: compares two PNG pictures pixel for pixel by their
// colour (alpha plays no part: screenshots are opaque); with a tolerance, channels may differ by up
// to N levels (the hardware renderer's pictures against the software renderer's). Exit code 0 when they are
// equal, 1 when they differ or the actual picture is missing or unreadable, 2 when the golden picture cannot
// be read or the call is wrong. What differs is told on stdout, for the game runner to pass on.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/file.h"
#include "graphics/png_loader.h"
#include "graphics/surface.h"

namespace {

using velorin::CFile;
using velorin::CPng;
using velorin::CSurface;
using velorin::ISurface;

// The picture, read by the engine's own PNG loader; null when the file is no readable PNG.
std::shared_ptr<CSurface> loadPng(const std::string& path) {
    auto file = std::make_shared<CFile>();
    if (file->open(path)) return nullptr;
    auto surface = std::make_shared<CSurface>();
    CPng png;
    if (png.load(surface, file)) return nullptr;
    return surface;
}

uint32_t rgbAt(ISurface& surface, int x, int y) {
    const uint8_t* row = surface.getLine(y);
    if (surface.getPixelBits() == ISurface::PIXEL_BITS_8) {
        const uint32_t level = row[x];
        return level << 16 | level << 8 | level;
    }
    const uint8_t* p = row + static_cast<size_t>(x) * 4;  // B, G, R, A
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The largest difference of one colour channel.
int channelDistance(uint32_t x, uint32_t y) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        most = std::max(most, std::abs(int((x >> shift) & 255) - int((y >> shift) & 255)));
    }
    return most;
}

}  // namespace

int main(int argc, char** argv) {
    int tolerance = 0;
    if (argc == 5 && std::string(argv[1]) == "--tolerance") {
        tolerance = std::atoi(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc != 3 || tolerance < 0) {
        std::printf("usage: velorin_imgdiff [--tolerance N] GOLDEN ACTUAL\n");
        return 2;
    }
    const std::string goldenPath = argv[1];
    const std::string actualPath = argv[2];
    auto golden = loadPng(goldenPath);
    if (!golden) {
        std::printf("the golden picture %s cannot be read as a PNG\n", goldenPath.c_str());
        return 2;
    }
    auto actual = loadPng(actualPath);
    if (!actual) {
        std::printf("the picture %s is missing or not a PNG (golden %s)\n", actualPath.c_str(),
                    goldenPath.c_str());
        return 1;
    }
    if (golden->getWidth() != actual->getWidth() || golden->getHeight() != actual->getHeight()) {
        std::printf("%s is %dx%d, the golden %s is %dx%d\n", actualPath.c_str(), actual->getWidth(),
                    actual->getHeight(), goldenPath.c_str(), golden->getWidth(), golden->getHeight());
        return 1;
    }
    long differing = 0;
    int firstX = -1;
    int firstY = -1;
    uint32_t want = 0;
    uint32_t got = 0;
    for (int y = 0; y < golden->getHeight(); ++y) {
        for (int x = 0; x < golden->getWidth(); ++x) {
            const uint32_t g = rgbAt(*golden, x, y);
            const uint32_t a = rgbAt(*actual, x, y);
            if (g == a || channelDistance(g, a) <= tolerance) continue;
            if (differing++ == 0) {
                firstX = x;
                firstY = y;
                want = g;
                got = a;
            }
        }
    }
    if (differing == 0) return 0;
    std::printf(
        "%s differs from the golden %s by more than %d in %ld of %ld pixels; the first at (%d, %d) is "
        "#%06X, the golden has #%06X\n",
        actualPath.c_str(), goldenPath.c_str(), tolerance, differing,
        static_cast<long>(golden->getWidth()) * golden->getHeight(), firstX, firstY, got, want);
    return 1;
}
