// During a frame the software renderer holds back what goes to the back buffer and draws it in one
// pass of horizontal bands at the end (or when something else reaches the back buffer first); on
// one thread a resampled picture is drawn whole at once, after what waits. The bytes must be those
// of drawing each picture at once, on any number of threads, whatever reaches the back buffer in
// the middle of a frame.
#include "graphics/software/band_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "graphics/software/layer_blend.h"
#include "layer_test_support.h"

namespace velorin {
namespace {

using test::kIdentity;
using test::makeLayer;
using test::noise;

// Taller than a band several times over, and not a whole number of bands.
constexpr int kWidth = 96;
constexpr int kHeight = 150;

// What reaches the back buffer after the third picture of a frame.
enum class Midway { Nothing, Read, Offscreen, Capture };

// Bytes of the back buffer, or of another surface.
std::vector<uint8_t> bytesOf(ISurface& surface) {
    std::vector<uint8_t> bytes;
    surface.lock();
    for (int y = 0; y < surface.getHeight(); ++y) {
        const uint8_t* row = surface.getLine(y);
        bytes.insert(bytes.end(), row, row + size_t(surface.getWidth()) * 4);
    }
    surface.unlock();
    return bytes;
}

// Pictures of every kind the renderer draws: opaque and screen-aligned, turned and moving (drawn
// straight), turned and still (from a copy), masked and moving in another mode, scaled and moving,
// a picture drawn offscreen in every frame, and a small one on top.
class CBandScene {
public:
    explicit CBandScene(int threads) {
        renderer->setBandThreads(threads);
        add(noise(kWidth, kHeight, ISurface::PIXEL_BITS_24, 1), 0, 0);
        turning = add(noise(70, 60, ISurface::PIXEL_BITS_32, 2), 10, 20);
        still = add(noise(50, 90, ISurface::PIXEL_BITS_24, 3), 30, 30);
        still->setRotate(33);
        masked = add(noise(60, 70, ISurface::PIXEL_BITS_32, 4), 20, 60);
        masked->setMask(noise(60, 70, ISurface::PIXEL_BITS_8, 5));
        masked->setLayerMode(LAYER_MODE_ADD);
        scaled = add(noise(40, 50, ISurface::PIXEL_BITS_24, 6), 5, 80);
        scaled->setLayerMode(LAYER_MODE_SCREEN);
        EXPECT_FALSE(offscreen->create(30, 30, ISurface::PIXEL_BITS_32, 0));
        shown = add(offscreen, 50, 100);
        shown->setRotate(-12);
        inner = makeLayer(renderer, noise(20, 20, ISurface::PIXEL_BITS_32, 7), 3, 4);
        add(noise(16, 12, ISurface::PIXEL_BITS_24, 8), 70, 130);
    }

    // Frame number n's pose: the moving pictures turn and grow with n until frame 4, then stand
    // still (so that later frames come from the frame cache's snapshot).
    void pose(int n) {
        const int step = std::min(n, 4);
        turning->setRotate(10 + 7 * step);
        masked->setRotate(-20 - 5 * step);
        scaled->setXScale(0x14000 + step * 0x1800);
        scaled->setYScale(0x12000 + step * 0x1000);
        inner->setRotate(step * 9);
    }

    // Draws frame n, inside beginScene / endScene or, for the reference, each picture at once onto
    // a back buffer cleared by hand. Returns the back buffer after the frame; midway (the bytes
    // that reached the back buffer in the middle) is filled when asked.
    std::vector<uint8_t> frame(int n, bool inScene, Midway what, std::vector<uint8_t>* midway = nullptr) {
        pose(n);
        // Drawn offscreen before the frame, as the stage does; midway only when asked.
        drawOffscreen();
        if (inScene) {
            renderer->beginScene();
        } else {
            renderer->fill(0);
        }
        for (size_t i = 0; i < layers.size(); ++i) {
            layers[i]->draw(kIdentity, 255.0f);
            if (i != 2) continue;
            std::vector<uint8_t> seen;
            if (what == Midway::Read) {
                seen = bytesOf(*renderer);
            } else if (what == Midway::Offscreen) {
                // Drawn over again with what the back buffer holds so far underneath it.
                drawOffscreen();
                seen = bytesOf(*offscreen);
            } else if (what == Midway::Capture) {
                auto copy = std::make_shared<CSurface>();
                renderer->captureScreen(copy);
                seen = bytesOf(*copy);
            }
            if (midway) *midway = seen;
        }
        if (inScene) renderer->endScene();
        return bytesOf(*renderer);
    }

