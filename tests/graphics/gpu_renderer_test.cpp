// The hardware renderer on an offscreen GL context (Mesa's llvmpipe in CI), checked against the
// software renderer: the same pictures drawn by both must agree within 3 levels per channel.
#include "graphics/gl/gpu_renderer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/gl/gpu_surface.h"
#include "graphics/layer_mode.h"
#include "graphics/renderer_factory.h"
#include "graphics/software/gdi_renderer.h"
#include "platform/platform.h"
#include "platform/window/window.h"
#include "support/headless_window.h"

namespace velorin {
namespace {

namespace pf = velorin::platform;

constexpr int kWidth = 96;
constexpr int kHeight = 72;

// A picture with colour and alpha varying across it, so that a texel read from the wrong place or
// blended the wrong way shows.
void paintPattern(ISurface& surface, int seed) {
    surface.lock();
    for (int y = 0; y < surface.getHeight(); ++y) {
        uint8_t* row = surface.getLine(y);
        for (int x = 0; x < surface.getWidth(); ++x) {
            if (surface.getPixelBits() == ISurface::PIXEL_BITS_8) {
                row[x] = uint8_t((x * 255) / std::max(1, surface.getWidth() - 1));
                continue;
            }
            uint8_t* p = row + x * 4;
            p[0] = uint8_t(x * 9 + seed * 40);
            p[1] = uint8_t(y * 11 + seed * 17);
            p[2] = uint8_t((x ^ y) * 7 + seed);
            p[3] = surface.getPixelBits() == ISurface::PIXEL_BITS_32 ? uint8_t(40 + (x * 7 + y * 5) % 216)
                                                                     : 0xFF;
        }
    }
    surface.unlock();
}

std::shared_ptr<CSurface> makePicture(IGraphicsRenderer& renderer, int width, int height,
                                      ISurface::PIXEL_BITS kind, int seed) {
    std::shared_ptr<CSurface> surface = renderer.createSurface();
    EXPECT_FALSE(surface->create(width, height, kind, 0));
    paintPattern(*surface, seed);
    return surface;
}

// The largest difference of one channel between two captured frames (colour only).
int largestDifference(ISurface& a, ISurface& b, int& atX, int& atY) {
    int most = 0;
    a.lock();
    b.lock();
    for (int y = 0; y < a.getHeight(); ++y) {
        for (int x = 0; x < a.getWidth(); ++x) {
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(int(a.getLine(y)[x * 4 + c]) - int(b.getLine(y)[x * 4 + c]));
                if (d > most) {
                    most = d;
                    atX = x;
                    atY = y;
                }
            }
        }
    }
    a.unlock();
    b.unlock();
    return most;
}

// What a layer hands over at a picture's first draw.
constexpr int kFirstDraw = PICTURE_CHANGED_MATRIX | PICTURE_CHANGED_CONTENT | PICTURE_CHANGED_SURFACE;

// One picture of a scene: how it is made and how it is drawn.
struct Case {
    const char* name;
    ISurface::PIXEL_BITS kind;
    int layerMode;
    float opacity;
    float rotate;  // degrees
    float scale;
    CRect clip;
    bool masked;
    int maskVague;
};

class GpuRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VELORIN_HEADLESS_GL", "1", 1);
        ASSERT_TRUE(test::startHeadlessWithClass("GpuRendererTest").ok());
        window = test::makeClientWindow("GpuRendererTest", kWidth, kHeight);
        ASSERT_NE(window, nullptr);
        ASSERT_FALSE(hardware->initialize(window)) << "no GL 3.3 context: is Mesa's llvmpipe installed?";
        ASSERT_FALSE(software->initialize(window));
    }
    void TearDown() override {
        hardware.reset();
        pf::shutdown();
        unsetenv("VELORIN_HEADLESS_GL");
    }

    // Draws the case over a backdrop on one renderer and captures the frame.
    std::shared_ptr<ISurface> drawCase(IGraphicsRenderer& renderer, const Case& c) {
        auto backdrop = makePicture(renderer, kWidth, kHeight, ISurface::PIXEL_BITS_24, 3);
        auto picture = makePicture(renderer, 40, 30, c.kind, 1);
        std::shared_ptr<CSurface> mask;
        if (c.masked) mask = makePicture(renderer, 40, 30, ISurface::PIXEL_BITS_8, 0);
        renderer.beginScene();
        std::shared_ptr<IPictureCache> backdropCache, cache;
        CPictureDraw back;
        back.surface = backdrop;
        back.changes = kFirstDraw;
        renderer.drawPicture(back, backdropCache);
        CPictureDraw draw;
        draw.surface = picture;
        draw.world.translate(30.25f, 20.75f);
        draw.world.rotate(c.rotate * 3.14159265f / 180.0f);
        draw.world.scale(c.scale, c.scale);
        draw.clip = c.clip;
        draw.mask = mask;
        draw.maskVague = c.maskVague;
        draw.maskLevel = 128;
        draw.layerMode = c.layerMode;
        draw.opacity = c.opacity;
        draw.colorKey = colorKey;
        draw.changes = kFirstDraw;
        renderer.drawPicture(draw, cache);
        auto frame = std::make_shared<CSurface>();
        renderer.captureScreen(frame);
        renderer.endScene();
        return frame;
    }

    // Draws the case on both renderers: the frames agree within 3 levels per channel.
    void expectBothDrawAlike(const Case& c) {
        SCOPED_TRACE(c.name);
        auto expected = drawCase(*software, c);
        auto actual = drawCase(*hardware, c);
        int x = 0, y = 0;
        EXPECT_LE(largestDifference(*expected, *actual, x, y), 3)
            << "at (" << x << ", " << y << ") " << std::hex << expected->getPixel(CPoint(x, y)) << " "
            << actual->getPixel(CPoint(x, y));
    }

    // The key of the colour-key cases.
    uint32_t colorKey = 0x000000;
    pf::HWND window = nullptr;
    std::shared_ptr<CGpuRenderer> hardware = std::make_shared<CGpuRenderer>();
    std::shared_ptr<CGdiRenderer> software = std::make_shared<CGdiRenderer>();
};

