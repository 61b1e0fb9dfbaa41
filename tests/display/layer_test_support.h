#pragma once
// Shared pieces of the layer tests: a scripted mouse, a software renderer without a window, and
// surfaces filled pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

#include "display/layer.h"
#include "display/layer_input.h"
#include "graphics/software/composed_picture.h"
#include "graphics/software/gdi_renderer.h"

namespace velorin::test {

// The mouse and the left button, as a test sets them; raw and logical points are the same unless a
// test sets them apart. Registered as the process-wide input for its lifetime.
class CFakeInput : public ILayerInput {
public:
    CFakeInput() { ILayerInput::setInstance(this); }
    ~CFakeInput() override { ILayerInput::setInstance(nullptr); }

    CPoint getRawMousePoint() override { return raw; }
    CPoint getMousePoint() override { return logical; }
    bool isDown(int key) override { return key == 1 && down; }
    bool isDownEdge(int key) override { return key == 1 && downEdge; }
    bool isDecide(int key) override { return key == 1 && decide; }

    void moveTo(int x, int y) {
        raw = CPoint(x, y);
        logical = CPoint(x, y);
    }
    // One frame's button state: pressed this frame, held, or up.
    void press() { down = downEdge = decide = true; }
    void hold() {
        down = true;
        downEdge = decide = false;
    }
    void release() { down = downEdge = decide = false; }

    CPoint raw{-100, -100};
    CPoint logical{-100, -100};
    bool down = false;
    bool downEdge = false;
    bool decide = false;
};

// A software renderer whose back buffer is width x height, filled with background (0xAARRGGBB), and
// which makes CLayers.
inline std::shared_ptr<CGdiRenderer> makeRenderer(int width, int height, uint32_t background = 0xFF000000u) {
    auto renderer = std::make_shared<CGdiRenderer>();
    EXPECT_FALSE(renderer->create(width, height, ISurface::PIXEL_BITS_24, 0));
    renderer->fill(background);
    renderer->setLayerFactory(&CLayer::create);
    return renderer;
}

// What the software renderer keeps of a layer's picture; null before its first draw.
inline const CComposedPicture* composedOf(const CLayer& layer) {
    return dynamic_cast<const CComposedPicture*>(layer.getPictureCache().get());
}

// The image the software renderer blended for the layer: its surface or a composed copy.
inline std::shared_ptr<ISurface> composedImage(const CLayer& layer) {
    const CComposedPicture* picture = composedOf(layer);
    return picture ? picture->getImage() : nullptr;
}

// The target area that image covers.
inline CRect destinationRect(const CLayer& layer) {
    const CComposedPicture* picture = composedOf(layer);
    return picture ? picture->getDestinationRect() : CRect();
}

// A surface whose pixels are given row by row as 0xAARRGGBB (8-bit: the low byte).
inline std::shared_ptr<CSurface> makeSurface(int width, int height, ISurface::PIXEL_BITS kind,
                                             std::initializer_list<uint32_t> pixels) {
    auto surface = std::make_shared<CSurface>();
    EXPECT_FALSE(surface->create(width, height, kind, 0));
    auto it = pixels.begin();
    for (int y = 0; y < height; ++y) {
        uint8_t* row = surface->getLine(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t value = it != pixels.end() ? *it++ : 0;
            if (kind == ISurface::PIXEL_BITS_8) {
                row[x] = uint8_t(value);
            } else {
                for (int i = 0; i < 4; ++i) row[x * 4 + i] = uint8_t(value >> (8 * i));
            }
        }
    }
    return surface;
}

// Noise from seed, so that every sampling weight and every byte shows.
inline std::shared_ptr<CSurface> noise(int width, int height, ISurface::PIXEL_BITS kind, unsigned seed) {
    auto surface = std::make_shared<CSurface>();
    EXPECT_FALSE(surface->create(width, height, kind, 0));
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = surface->getLine(y);
        for (int x = 0; x < width * surface->getBytesPerPixel(); ++x) row[x] = uint8_t(rng());
    }
    return surface;
}

inline std::shared_ptr<CSurface> makeFilled(int width, int height, ISurface::PIXEL_BITS kind,
                                            uint32_t value) {
    auto surface = std::make_shared<CSurface>();
    EXPECT_FALSE(surface->create(width, height, kind, 0));
    surface->fill(value);
    return surface;
}

inline uint32_t pixelAt(ISurface& surface, int x, int y) { return surface.getPixel(CPoint(x, y)); }

// The raw four bytes, as 0xAARRGGBB, also of a 24-bit surface (whose getPixel reads alpha 255).
inline uint32_t bytesAt(ISurface& surface, int x, int y) {
    const uint8_t* p = surface.getLine(y) + x * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// One row of a four-byte surface, as 0xAARRGGBB values.
inline std::vector<uint32_t> rowAt(ISurface& surface, int y, int x0, int count) {
    std::vector<uint32_t> row;
    for (int x = x0; x < x0 + count; ++x) row.push_back(bytesAt(surface, x, y));
    return row;
}

inline std::shared_ptr<CLayer> makeLayer(const std::shared_ptr<IGraphicsRenderer>& renderer,
                                         const std::shared_ptr<ISurface>& surface, int x = 0, int y = 0) {
    auto layer = CLayer::create(renderer);
    layer->setSurface(surface);
    layer->setX(x);
    layer->setY(y);
    return layer;
}

inline const CMatrix2D kIdentity;

}  // namespace velorin::test
