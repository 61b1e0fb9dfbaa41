#include "graphics/software/gdi_renderer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/point.h"
#include "graphics/surface_fixtures.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/window/window.h"
#include "support/headless_window.h"

namespace velorin {

// Image layers belong to the display module; a stand-in is enough to see the factory called.
class CLayer {
public:
    explicit CLayer(std::shared_ptr<IGraphicsRenderer> renderer) : renderer(std::move(renderer)) {}
    std::shared_ptr<IGraphicsRenderer> renderer;
};

namespace {

namespace pf = velorin::platform;

class GdiRendererTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::startHeadlessWithClass("RendererTest").ok()); }
    void TearDown() override { pf::shutdown(); }

    pf::HWND makeWindow(int clientWidth, int clientHeight) {
        pf::HWND hwnd = test::makeClientWindow("RendererTest", clientWidth, clientHeight);
        EXPECT_NE(hwnd, nullptr);
        return hwnd;
    }

    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
};

TEST_F(GdiRendererTest, InitializeSizesTheBackBufferToTheClientArea) {
    pf::HWND hwnd = makeWindow(64, 48);
    ASSERT_FALSE(renderer->initialize(hwnd));
    EXPECT_EQ(renderer->getWidth(), 64);
    EXPECT_EQ(renderer->getHeight(), 48);
    ISurface* target = renderer->getRenderTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getPixelBits(), ISurface::PIXEL_BITS_24);
    EXPECT_EQ(target->getPitch(), 64 * 4);
    // A fresh back buffer is opaque black.
    EXPECT_EQ(target->getPixel(CPoint(63, 47)), 0xFF000000u);

    // The buffer keeps its size when the window changes size, until the next initialisation.
    ASSERT_TRUE(pf::setWindowPos(hwnd, nullptr, 0, 0, 300, 300, pf::SWP_NOMOVE | pf::SWP_NOZORDER).ok());
    EXPECT_EQ(renderer->getWidth(), 64);
    ASSERT_FALSE(renderer->initialize(hwnd));
    pf::RECT client;
    ASSERT_TRUE(pf::getClientRect(hwnd, client).ok());
    EXPECT_EQ(renderer->getWidth(), client.right);
    EXPECT_EQ(renderer->getHeight(), client.bottom);
}

