// A whole layer tree drawn by the software renderer and compared, pixel for pixel, with a picture
// kept beside this test. Missing, the picture is written by the test (which then fails) so that it
// can be looked at and checked in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "display/velorin_layer.h"
#include "layer_test_support.h"
#include "support/golden_picture.h"

namespace velorin {
namespace {

using test::kIdentity;
using test::makeLayer;
using test::makeRenderer;

// A surface painted by f(x, y) -> 0xAARRGGBB.
template <typename F>
std::shared_ptr<CSurface> paint(int width, int height, ISurface::PIXEL_BITS kind, F f) {
    auto surface = std::make_shared<CSurface>();
    EXPECT_FALSE(surface->create(width, height, kind, 0));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = surface->getLine(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t value = f(x, y);
            if (kind == ISurface::PIXEL_BITS_8) {
                row[x] = uint8_t(value);
            } else {
                for (int i = 0; i < 4; ++i) row[x * 4 + i] = uint8_t(value >> (8 * i));
            }
        }
    }
    return surface;
}

uint32_t rgb(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

class CScene {
public:
    explicit CScene(const std::shared_ptr<CGdiRenderer>& renderer) : renderer_(renderer) {
        // Back: a gradient without alpha.
        add("0", paint(96, 64, ISurface::PIXEL_BITS_24, [](int x, int y) { return rgb(x * 2, y * 3, 96); }));

        // A disc with soft alpha, turned and enlarged about its centre.
        auto disc =
            add("1",
                paint(24, 16, ISurface::PIXEL_BITS_32,
                      [](int x, int y) {
                          const double d = std::hypot(x - 11.5, (y - 7.5) * 1.5) / 12.0;
                          const int a = d >= 1.0 ? 0 : int(255 * (1.0 - d * d));
                          return uint32_t(a) << 24 | uint32_t(rgb(240, 200 - x * 6, y * 14) & 0xFFFFFF);
                      }),
                6, 8);
        disc->setAnchorX(12);
        disc->setAnchorY(8);
        disc->setRotate(30);
        disc->setXScale(0x14CCC);  // 130 %
        disc->setYScale(0x14CCC);

        // A group drawn through an offscreen picture, faded and turned back a little: a checker
        // faded in from the left by a mask ramp, and a stripe in screen mode over it.
        auto group = std::make_shared<CVelorinLayer>(renderer_, nullptr);
        group->setIntermediateRender(true);
        root->setLayer("2", group);
        group->setX(46);
        group->setY(6);
        group->setAlpha(200);
        group->setRotate(-15);
        auto checker = add("2.a", paint(20, 20, ISurface::PIXEL_BITS_24, [](int x, int y) {
                               return ((x / 4 + y / 4) % 2) ? rgb(250, 250, 250) : rgb(20, 40, 160);
                           }));
        checker->setMask(paint(20, 20, ISurface::PIXEL_BITS_8, [](int x, int) { return uint32_t(x * 13); }));
        checker->setMaskThreshold(40, 128);
        auto stripe = add("2.b",
                          paint(16, 6, ISurface::PIXEL_BITS_32,
                                [](int x, int) { return 0xA0000000u | rgb(0, x * 16, 255); }),
                          8, 12);
        stripe->setLayerMode(LAYER_MODE_SCREEN);

        // A colour-keyed sprite, mirrored.
        auto sprite =
            add("3",
                paint(12, 12, ISurface::PIXEL_BITS_24,
                      [](int x, int y) {
                          return (x + y) % 5 == 0 ? rgb(255, 0, 255) : rgb(x * 20, 255 - y * 20, 60);
                      }),
                8, 40);
        sprite->setLayerMode(LAYER_MODE_COLOR_KEY);
        sprite->setColorKey(0xFF00FF);
        sprite->setReverseX(true);
        sprite->setAnchorX(6);

        // Multiply, shrunk; add, clipped and hanging over the left and bottom edges.
        auto shade = add("4",
                         paint(24, 16, ISurface::PIXEL_BITS_24,
                               [](int x, int y) { return rgb(255 - x * 8, 128, 255 - y * 10); }),
                         30, 40);
        shade->setLayerMode(LAYER_MODE_MULTIPLY);
        shade->setXScale(0xC000);
        shade->setYScale(0xC000);
        auto glow = add("5",
                        paint(20, 20, ISurface::PIXEL_BITS_32,
                              [](int x, int y) { return uint32_t(x * 12) << 24 | rgb(90, 60, y * 12); }),
                        -6, 50);
        glow->setLayerMode(LAYER_MODE_ADD);
        glow->setClip(CRect(2, 0, 16, 18));

        // Integer names draw by value: "10" lands above "5".
        auto top =
            add("10", paint(8, 8, ISurface::PIXEL_BITS_24, [](int, int) { return rgb(255, 255, 0); }), 0, 58);
        top->setAlpha(128);
        root->flip();
    }

    std::shared_ptr<CVelorinLayer> add(const std::string& path, const std::shared_ptr<ISurface>& surface,
                                       int x = 0, int y = 0) {
        auto node = std::make_shared<CVelorinLayer>(renderer_, nullptr, makeLayer(renderer_, surface, x, y));
        root->setLayer(path, node);
        return node;
    }

    std::shared_ptr<CGdiRenderer> renderer_;
    std::shared_ptr<CVelorinLayer> root = std::make_shared<CVelorinLayer>(renderer_, nullptr);
};

TEST(LayerSceneTest, SceneMatchesItsPicture) {
    auto renderer = makeRenderer(96, 64);
    CScene scene(renderer);
    renderer->fill(0xFF000000);
    scene.root->draw(kIdentity, 255.0f);

    const std::string path = std::string(VELORIN_TEST_DATA) + "/golden/layer_scene.png";
    ASSERT_EQ(test::compareWithGolden(*renderer, path, 96, 64), 0);

    // Drawn again unchanged, the scene is the same (nothing kept from the last frame leaks in).
    renderer->fill(0xFF000000);
    scene.root->draw(kIdentity, 255.0f);
    EXPECT_EQ(test::compareWithGolden(*renderer, path, 96, 64), 0);
}

}  // namespace
}  // namespace velorin
