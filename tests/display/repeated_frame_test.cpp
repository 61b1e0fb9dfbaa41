// What either renderer shows over repeated frames: a still frame is not drawn or shown again, and
// whatever changed shows in the next frame, also pixels written into a picture that several layers
// show while only one of them was told.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "display/layer.h"
#include "graphics/gl/gpu_renderer.h"
#include "graphics/software/gdi_renderer.h"
#include "layer_test_support.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "support/headless_window.h"

namespace velorin {
namespace {

using test::kIdentity;
using test::noise;

constexpr int kWidth = 80;
constexpr int kHeight = 60;

// Two layers over a backdrop showing one memory picture (a plain surface, which the hardware
// renderer copies into a texture per layer). The layer drawn first may be turned; only the second
// is told when the pixels change.
struct CPair {
    CPair(const std::shared_ptr<IGraphicsRenderer>& renderer, const std::shared_ptr<CSurface>& picture,
          bool turned)
        : renderer(renderer) {
        backdrop->setSurface(noise(kWidth, kHeight, ISurface::PIXEL_BITS_24, 5));
        untold->setSurface(picture);
        untold->setX(6);
        untold->setY(5);
        if (turned) untold->setRotate(25);
        told->setSurface(picture);
        told->setX(44);
        told->setY(30);
    }

    std::vector<uint8_t> frame() {
        renderer->beginScene();
        for (CLayer* layer : {backdrop.get(), untold.get(), told.get()}) layer->draw(kIdentity, 255.0f);
        renderer->endScene();
        auto shown = std::make_shared<CSurface>();
        renderer->captureScreen(shown);
        const uint8_t* first = shown->getLine(0);
        return std::vector<uint8_t>(first, first + shown->getByteSize());
    }

    std::shared_ptr<IGraphicsRenderer> renderer;
    std::shared_ptr<CLayer> backdrop = std::make_shared<CLayer>(renderer);
    std::shared_ptr<CLayer> untold = std::make_shared<CLayer>(renderer);
    std::shared_ptr<CLayer> told = std::make_shared<CLayer>(renderer);
};

// Writes new pixels into the picture, as a pixel filter does.
void writePixels(ISurface& picture) {
    picture.lock();
    for (int y = 0; y < picture.getHeight(); ++y) {
        uint8_t* row = picture.getLine(y);
        for (int i = 0; i < picture.getWidth() * 4; i += 4) row[i] = uint8_t(255 - row[i]);
    }
    picture.commitPixels();
    picture.unlock();
}

class RepeatedFrames : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) setenv("VELORIN_HEADLESS_GL", "1", 1);
        ASSERT_TRUE(test::startHeadlessWithClass("RepeatedFrames").ok());
        window = test::makeClientWindow("RepeatedFrames", kWidth, kHeight);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        platform::shutdown();
        unsetenv("VELORIN_HEADLESS_GL");
    }

    std::shared_ptr<IGraphicsRenderer> makeRenderer() {
        std::shared_ptr<IGraphicsRenderer> renderer;
        if (GetParam()) {
            renderer = std::make_shared<CGpuRenderer>();
        } else {
            renderer = std::make_shared<CGdiRenderer>();
        }
        EXPECT_FALSE(renderer->initialize(window)) << "no GL 3.3 context: is Mesa's llvmpipe installed?";
        return renderer;
    }

    platform::HWND window = nullptr;
};

// A still frame draws nothing and is not presented again; the back buffer still holds it, and the
// first change is drawn and presented.
TEST_P(RepeatedFrames, AStillFrameIsNotPresentedAgain) {
    std::shared_ptr<IGraphicsRenderer> renderer = makeRenderer();
    CPair scene(renderer, noise(24, 18, ISurface::PIXEL_BITS_32, 7), true);
    const std::vector<uint8_t> still = scene.frame();
    // A renderer may take a few frames to learn that they repeat.
    scene.frame();
    scene.frame();
    const uint64_t presented = platform::headless::presentedFrameCount();
    EXPECT_TRUE(scene.frame() == still);
    EXPECT_TRUE(scene.frame() == still);
    EXPECT_EQ(platform::headless::presentedFrameCount(), presented);
    platform::headless::Frame shown;
    ASSERT_TRUE(platform::headless::lastFrame(shown).ok());
    ASSERT_EQ(shown.pixels.size() * 4, still.size());
    for (size_t i = 0; i < shown.pixels.size(); ++i) {
        // Colour only: the fourth byte of a frame without alpha means nothing.
        uint32_t expected;
        std::memcpy(&expected, &still[i * 4], 4);
        ASSERT_EQ(shown.pixels[i] & 0xFFFFFFu, expected & 0xFFFFFFu) << "pixel " << i;
    }

    scene.untold->setX(7);
    const std::vector<uint8_t> moved = scene.frame();
    EXPECT_EQ(platform::headless::presentedFrameCount(), presented + 1);
    std::shared_ptr<IGraphicsRenderer> freshRenderer = makeRenderer();
    CPair fresh(freshRenderer, noise(24, 18, ISurface::PIXEL_BITS_32, 7), true);
    fresh.untold->setX(7);
    EXPECT_TRUE(moved == fresh.frame());
}

TEST_P(RepeatedFrames, PixelsWrittenShowInEveryLayerThatShowsThem) {
    for (bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "plain");
        std::shared_ptr<IGraphicsRenderer> renderer = makeRenderer();
        auto picture = noise(24, 18, ISurface::PIXEL_BITS_32, 7);
        CPair scene(renderer, picture, turned);
        // Still frames: the renderer keeps what it can of them.
        const std::vector<uint8_t> before = scene.frame();
        EXPECT_TRUE(scene.frame() == before);
        EXPECT_TRUE(scene.frame() == before);

        writePixels(*picture);
        scene.told->addDirtyFlags(DIRTY_CONTENT);
        const std::vector<uint8_t> after = scene.frame();
        EXPECT_TRUE(after != before);

        // The same layers made afresh over the written picture.
        std::shared_ptr<IGraphicsRenderer> freshRenderer = makeRenderer();
        CPair fresh(freshRenderer, picture, turned);
        EXPECT_TRUE(after == fresh.frame());
        EXPECT_TRUE(scene.frame() == after);
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, RepeatedFrames, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Hardware" : "Software";
                         });

}  // namespace
}  // namespace velorin