    std::shared_ptr<CGdiRenderer> renderer = test::makeRenderer(kWidth, kHeight);

private:
    std::shared_ptr<CLayer> add(const std::shared_ptr<ISurface>& picture, int x, int y) {
        layers.push_back(makeLayer(renderer, picture, x, y));
        return layers.back();
    }
    void drawOffscreen() {
        renderer->beginOffscreen(*offscreen, true);
        inner->draw(kIdentity, 255.0f);
        renderer->endOffscreen();
        shown->addDirtyFlags(DIRTY_CONTENT);
    }

    std::vector<std::shared_ptr<CLayer>> layers;
    std::shared_ptr<CLayer> turning, still, masked, scaled, shown, inner;
    std::shared_ptr<CSurface> offscreen = std::make_shared<CSurface>();
};

TEST(BandFrame, FramesMatchDrawingEachPictureAtOnceOnAnyNumberOfThreads) {
    constexpr int kFrames = 7;
    CBandScene reference(1);
    std::vector<std::vector<uint8_t>> expected;
    for (int n = 0; n < kFrames; ++n) expected.push_back(reference.frame(n, false, Midway::Nothing));
    for (const int threads : {1, 2, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        CBandScene scene(threads);
        for (int n = 0; n < kFrames; ++n) {
            EXPECT_TRUE(scene.frame(n, true, Midway::Nothing) == expected[size_t(n)]) << "frame " << n;
        }
    }
}

// Whatever reaches the back buffer in the middle of a frame sees every picture drawn so far, and
// the frame ends as it would have without it; later frames (which the frame cache then rebuilds)
// too.
TEST(BandFrame, TheBackBufferReachedDuringAFrameHoldsEveryPictureSoFar) {
    constexpr int kFrames = 7;
    for (const Midway what : {Midway::Read, Midway::Offscreen, Midway::Capture}) {
        SCOPED_TRACE(testing::Message() << "midway " << int(what));
        CBandScene reference(1);
        std::vector<std::vector<uint8_t>> expected, expectedMidway(kFrames);
        for (int n = 0; n < kFrames; ++n)
            expected.push_back(reference.frame(n, false, what, &expectedMidway[size_t(n)]));
        for (const int threads : {1, 2, 4}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            CBandScene scene(threads);
            for (int n = 0; n < kFrames; ++n) {
                // Only some frames are interrupted, so that the frame cache keeps its snapshot
                // across others.
                const Midway now = n % 3 == 1 ? what : Midway::Nothing;
                std::vector<uint8_t> seen;
                const std::vector<uint8_t> shown = scene.frame(n, true, now, &seen);
                EXPECT_TRUE(shown == expected[size_t(n)]) << "frame " << n;
                if (now != Midway::Nothing) {
                    EXPECT_TRUE(seen == expectedMidway[size_t(n)]) << "frame " << n;
                }
            }
        }
    }
}

// A picture held for the end of the frame keeps its surface alive and reads it as it is then: a
// surface whose pixels were made anew after the draw is read from its new rows, never the old.
TEST(BandFrame, AHeldPictureReadsItsSurfaceAsItIsWhenTheFrameIsDrawn) {
    const auto renewed = noise(80, 100, ISurface::PIXEL_BITS_32, 12);
    // On one thread the resampled picture is drawn at once, not held.
    for (const int threads : {2, 4}) {
        auto renderer = test::makeRenderer(kWidth, kHeight);
        renderer->setBandThreads(threads);
        auto picture = noise(80, 100, ISurface::PIXEL_BITS_32, 11);
        auto layer = makeLayer(renderer, picture, 4, 6);
        auto copied = makeLayer(renderer, picture, 30, 2);
        layer->setRotate(15);
        renderer->beginScene();
        layer->draw(kIdentity, 255.0f);
        renderer->endScene();
        renderer->beginScene();
        // Another shape again: drawn straight.
        layer->setRotate(16);
        layer->draw(kIdentity, 255.0f);
        // Screen-aligned: blended from the picture itself.
        copied->draw(kIdentity, 160.0f);
        ASSERT_TRUE(test::composedOf(*layer)->drawsStraight());
        ASSERT_FALSE(picture->create(80, 100, ISurface::PIXEL_BITS_32, 0));
        std::memcpy(picture->getLine(0), renewed->getLine(0), renewed->getByteSize());
        layer.reset();
        copied.reset();
        renderer->endScene();

        auto reference = test::makeRenderer(kWidth, kHeight);
        auto again = makeLayer(reference, renewed, 4, 6);
        again->setRotate(16);
        again->draw(kIdentity, 255.0f);
        makeLayer(reference, renewed, 30, 2)->draw(kIdentity, 160.0f);
        EXPECT_TRUE(bytesOf(*renderer) == bytesOf(*reference)) << threads << " threads";
    }
}

// A picture drawn into the target it is read from sees every row as the pictures before it left
// it, as when each is drawn whole: a pass that reads its own target is drawn as one band, never
// band-major, where a band would read the next before the earlier pictures reached it.
TEST(BandFrame, ThePictureOfTheBackBufferDrawnIntoItSeesEveryPictureBefore) {
    std::vector<uint8_t> expected;
    for (const int threads : {1, 4}) {
        auto renderer = test::makeRenderer(kWidth, kHeight);
        renderer->setBandThreads(threads);
        auto below = makeLayer(renderer, noise(kWidth, kHeight, ISurface::PIXEL_BITS_24, 21), 0, 0);
        auto itself = makeLayer(renderer, renderer, 0, -40);
        renderer->beginScene();
        below->draw(kIdentity, 255.0f);
        itself->draw(kIdentity, 200.0f);
        renderer->endScene();
        if (threads == 1) {
            expected = bytesOf(*renderer);
        } else {
            EXPECT_TRUE(bytesOf(*renderer) == expected) << threads << " threads";
        }
        // The frame cache remembers the renderer as a picture of its own: a buffer made anew
        // forgets it, so that the renderer can go.
        EXPECT_FALSE(renderer->create(kWidth, kHeight, ISurface::PIXEL_BITS_24, 0));
    }
}

// Every image a pass locks is unlocked once, also where the target's pixels are not of four bytes
// and nothing is drawn.
TEST(BandFrame, HeldImagesAreUnlockedAsOftenAsLockedOnAnyTarget) {
    struct CCountingSurface : CSurface {
        int locks = 0;
        void lock() override { ++locks; }
        void unlock() override { --locks; }
    };
    for (const auto kind : {ISurface::PIXEL_BITS_8, ISurface::PIXEL_BITS_32}) {
        CSurface target;
        ASSERT_FALSE(target.create(8, 8, kind, 0));
        auto image = std::make_shared<CCountingSurface>();
        ASSERT_FALSE(image->create(4, 4, ISurface::PIXEL_BITS_32, 0));
        CPictureDraw picture;
        picture.surface = image;
        CBandFrame frame;
        frame.blend(picture, image, 1, 1, {});
        frame.run(target, nullptr);
        EXPECT_EQ(image->locks, 0) << "target of " << target.getBytesPerPixel() << " bytes";
    }
}

// A pass draws only the rows its pictures land on: on one thread each picture is a pass of its own.
// A picture at an edge, past it, or alone in a band's middle changes its own pixels and nothing
// else, as blending it onto the whole target does.
TEST(BandFrame, APassOfOnePictureChangesItsRowsAndNoOthers) {
    struct Case {
        const char* where;
        int x, y;
        int mode;
        int opacity;
    };
    const Case cases[] = {
        {"top left, partly above", -5, -7, LAYER_MODE_NORMAL, 255},
        {"across the bottom", 10, kHeight - 9, LAYER_MODE_ADD, 255},
        {"inside, between band edges", 20, 37, LAYER_MODE_SCREEN, 128},
        {"below the target", 0, kHeight + 3, LAYER_MODE_NORMAL, 255},
        {"above the target", 0, -40, LAYER_MODE_MULTIPLY, 200},
    };
    const auto image = noise(30, 21, ISurface::PIXEL_BITS_32, 21);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        for (const int threads : {1, 3}) {
            auto target = noise(kWidth, kHeight, ISurface::PIXEL_BITS_24, 20);
            auto expected = noise(kWidth, kHeight, ISurface::PIXEL_BITS_24, 20);
            const CBlitRegion region(CRect(c.x, c.y, image->getWidth(), image->getHeight()),
                                     CRect(0, 0, kWidth, kHeight));
            if (region.valid) blendLayerImage(*expected, *image, region, c.mode, c.opacity, 0);
            CBandPool pool(threads);
            CBandFrame frame;
            frame.blend(CPictureDraw(), image, c.x, c.y, {c.mode, c.opacity, 0, false});
            frame.run(*target, threads > 1 ? &pool : nullptr);
            EXPECT_TRUE(bytesOf(*target) == bytesOf(*expected)) << threads << " threads";
        }
    }
}

}  // namespace
}  // namespace velorin
