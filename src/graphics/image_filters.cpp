/*
 * Each filter walks every row of a four-byte surface through forEachPixel and rewrites its bytes
 * in place; gray and sepia share one luma. blendImageOnto clips the image against the surface with
 * a blit region before the software layer blend.
 */
#include "graphics/image_filters.h"

#include <algorithm>

#include "foundation/blit_region.h"
#include "foundation/rect.h"
#include "graphics/layer_mode.h"
#include "graphics/software/layer_blend.h"

namespace velorin {

namespace {

// Calls f on every pixel (four bytes) of every row; nothing on a surface that has no four-byte
// pixels.
template <typename F>
void forEachPixel(ISurface& surface, F f) {
    // A null first row means the surface has no pixels, and nothing is touched.
    if (surface.getBytesPerPixel() != 4 || !surface.getLine(0)) return;
    const int width = surface.getWidth();
    const int height = surface.getHeight();
    for (int y = 0; y < height; ++y) {
        uint8_t* p = surface.getLine(y);
        for (int x = 0; x < width; ++x, p += 4) f(p);
    }
}

// The weights are the float values nearest to the decimal ones, summed in double precision.
double luma(const uint8_t* p) {
    return double(0.298912f) * p[2] + double(0.586611f) * p[1] + double(0.114478f) * p[0];
}

}  // namespace

void filterNegative(ISurface& surface) {
    forEachPixel(surface, [](uint8_t* p) {
        p[0] = uint8_t(255 - p[0]);
        p[1] = uint8_t(255 - p[1]);
        p[2] = uint8_t(255 - p[2]);
    });
}

void filterGray(ISurface& surface) {
    forEachPixel(surface, [](uint8_t* p) {
        // With all three channels at 255 the weights sum to just above 255, which truncates to
        // 255, so the cast never wraps.
        const auto v = uint8_t(int(luma(p)));
        p[0] = p[1] = p[2] = v;
    });
}

void filterSepia(ISurface& surface) {
    forEachPixel(surface, [](uint8_t* p) {
        const float y = float(luma(p));
        // For white, y = 255 gives R 61200 >> 8 = 239, G 199 and B 144.
        p[2] = uint8_t(int(y * 240.0f) >> 8);
        p[1] = uint8_t(int(y * 200.0f) >> 8);
        p[0] = uint8_t(int(y * 145.0f) >> 8);
    });
}

void filterAdd(ISurface& surface, uint32_t color) {
    const uint8_t c[4] = {uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16), uint8_t(color >> 24)};
    forEachPixel(surface, [&c](uint8_t* p) {
        // Bytes are added as int, so 200 + 100 = 300 is held at 255 before the cast.
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(std::min(p[i] + c[i], 255));
    });
}

void filterMultiply(ISurface& surface, uint32_t color) {
    const uint32_t c[3] = {color & 0xFFu, (color >> 8) & 0xFFu, (color >> 16) & 0xFFu};
    forEachPixel(surface, [&c](uint8_t* p) {
        // Dividing by 256 rather than 255 means a colour byte of 255 still darkens: 255 x 255 >> 8
        // = 254.
        for (int i = 0; i < 3; ++i) p[i] = uint8_t((p[i] * c[i]) >> 8);
    });
}

void blendImageOnto(ISurface& surface, ISurface& image, int left, int top) {
    const CRect imageRect(left, top, image.getWidth(), image.getHeight());
    const CRect surfaceRect(0, 0, surface.getWidth(), surface.getHeight());
    const CBlitRegion region(imageRect, surfaceRect);
    if (!region.valid) return;
    blendLayerImage(surface, image, region, LAYER_MODE_NORMAL, 255, 0);
}

}  // namespace velorin