TEST_F(GpuRendererTest, DrawsWhatTheSoftwareRendererDraws) {
    using PB = ISurface;
    const CRect none;
    const Case cases[] = {
        {"opaque copy", PB::PIXEL_BITS_24, LAYER_MODE_NORMAL, 255, 0, 1, none, false, -1},
        {"alpha", PB::PIXEL_BITS_32, LAYER_MODE_NORMAL, 255, 0, 1, none, false, -1},
        {"alpha and opacity", PB::PIXEL_BITS_32, LAYER_MODE_NORMAL, 128, 0, 1, none, false, -1},
        {"add", PB::PIXEL_BITS_32, LAYER_MODE_ADD, 200, 0, 1, none, false, -1},
        {"multiply", PB::PIXEL_BITS_32, LAYER_MODE_MULTIPLY, 255, 0, 1, none, false, -1},
        {"multiply opaque", PB::PIXEL_BITS_24, LAYER_MODE_MULTIPLY, 90, 0, 1, none, false, -1},
        {"screen", PB::PIXEL_BITS_32, LAYER_MODE_SCREEN, 180, 0, 1, none, false, -1},
        {"colour key", PB::PIXEL_BITS_24, LAYER_MODE_COLOR_KEY, 255, 0, 1, none, false, -1},
        {"clip past the edge", PB::PIXEL_BITS_24, LAYER_MODE_NORMAL, 255, 0, 1, CRect(5, 4, 50, 20), false,
         -1},
        {"mask", PB::PIXEL_BITS_32, LAYER_MODE_NORMAL, 255, 0, 1, none, true, -1},
        {"mask ramp", PB::PIXEL_BITS_24, LAYER_MODE_NORMAL, 255, 0, 1, none, true, 40},
        {"turned", PB::PIXEL_BITS_24, LAYER_MODE_NORMAL, 255, 30, 1, none, false, -1},
        {"turned alpha", PB::PIXEL_BITS_32, LAYER_MODE_NORMAL, 200, -20, 1, none, false, -1},
        {"scaled masked", PB::PIXEL_BITS_32, LAYER_MODE_SCREEN, 255, 0, 1.5f, none, true, -1},
        {"mirrored", PB::PIXEL_BITS_32, LAYER_MODE_NORMAL, 255, 0, -1, none, false, -1},
    };
    for (const Case& c : cases) expectBothDrawAlike(c);
}