TEST_F(GdiRendererTest, InitializeRestoresAMinimisedWindowAndFailsWithoutClientArea) {
    pf::HWND hwnd = makeWindow(40, 30);
    pf::showWindow(hwnd, pf::SW_MINIMIZE);
    ASSERT_TRUE(pf::isIconic(hwnd));
    ASSERT_FALSE(renderer->initialize(hwnd));
    EXPECT_FALSE(pf::isIconic(hwnd));
    EXPECT_EQ(renderer->getWidth(), 40);
    EXPECT_EQ(renderer->getHeight(), 30);

    // A window whose client area is empty, and a handle that is no window, fail and leave no
    // stale buffer behind.
    pf::HWND empty =
        pf::createWindow("RendererTest", "", pf::WS_POPUP | pf::WS_VISIBLE, 0, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(renderer->initialize(empty));
    EXPECT_EQ(renderer->getWidth(), 0);
    EXPECT_TRUE(renderer->initialize(nullptr));
    ASSERT_TRUE(pf::destroyWindow(hwnd).ok());
    EXPECT_TRUE(renderer->initialize(hwnd));
}

TEST_F(GdiRendererTest, RenderTargetSwitchingAndClear) {
    ASSERT_FALSE(renderer->initialize(makeWindow(8, 4)));
    ISurface* backBuffer = renderer->getRenderTarget();
    std::shared_ptr<CSurface> offscreen = renderer->createSurface();
    ASSERT_FALSE(offscreen->create(8, 4, ISurface::PIXEL_BITS_32, ISurface::FLAG_RENDER_TARGET));
    offscreen->fill(0x80402010);

    renderer->setRenderTarget(offscreen.get());
    EXPECT_EQ(renderer->getRenderTarget(), offscreen.get());
    // clear works on the back buffer, never on the target.
    backBuffer->fill(0xFF123456);
    renderer->clear();
    EXPECT_EQ(backBuffer->getPixel(CPoint(3, 2)), 0xFF000000u);
    EXPECT_EQ(offscreen->getPixel(CPoint(3, 2)), 0x80402010u);

    renderer->setRenderTarget(nullptr);
    EXPECT_EQ(renderer->getRenderTarget(), backBuffer);

    // Every frame starts from a cleared back buffer.
    backBuffer->fill(0xFF654321);
    renderer->beginScene();
    EXPECT_EQ(backBuffer->getPixel(CPoint(0, 0)), 0xFF000000u);
}

TEST_F(GdiRendererTest, OffscreenTargetsNest) {
    ASSERT_FALSE(renderer->initialize(makeWindow(8, 4)));
    ISurface* backBuffer = renderer->getRenderTarget();
    std::shared_ptr<CSurface> outer = renderer->createSurface();
    std::shared_ptr<CSurface> inner = renderer->createSurface();
    ASSERT_FALSE(outer->create(4, 2, ISurface::PIXEL_BITS_32, ISurface::FLAG_RENDER_TARGET));
    ASSERT_FALSE(inner->create(2, 2, ISurface::PIXEL_BITS_32, ISurface::FLAG_RENDER_TARGET));
    outer->fill(0x80402010);
    inner->fill(0x80402010);

    renderer->beginOffscreen(*outer, false);
    renderer->beginOffscreen(*inner, true);
    EXPECT_EQ(renderer->getRenderTarget(), inner.get());
    // A cleared target that nothing was drawn into ends transparent.
    renderer->endOffscreen();
    EXPECT_EQ(inner->getPixel(CPoint(1, 1)), 0u);
    EXPECT_EQ(renderer->getRenderTarget(), outer.get());
    renderer->endOffscreen();
    EXPECT_EQ(renderer->getRenderTarget(), backBuffer);
    // Drawn over, never cleared.
    EXPECT_EQ(outer->getPixel(CPoint(3, 1)), 0x80402010u);
    // An end without a begin changes nothing.
    renderer->endOffscreen();
    EXPECT_EQ(renderer->getRenderTarget(), backBuffer);
}

TEST_F(GdiRendererTest, CaptureScreenReplacesTheSurfaceWithACopy) {
    ASSERT_FALSE(renderer->initialize(makeWindow(5, 3)));
    ISurface* backBuffer = renderer->getRenderTarget();
    test::paintCoordinates(*backBuffer, 9, 0xFF);
    auto shot = std::make_shared<CSurface>();
    ASSERT_FALSE(shot->create(50, 50, ISurface::PIXEL_BITS_8, 0));
    renderer->captureScreen(shot);
    ASSERT_EQ(shot->getWidth(), 5);
    ASSERT_EQ(shot->getHeight(), 3);
    EXPECT_EQ(shot->getPixelBits(), ISurface::PIXEL_BITS_24);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(shot->getLine(y), backBuffer->getLine(y), 5 * 4), 0);
    renderer->captureScreen(nullptr);  // nothing to capture into
}

TEST_F(GdiRendererTest, EndScenePresentsTheBackBuffer) {
    pf::HWND hwnd = makeWindow(6, 2);
    ASSERT_FALSE(renderer->initialize(hwnd));
    const uint64_t before = pf::headless::presentedFrameCount();
    renderer->beginScene();
    renderer->getRenderTarget()->getLine(1)[5 * 4 + 2] = 0xEE;  // red of the last pixel
    renderer->endScene();
    EXPECT_EQ(pf::headless::presentedFrameCount(), before + 1);
    pf::headless::Frame frame;
    ASSERT_TRUE(pf::headless::lastFrame(frame).ok());
    EXPECT_EQ(frame.hwnd, hwnd);
    ASSERT_EQ(frame.width, 6);
    ASSERT_EQ(frame.height, 2);
    EXPECT_EQ(frame.pixels[0], 0xFF000000u);
    EXPECT_EQ(frame.pixels[11], 0xFFEE0000u);

    // A part of the buffer: shown when it overlaps the window, refused when it does not.
    EXPECT_FALSE(renderer->presentRect(CRect(0, 0, 6, 2), CRect(1, 0, 2, 2)));
    EXPECT_EQ(pf::headless::presentedFrameCount(), before + 2);
    EXPECT_TRUE(renderer->presentRect(CRect(0, 0, 6, 2), CRect(6, 0, 2, 2)));
    EXPECT_EQ(pf::headless::presentedFrameCount(), before + 2);
}

