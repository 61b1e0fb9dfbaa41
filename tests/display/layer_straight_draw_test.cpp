// A moving turned or scaled layer is resampled straight into the target, possibly in bands on
// several threads; a still one is drawn from a composed copy. Every way gives the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "layer_test_support.h"

namespace velorin {
namespace {

using test::kIdentity;
using test::noise;

struct Transform {
    const char* name;
    int x, y;
    int rotate;
    int xScale, yScale;
    CRect clip;  // empty: none
    bool masked;
    int mode;
    float opacity;
    bool reverseX = false, reverseY = false;
};

// Turned, scaled, mirrored, clipped (also past the picture), masked, in other modes and faded, and
// placed so that the picture reaches past each edge of the target.
const Transform kTransforms[] = {
    {"turned", 60, 40, 17, 0x10000, 0x10000, {}, false, LAYER_MODE_NORMAL, 255.0f},
    {"enlarged", 50, 45, 0, 0x1C000, 0x14000, {}, false, LAYER_MODE_NORMAL, 255.0f},
    {"shrunk and turned back", 70, 50, -40, 0xA000, 0xC000, {}, false, LAYER_MODE_NORMAL, 255.0f},
    {"mirrored", 80, 40, 0, 0x10000, 0x10000, {}, false, LAYER_MODE_NORMAL, 255.0f, true, false},
    {"turned and upside down",
     60,
     60,
     20,
     0x12000,
     0x10000,
     {},
     false,
     LAYER_MODE_NORMAL,
     255.0f,
     false,
     true},
    {"clipped", 64, 48, 30, 0x10000, 0x10000, CRect(5, 3, 30, 20), false, LAYER_MODE_NORMAL, 255.0f},
    {"clipped past the picture", 64, 48, 12, 0x14000, 0x14000, CRect(-6, -4, 60, 44), false,
     LAYER_MODE_NORMAL, 255.0f},
    {"masked", 60, 50, 25, 0x11000, 0x11000, {}, true, LAYER_MODE_NORMAL, 255.0f},
    {"masked and clipped", 60, 50, -8, 0x10000, 0x18000, CRect(2, 2, 40, 30), true, LAYER_MODE_NORMAL,
     255.0f},
    {"added, faded", 60, 40, 45, 0x10000, 0x10000, {}, false, LAYER_MODE_ADD, 170.0f},
    {"screened", 60, 40, 95, 0x10000, 0x10000, {}, false, LAYER_MODE_SCREEN, 255.0f},
    {"multiplied, faded", 60, 40, -70, 0x10000, 0x10000, {}, false, LAYER_MODE_MULTIPLY, 90.0f},
    {"past the left and top", -20, -15, 33, 0x10000, 0x10000, {}, false, LAYER_MODE_NORMAL, 255.0f},
    {"past the right and bottom", 130, 100, -21, 0x14000, 0x14000, {}, false, LAYER_MODE_NORMAL, 200.0f},
    {"larger than the target", 0, 0, 10, 0x40000, 0x40000, {}, false, LAYER_MODE_NORMAL, 255.0f},
};

class CStraightDrawTest : public testing::TestWithParam<ISurface::PIXEL_BITS> {
protected:
    // The back buffer after drawing the layer with transform t over a noisy background, on the given
    // number of threads. moving: the layer was drawn with another matrix just before, as under a
    // tween, so this draw takes the straight path.
    std::vector<uint8_t> draw(const Transform& t, bool moving, int threads, bool* straight = nullptr) {
        auto renderer = test::makeRenderer(150, 110);
        renderer->setBandThreads(threads);
        auto background = noise(150, 110, ISurface::PIXEL_BITS_24, 3);
        const auto paintBackground = [&] {
            for (int y = 0; y < 110; ++y) std::memcpy(renderer->getLine(y), background->getLine(y), 150 * 4);
        };
        auto layer = test::makeLayer(renderer, noise(53, 41, GetParam(), 7), t.x, t.y);
        layer->setAnchorX(26);
        layer->setAnchorY(20);
        if (t.masked) layer->setMask(noise(53, 41, ISurface::PIXEL_BITS_8, 9));
        if (t.clip.getWidth() != 0) layer->setClip(t.clip);
        layer->setLayerMode(t.mode);
        layer->setReverseX(t.reverseX);
        layer->setReverseY(t.reverseY);
        if (moving) {
            for (int step = 2; step >= 1; --step) {
                layer->setRotate(t.rotate + step);
                layer->setXScale(t.xScale + step * 0x800);
                layer->setYScale(t.yScale);
                layer->draw(kIdentity, t.opacity);
            }
        }
        layer->setRotate(t.rotate);
        layer->setXScale(t.xScale);
        layer->setYScale(t.yScale);
        paintBackground();
        layer->draw(kIdentity, t.opacity);
        const CComposedPicture* picture = test::composedOf(*layer);
        if (straight) *straight = picture && picture->drawsStraight();
        std::vector<uint8_t> bytes;
        for (int y = 0; y < 110; ++y) {
            const uint8_t* row = renderer->getLine(y);
            bytes.insert(bytes.end(), row, row + 150 * 4);
        }
        return bytes;
    }
};

TEST_P(CStraightDrawTest, StraightDrawingMatchesTheComposedCopy) {
    for (const Transform& t : kTransforms) {
        SCOPED_TRACE(t.name);
        bool straight = true;
        const auto copied = draw(t, false, 1, &straight);
        EXPECT_FALSE(straight);
        const auto drawn = draw(t, true, 1, &straight);
        EXPECT_TRUE(straight);
        EXPECT_EQ(drawn, copied);
    }
}

TEST_P(CStraightDrawTest, BandsOnSeveralThreadsMatchOneThread) {
    for (const Transform& t : kTransforms) {
        SCOPED_TRACE(t.name);
        for (const bool moving : {false, true}) {
            const auto single = draw(t, moving, 1);
            for (const int threads : {2, 4})
                EXPECT_EQ(draw(t, moving, threads), single) << threads << " threads";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SourceKinds, CStraightDrawTest,
                         testing::Values(ISurface::PIXEL_BITS_24, ISurface::PIXEL_BITS_32),
                         [](const testing::TestParamInfo<ISurface::PIXEL_BITS>& info) {
                             return info.param == ISurface::PIXEL_BITS_24 ? "Opaque" : "WithAlpha";
                         });

// A moving picture keeps no copy; once it stands still it is given one again, and a later move
// leaves the memory of that copy to be reused while nobody else shows it.
TEST(StraightDrawTest, ACopyComesBackWhenThePictureStandsStill) {
    auto renderer = test::makeRenderer(64, 64);
    auto layer = test::makeLayer(renderer, noise(20, 20, ISurface::PIXEL_BITS_32, 5), 20, 20);
    for (int angle = 1; angle <= 3; ++angle) {
        layer->setRotate(angle);
        layer->draw(kIdentity, 255.0f);
    }
    EXPECT_FALSE(test::composedImage(*layer));
    layer->draw(kIdentity, 255.0f);
    ASSERT_TRUE(test::composedImage(*layer));
    const uint8_t* pixels = test::composedImage(*layer)->getLine(0);
    const CRect shape = test::destinationRect(*layer);
    // A copy of the same size, made again in the same memory.
    layer->setXScale(0x10008);
    layer->draw(kIdentity, 255.0f);
    ASSERT_TRUE(test::composedImage(*layer));
    ASSERT_EQ(test::destinationRect(*layer).getWidth(), shape.getWidth());
    ASSERT_EQ(test::destinationRect(*layer).getHeight(), shape.getHeight());
    EXPECT_EQ(test::composedImage(*layer)->getLine(0), pixels);
}

}  // namespace
}  // namespace velorin