// A colour-keyed picture that is turned, scaled or clipped past its edge, with a key that is not
// black: what lies outside the picture draws nothing on either renderer, and the renderers agree on
// the picture's one pixel of the key colour.
TEST_F(GpuRendererTest, KeyedPicturesLeaveWhatLiesOutsideThemOnBothRenderers) {
    using PB = ISurface;
    const CRect none;
    const Case cases[] = {
        {"turned", PB::PIXEL_BITS_24, LAYER_MODE_COLOR_KEY, 255, 30, 1, none, false, -1},
        {"turned with opacity", PB::PIXEL_BITS_32, LAYER_MODE_COLOR_KEY, 150, -50, 1, none, false, -1},
        {"scaled", PB::PIXEL_BITS_24, LAYER_MODE_COLOR_KEY, 255, 0, 1.5f, none, false, -1},
        {"clip past the edge", PB::PIXEL_BITS_24, LAYER_MODE_COLOR_KEY, 255, 0, 1, CRect(-6, 2, 50, 20),
         false, -1},
    };
    // The colour of the picture's pixel (5, 3) and of no other.
    colorKey = 0x2B3255;
    for (const Case& c : cases) expectBothDrawAlike(c);
}

// A container's picture drawn into an offscreen surface with alpha and then shown, as intermediate
// rendering does: the device composes straight colour and alpha as the software routines do, in
// every mode, and what it drew is in the surface when it is locked.
TEST_F(GpuRendererTest, OffscreenPicturesComposeAndReadBackAsInSoftware) {
    struct Into {
        int layerMode;
        ISurface::PIXEL_BITS kind;
        float rotate;
    };
    const Into cases[] = {
        {LAYER_MODE_NORMAL, ISurface::PIXEL_BITS_32, 0},
        {LAYER_MODE_ADD, ISurface::PIXEL_BITS_32, 0},
        {LAYER_MODE_MULTIPLY, ISurface::PIXEL_BITS_24, 0},
        {LAYER_MODE_SCREEN, ISurface::PIXEL_BITS_32, 0},
        {LAYER_MODE_COLOR_KEY, ISurface::PIXEL_BITS_24, 0},
        {LAYER_MODE_NORMAL, ISurface::PIXEL_BITS_24, 0.4f},
    };
    for (const Into& c : cases) {
        SCOPED_TRACE(c.layerMode);
        std::shared_ptr<ISurface> frames[2];
        uint32_t readBack[2] = {};
        IGraphicsRenderer* renderers[2] = {software.get(), hardware.get()};
        for (int i = 0; i < 2; ++i) {
            IGraphicsRenderer& renderer = *renderers[i];
            auto picture = makePicture(renderer, 40, 30, c.kind, 2);
            auto under = makePicture(renderer, 40, 30, ISurface::PIXEL_BITS_32, 5);
            std::shared_ptr<CSurface> offscreen = renderer.createSurface();
            ASSERT_FALSE(offscreen->create(50, 40, ISurface::PIXEL_BITS_32, 0));
            std::shared_ptr<IPictureCache> c1, c2, c3;
            renderer.beginScene();
            renderer.beginOffscreen(*offscreen, true);
            CPictureDraw a;
            a.changes = kFirstDraw;
            a.surface = under;
            renderer.drawPicture(a, c1);
            CPictureDraw b;
            b.changes = kFirstDraw;
            b.surface = picture;
            b.world.translate(7, 6);
            b.world.rotate(c.rotate);
            b.layerMode = c.layerMode;
            b.opacity = 160;
            renderer.drawPicture(b, c2);
            renderer.endOffscreen();
            CPictureDraw shown;
            shown.changes = kFirstDraw;
            shown.surface = offscreen;
            shown.world.translate(20, 15);
            renderer.drawPicture(shown, c3);
            frames[i] = std::make_shared<CSurface>();
            renderer.captureScreen(frames[i]);
            renderer.endScene();
            offscreen->lock();
            readBack[i] = offscreen->getPixel(CPoint(12, 10));
            offscreen->unlock();
        }
        int x = 0, y = 0;
        EXPECT_LE(largestDifference(*frames[0], *frames[1], x, y), 3) << "at (" << x << ", " << y << ")";
        for (int shift = 0; shift < 32; shift += 8) {
            EXPECT_NEAR(int((readBack[0] >> shift) & 255), int((readBack[1] >> shift) & 255), 3)
                << std::hex << readBack[0] << " " << readBack[1];
        }
    }
}