// On several threads the bands are copied to the window as they are drawn: the frame shown is still
// the whole back buffer, once per scene, whether the pass held pictures or nothing at all.
TEST_F(GdiRendererTest, EndSceneShowsTheWholeBackBufferOnAnyNumberOfThreads) {
    // Several bands tall, the last one short.
    constexpr int kWidth = 7, kHeight = 150;
    pf::HWND hwnd = makeWindow(kWidth, kHeight);
    ASSERT_FALSE(renderer->initialize(hwnd));
    auto picture = std::make_shared<CSurface>();
    ASSERT_FALSE(picture->create(5, 100, ISurface::PIXEL_BITS_32, 0));
    picture->fill(0x80336699u);
    for (const int threads : {1, 4}) {
        for (const bool withPicture : {false, true}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, picture " << withPicture);
            renderer->setBandThreads(threads);
            const uint64_t before = pf::headless::presentedFrameCount();
            renderer->beginScene();
            if (withPicture) {
                CPictureDraw draw;
                draw.surface = picture;
                draw.world.tx = 1;
                draw.world.ty = 30;
                draw.changes = PICTURE_CHANGED_SURFACE | PICTURE_CHANGED_MATRIX;
                std::shared_ptr<IPictureCache> cache;
                renderer->drawPicture(draw, cache);
            }
            renderer->endScene();
            EXPECT_EQ(pf::headless::presentedFrameCount(), before + 1);
            pf::headless::Frame frame;
            ASSERT_TRUE(pf::headless::lastFrame(frame).ok());
            ASSERT_EQ(frame.width, kWidth);
            ASSERT_EQ(frame.height, kHeight);
            ISurface& buffer = *renderer->getRenderTarget();
            for (int y = 0; y < kHeight; ++y) {
                ASSERT_EQ(std::memcmp(&frame.pixels[size_t(y) * kWidth], buffer.getLine(y), kWidth * 4), 0)
                    << "row " << y;
            }
            // The picture is there, half over the black clear.
            EXPECT_EQ(frame.pixels[size_t(50) * kWidth + 2] != 0xFF000000u, withPicture);
        }
    }
}

TEST_F(GdiRendererTest, CreatesSurfacesAndLayers) {
    std::shared_ptr<CSurface> s = renderer->createSurface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getWidth(), 0);
    EXPECT_EQ(s->getHeight(), 0);
    EXPECT_EQ(s->getPixelBits(), ISurface::PIXEL_BITS_32);
    EXPECT_EQ(s->getLine(0), nullptr);

    EXPECT_EQ(renderer->createLayer(), nullptr);  // no layer factory yet
    renderer->setLayerFactory(
        [](const std::shared_ptr<IGraphicsRenderer>& r) { return std::make_shared<CLayer>(r); });
    std::shared_ptr<CLayer> layer = renderer->createLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->renderer.get(), static_cast<IGraphicsRenderer*>(renderer.get()));

    // A renderer not held by a shared pointer cannot hand itself out.
    CGdiRenderer loose;
    loose.setLayerFactory(
        [](const std::shared_ptr<IGraphicsRenderer>& r) { return std::make_shared<CLayer>(r); });
    EXPECT_EQ(loose.createLayer(), nullptr);
}

}  // namespace
}  // namespace velorin