// After a forced loss the next frame resets the device; textures come back from the surfaces'
// memory copies, including what was drawn into a surface before the loss and not drawn again.
TEST_F(GpuRendererTest, AFrameAfterADeviceLossLooksLikeTheFrameBefore) {
    auto picture = makePicture(*hardware, 40, 30, ISurface::PIXEL_BITS_32, 4);
    std::shared_ptr<CSurface> offscreen = hardware->createSurface();
    ASSERT_FALSE(offscreen->create(40, 30, ISurface::PIXEL_BITS_32, 0));
    std::shared_ptr<IPictureCache> intoCache, pictureCache, offscreenCache;
    const auto frame = [&](bool redrawOffscreen) {
        hardware->beginScene();
        if (redrawOffscreen) {
            hardware->beginOffscreen(*offscreen, true);
            CPictureDraw into;
            into.changes = kFirstDraw;
            into.surface = picture;
            into.world.rotate(0.3f);
            hardware->drawPicture(into, intoCache);
            hardware->endOffscreen();
        }
        CPictureDraw a;
        a.changes = kFirstDraw;
        a.surface = picture;
        a.world.translate(50, 5);
        a.layerMode = LAYER_MODE_ADD;
        hardware->drawPicture(a, pictureCache);
        CPictureDraw b;
        b.changes = kFirstDraw;
        b.surface = offscreen;
        b.world.translate(5, 30);
        hardware->drawPicture(b, offscreenCache);
        auto captured = std::make_shared<CSurface>();
        hardware->captureScreen(captured);
        hardware->endScene();
        return captured;
    };
    auto before = frame(true);
    hardware->forceDeviceLoss();
    EXPECT_TRUE(hardware->isDeviceLost());
    auto after = frame(false);
    EXPECT_FALSE(hardware->isDeviceLost());
    int x = 0, y = 0;
    EXPECT_EQ(largestDifference(*before, *after, x, y), 0) << "at (" << x << ", " << y << ")";
}

TEST_F(GpuRendererTest, TheBackBufferFollowsTheWindowOnlyThroughSetDisplayMode) {
    EXPECT_EQ(hardware->getWidth(), kWidth);
    ASSERT_TRUE(pf::setWindowPos(window, nullptr, 0, 0, 300, 200, pf::SWP_NOMOVE | pf::SWP_NOZORDER).ok());
    EXPECT_EQ(hardware->getWidth(), kWidth);
    EXPECT_FALSE(hardware->setDisplayMode(window, ISurface::PIXEL_BITS_24, true));
    pf::RECT client;
    ASSERT_TRUE(pf::getClientRect(window, client).ok());
    EXPECT_EQ(hardware->getWidth(), client.right);
    EXPECT_EQ(hardware->getHeight(), client.bottom);
    auto frame = std::make_shared<CSurface>();
    hardware->beginScene();
    hardware->captureScreen(frame);
    EXPECT_EQ(frame->getWidth(), client.right);
    EXPECT_EQ(frame->getPixel(CPoint(client.right - 1, client.bottom - 1)), 0xFF000000u);
    EXPECT_TRUE(hardware->setDisplayMode(window, ISurface::PIXEL_BITS(7), true));
}

TEST_F(GpuRendererTest, TheFactoryPicksHardwareUnlessSoftwareIsAskedForOrGlCannotStart) {
    EXPECT_FALSE(createRenderer(window, false, nullptr).software);
    EXPECT_TRUE(createRenderer(window, true, nullptr).software);
    // Headless runs draw in software unless GL is asked for.
    hardware.reset();
    unsetenv("VELORIN_HEADLESS_GL");
    CRendererChoice choice = createRenderer(window, false, nullptr);
    EXPECT_TRUE(choice.software);
    EXPECT_EQ(choice.renderer->getWidth(), kWidth);
}

}  // namespace
}  // namespace velorin
