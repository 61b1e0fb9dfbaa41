// Image layers drawn into the software renderer: blend modes, opacity, masks, clips, transforms and
// the edges of the target. Expected pixels are worked out by hand from the pixel rules.
#include <gtest/gtest.h>

#include <vector>

#include "display/layer.h"
#include "layer_test_support.h"

namespace velorin {
namespace {

using test::bytesAt;
using test::kIdentity;
using test::makeFilled;
using test::makeLayer;
using test::makeRenderer;
using test::makeSurface;
using test::rowAt;

// Source and destination colours of the blend table: B, G, R = 200, 100, 50 over 40, 80, 160.
constexpr uint32_t kSourceRgb = 0x003264C8;
constexpr uint32_t kBackground = 0xFFA05028;

struct BlendCase {
    int mode;
    int sourceBits;  // 24 or 32 (the 32-bit source has alpha 128)
    int alpha;       // the layer's opacity
    uint32_t expected;
};

// Draws the case's 2 x 2 source at (1, 1) into the renderer's current target.
void drawBlendCase(const std::shared_ptr<CGdiRenderer>& renderer, const BlendCase& c) {
    auto source = c.sourceBits == 24 ? makeFilled(2, 2, ISurface::PIXEL_BITS_24, 0xFF000000 | kSourceRgb)
                                     : makeFilled(2, 2, ISurface::PIXEL_BITS_32, 0x80000000 | kSourceRgb);
    auto layer = makeLayer(renderer, source, 1, 1);
    layer->setLayerMode(c.mode);
    layer->setAlpha(c.alpha);
    layer->draw(kIdentity, 255.0f);
}

TEST(LayerRenderTest, EachModeAndSourceKindBlendsIntoABackBuffer) {
    const BlendCase cases[] = {
        {LAYER_MODE_NORMAL, 24, 255, 0xFF3264C8},   {LAYER_MODE_NORMAL, 32, 255, 0xFF695A78},
        {LAYER_MODE_NORMAL, 24, 64, 0xFF845550},    {LAYER_MODE_NORMAL, 32, 64, 0xFF92523C},
        {LAYER_MODE_ADD, 24, 255, 0xFFD2B4F0},      {LAYER_MODE_ADD, 32, 255, 0xFFB9828C},
        {LAYER_MODE_ADD, 24, 64, 0xFFAC695A},       {LAYER_MODE_ADD, 32, 64, 0xFFA65C41},
        {LAYER_MODE_MULTIPLY, 24, 255, 0xFF1F1F1F}, {LAYER_MODE_MULTIPLY, 32, 255, 0xFF5F3723},
        {LAYER_MODE_MULTIPLY, 24, 64, 0xFF7F4325},  {LAYER_MODE_MULTIPLY, 32, 64, 0xFF8F4926},
        {LAYER_MODE_SCREEN, 24, 255, 0xFFB395D1},   {LAYER_MODE_SCREEN, 32, 255, 0xFFAA737D},
        {LAYER_MODE_SCREEN, 24, 64, 0xFFA56253},    {LAYER_MODE_SCREEN, 32, 64, 0xFFA3593E},
    };
    for (const BlendCase& c : cases) {
        auto renderer = makeRenderer(4, 4, kBackground);
        drawBlendCase(renderer, c);
        EXPECT_EQ(bytesAt(*renderer, 1, 1), c.expected)
            << "mode " << c.mode << " source " << c.sourceBits << " alpha " << c.alpha;
        EXPECT_EQ(bytesAt(*renderer, 2, 2), c.expected);
        EXPECT_EQ(bytesAt(*renderer, 0, 0), kBackground);
        EXPECT_EQ(bytesAt(*renderer, 3, 1), kBackground);
    }
}

TEST(LayerRenderTest, EachModeBlendsIntoASurfaceWithAlpha) {
    // Destination alpha 200; the 32-bit source has alpha 128, the 24-bit one none.
    const BlendCase cases[] = {
        {LAYER_MODE_NORMAL, 32, 255, 0xE3615981},   {LAYER_MODE_NORMAL, 32, 64, 0xCE8D5140},
        {LAYER_MODE_ADD, 32, 255, 0xE3A77B90},      {LAYER_MODE_ADD, 32, 64, 0xCE9F5A44},
        {LAYER_MODE_MULTIPLY, 32, 255, 0xE3583A35}, {LAYER_MODE_MULTIPLY, 32, 64, 0xCE89472B},
        {LAYER_MODE_SCREEN, 32, 255, 0xE3996F84},   {LAYER_MODE_SCREEN, 32, 64, 0xCE9E5740},
        {LAYER_MODE_NORMAL, 24, 255, 0xFF3264C8},   {LAYER_MODE_NORMAL, 24, 64, 0xD57D5457},
        {LAYER_MODE_ADD, 24, 255, 0xFFAEA1E5},      {LAYER_MODE_ADD, 24, 64, 0xD5A2665E},
    };
    for (const BlendCase& c : cases) {
        auto renderer = makeRenderer(4, 4);
        auto target = makeFilled(3, 3, ISurface::PIXEL_BITS_32, 0xC8A05028);
        renderer->setRenderTarget(target.get());
        drawBlendCase(renderer, c);
        EXPECT_EQ(bytesAt(*target, 2, 2), c.expected)
            << "mode " << c.mode << " source " << c.sourceBits << " alpha " << c.alpha;
        EXPECT_EQ(bytesAt(*target, 0, 0), 0xC8A05028u);
        renderer->setRenderTarget(nullptr);
    }
}

TEST(LayerRenderTest, ColourKeySkipsKeyPixelsAndNothingElse) {
    for (auto bits : {ISurface::PIXEL_BITS_24, ISurface::PIXEL_BITS_32}) {
        auto renderer = makeRenderer(3, 1, kBackground);
        // The key matches the low 24 bits whatever the fourth byte holds.
        auto layer = makeLayer(renderer, makeSurface(2, 1, bits, {0x123264C8, 0xFF112233}));
        layer->setLayerMode(LAYER_MODE_COLOR_KEY);
        layer->setColorKey(kSourceRgb);
        layer->draw(kIdentity, 255.0f);
        EXPECT_EQ(rowAt(*renderer, 0, 0, 3), (std::vector<uint32_t>{kBackground, 0xFF112233, kBackground}));

        // With opacity 64 the other pixel is mixed: d + (64 * (s - d) >> 8).
        renderer->fill(kBackground);
        layer->setAlpha(64);
        layer->draw(kIdentity, 255.0f);
        EXPECT_EQ(rowAt(*renderer, 0, 0, 2), (std::vector<uint32_t>{kBackground, 0xFF7C442A}));
    }
}

TEST(LayerRenderTest, ThingsThatDrawNothing) {
    auto renderer = makeRenderer(2, 2, kBackground);
    // An 8-bit picture, a mode outside 0 to 4, an 8-bit target.
    auto grey = makeLayer(renderer, makeFilled(2, 2, ISurface::PIXEL_BITS_8, 0x80));
    grey->draw(kIdentity, 255.0f);
    auto odd = makeLayer(renderer, makeFilled(2, 2, ISurface::PIXEL_BITS_24, 0xFFFFFFFF));
    odd->setLayerMode(5);
    odd->draw(kIdentity, 255.0f);
    EXPECT_EQ(rowAt(*renderer, 0, 0, 2), (std::vector<uint32_t>{kBackground, kBackground}));
    auto levels = makeFilled(2, 2, ISurface::PIXEL_BITS_8, 7);
    renderer->setRenderTarget(levels.get());
    odd->setLayerMode(LAYER_MODE_NORMAL);
    odd->draw(kIdentity, 255.0f);
    EXPECT_EQ(levels->getLine(1)[1], 7);
}

TEST(LayerRenderTest, UntransformedLayerBlendsItsOwnSurface) {
    auto renderer = makeRenderer(120, 80);
    auto surface = makeFilled(100, 50, ISurface::PIXEL_BITS_24, 0xFF336699);
    auto layer = makeLayer(renderer, surface, 10, 20);
    layer->draw(kIdentity, 255.0f);
    EXPECT_EQ(test::composedImage(*layer), surface);
    const CRect dest = test::destinationRect(*layer);
    EXPECT_EQ(dest.getLeft(), 10);
    EXPECT_EQ(dest.getTop(), 20);
    EXPECT_EQ(dest.getRight(), 109);
    EXPECT_EQ(dest.getBottom(), 69);
    EXPECT_EQ(bytesAt(*renderer, 10, 20), 0xFF336699u);
    EXPECT_EQ(bytesAt(*renderer, 109, 69), 0xFF336699u);
    EXPECT_EQ(bytesAt(*renderer, 110, 69), 0xFF000000u);
    EXPECT_EQ(bytesAt(*renderer, 9, 20), 0xFF000000u);
}

TEST(LayerRenderTest, ScaledLayerComposesABilinearCopy) {
    auto renderer = makeRenderer(300, 100);
    auto layer = makeLayer(renderer, makeFilled(100, 50, ISurface::PIXEL_BITS_32, 0xFF000000), 10, 20);
    layer->setXScale(0x20000);
    layer->draw(kIdentity, 255.0f);
    // Pixel centres 0.5 and 99.5 land on 11 and 209.
    EXPECT_EQ(test::destinationRect(*layer).getLeft(), 11);
    EXPECT_EQ(test::destinationRect(*layer).getRight(), 209);
    EXPECT_NE(test::composedImage(*layer), layer->getSurface());

    // A 2 x 2 checker at 200 %: the samples fall half-way between pixels, so the first one mixes
    // all four (weights 64, 65, 64, 65); the others, with no pixel beyond them, copy.
    auto checker = makeLayer(renderer, makeSurface(2, 2, ISurface::PIXEL_BITS_32,
                                                   {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000}));
    checker->setXScale(0x20000);
    checker->setYScale(0x20000);
    checker->draw(kIdentity, 255.0f);
    auto composed = test::composedImage(*checker);
    ASSERT_EQ(composed->getWidth(), 3);
    ASSERT_EQ(composed->getHeight(), 3);
    EXPECT_EQ(rowAt(*composed, 0, 0, 3), (std::vector<uint32_t>{0xFE7F7F7F, 0xFFFFFFFF, 0xFFFFFFFF}));
    EXPECT_EQ(rowAt(*composed, 1, 0, 3), (std::vector<uint32_t>{0xFFFFFFFF, 0xFF000000, 0xFF000000}));
    EXPECT_EQ(rowAt(*composed, 2, 0, 3), (std::vector<uint32_t>{0xFFFFFFFF, 0xFF000000, 0xFF000000}));
}

TEST(LayerRenderTest, QuarterTurnSamplesThroughTheInverseMatrix) {
    // Greys 0, 100, 200 over 40, 140, 240, turned clockwise about the top-left corner at (10, 10).
    auto grey = [](uint32_t v) { return 0xFF000000 | v << 16 | v << 8 | v; };
    auto renderer = makeRenderer(20, 20);
    auto layer = makeLayer(renderer,
                           makeSurface(3, 2, ISurface::PIXEL_BITS_32,
                                       {grey(0), grey(100), grey(200), grey(40), grey(140), grey(240)}),
                           10, 10);
    layer->setRotate(90);
    layer->draw(kIdentity, 255.0f);
    const CRect dest = test::destinationRect(*layer);
    EXPECT_EQ(dest.getLeft(), 8);
    EXPECT_EQ(dest.getTop(), 10);
    EXPECT_EQ(dest.getWidth(), 2);
    EXPECT_EQ(dest.getHeight(), 3);
    // The bottom row becomes the left column; the top row, sampled between pixels, the right one.
    auto composed = test::composedImage(*layer);
    EXPECT_EQ(rowAt(*composed, 0, 0, 2), (std::vector<uint32_t>{grey(40), 0xFE464646}));
    EXPECT_EQ(rowAt(*composed, 1, 0, 2), (std::vector<uint32_t>{grey(140), 0xFEAAAAAA}));
    EXPECT_EQ(rowAt(*composed, 2, 0, 2), (std::vector<uint32_t>{grey(240), grey(200)}));
}

TEST(LayerRenderTest, TurnedPictureWithoutAlphaKeepsItsCornersTransparent) {
    auto renderer = makeRenderer(40, 40, kBackground);
    auto layer = makeLayer(renderer, makeFilled(20, 20, ISurface::PIXEL_BITS_24, 0xFFFFFFFF), 10, 10);
    layer->setAnchorX(10);
    layer->setAnchorY(10);
    layer->setRotate(45);
    layer->draw(kIdentity, 255.0f);
    auto composed = test::composedImage(*layer);
    ASSERT_EQ(composed->getPixelBits(), ISurface::PIXEL_BITS_32);
    const int w = composed->getWidth();
    const int h = composed->getHeight();
    EXPECT_EQ(bytesAt(*composed, 0, 0), 0u);
    EXPECT_EQ(bytesAt(*composed, w - 1, h - 1), 0u);
    // Every pixel the picture covers is opaque, whatever the bilinear weights: it has no alpha.
    int opaque = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t a = bytesAt(*composed, x, y) >> 24;
            ASSERT_TRUE(a == 0 || a == 255) << x << "," << y << ": " << a;
            opaque += a == 255;
        }
    }
    EXPECT_GT(opaque, 20 * 20 * 9 / 10);
    // Drawn, the corners of the bounding box still show the background.
    const CRect dest = test::destinationRect(*layer);
    EXPECT_EQ(bytesAt(*renderer, dest.getLeft(), dest.getTop()), kBackground);
    EXPECT_EQ(bytesAt(*renderer, dest.getRight(), dest.getBottom()), kBackground);
    EXPECT_GE(bytesAt(*renderer, 20, 20) & 0xFF, 0xFCu);
}

// Colour keying ignores alpha and skips only the key colour: what a picture's copy holds outside
// the picture (the corners of a turned picture's box, a clip reaching past it) must draw nothing,
// whether the picture stands still (a copy), gets another mode or key while it stands, or moves
// (resampled straight into the target).
TEST(LayerRenderTest, ColourKeyedPictureDrawsNothingOutsideItself) {
    constexpr uint32_t kMagenta = 0xFF00FF;
    constexpr uint32_t kWhite = 0xFFFFFF;
    const auto corners = [](ISurface& target, const CRect& box) {
        return std::vector<uint32_t>{bytesAt(target, box.getLeft(), box.getTop()),
                                     bytesAt(target, box.getRight(), box.getTop()),
                                     bytesAt(target, box.getLeft(), box.getBottom()),
                                     bytesAt(target, box.getRight(), box.getBottom())};
    };
    const std::vector<uint32_t> untouched(4, kBackground);
    for (auto bits : {ISurface::PIXEL_BITS_24, ISurface::PIXEL_BITS_32}) {
        for (int opacity : {255, 128}) {
            SCOPED_TRACE(testing::Message() << "bits " << bits << " opacity " << opacity);
            // The left half magenta, the right half white; turned by 45 degrees about its centre.
            auto picture = makeFilled(20, 20, bits, 0xFF000000 | kWhite);
            for (int y = 0; y < 20; ++y) {
                for (int x = 0; x < 10; ++x) {
                    uint8_t* p = picture->getLine(y) + x * 4;
                    p[0] = 0xFF, p[1] = 0x00, p[2] = 0xFF;
                }
            }
            auto renderer = makeRenderer(40, 40, kBackground);
            auto layer = makeLayer(renderer, picture, 10, 10);
            layer->setAnchorX(10);
            layer->setAnchorY(10);
            layer->setRotate(45);
            layer->setAlpha(opacity);
            layer->draw(kIdentity, 255.0f);
            const CRect box = test::destinationRect(*layer);
            const auto drawAgain = [&] {
                renderer->fill(kBackground);
                layer->draw(kIdentity, 255.0f);
            };

            // Keyed while it stands still, and keyed again with another colour: the copy is made
            // again each time.
            layer->setLayerMode(LAYER_MODE_COLOR_KEY);
            layer->setColorKey(kMagenta);
            drawAgain();
            EXPECT_EQ(corners(*renderer, box), untouched);
            EXPECT_NE(bytesAt(*renderer, 20, 20), kBackground);
            layer->setColorKey(kWhite);
            drawAgain();
            EXPECT_EQ(corners(*renderer, box), untouched);

            // Moving: a second new matrix in a row is resampled straight into the target.
            layer->setRotate(40);
            drawAgain();
            layer->setRotate(45);
            drawAgain();
            ASSERT_TRUE(test::composedOf(*layer)->drawsStraight());
            EXPECT_EQ(corners(*renderer, box), untouched);

            // Unturned, with a clip that starts 4 columns left of the picture: nothing there, the
            // magenta half drawn, the white half keyed out.
            layer->setRotate(0);
            layer->setClip(CRect(-4, 0, 24, 20));
            drawAgain();
            EXPECT_EQ(rowAt(*renderer, 15, 10, 4), untouched);
            EXPECT_NE(bytesAt(*renderer, 14, 15), kBackground);
            EXPECT_EQ(bytesAt(*renderer, 30, 15), kBackground);
        }
    }
}

TEST(LayerRenderTest, MaskBecomesTheAlphaOfTheDrawnPicture) {
    auto renderer = makeRenderer(5, 1);
    auto layer = makeLayer(renderer, makeFilled(4, 1, ISurface::PIXEL_BITS_24, 0xFFC80000), 1, 0);
    layer->setMask(makeSurface(4, 1, ISurface::PIXEL_BITS_8, {0, 64, 128, 255}));
    layer->draw(kIdentity, 255.0f);
    // alpha = 255 * (m + 1) >> 8, then red 200 blended over black: 200 * alpha >> 8.
    EXPECT_EQ(rowAt(*test::composedImage(*layer), 0, 0, 4),
              (std::vector<uint32_t>{0x00C80000, 0x40C80000, 0x80C80000, 0xFFC80000}));
    EXPECT_EQ(rowAt(*renderer, 0, 0, 5),
              (std::vector<uint32_t>{0xFF000000, 0xFF000000, 0xFF320000, 0xFF640000, 0xFFC70000}));
}

TEST(LayerRenderTest, MaskRampMapsMaskValuesThroughTheThreshold) {
    auto renderer = makeRenderer(6, 1);
    auto layer = makeLayer(renderer, makeFilled(6, 1, ISurface::PIXEL_BITS_32, 0xFFFFFFFF));
    layer->setMask(makeSurface(6, 1, ISurface::PIXEL_BITS_8, {0, 112, 120, 143, 144, 255}));
    layer->setMaskThreshold(16, 128);
    layer->draw(kIdentity, 255.0f);
    // Ramp 255, 255, 192, 8, 0, 0; alpha = 255 * (ramp + 1) >> 8.
    std::vector<uint32_t> alphas;
    for (uint32_t p : rowAt(*test::composedImage(*layer), 0, 0, 6)) alphas.push_back(p >> 24);
    EXPECT_EQ(alphas, (std::vector<uint32_t>{255, 255, 192, 8, 0, 0}));

    // Raising the level shows more: the ramp is worked out again.
    layer->setMaskThreshold(16, 200);
    layer->draw(kIdentity, 255.0f);
    EXPECT_EQ(bytesAt(*test::composedImage(*layer), 4, 0) >> 24, 255u);
    // Vague below 0 uses the mask itself.
    layer->setMaskThreshold(-1, 0);
    layer->draw(kIdentity, 255.0f);
    EXPECT_EQ(bytesAt(*test::composedImage(*layer), 2, 0) >> 24, 120u);
}

TEST(LayerRenderTest, UnsuitableMasksAreIgnored) {
    auto renderer = makeRenderer(4, 4);
    auto layer = CLayer::create(renderer);
    auto mask = makeFilled(4, 4, ISurface::PIXEL_BITS_8, 0);
    layer->setMask(mask);  // no surface yet
    EXPECT_FALSE(layer->getMask());
    layer->setSurface(makeFilled(4, 4, ISurface::PIXEL_BITS_32, 0));
    layer->setMask(mask);
    EXPECT_EQ(layer->getMask(), mask);
    layer->setMask(makeFilled(3, 4, ISurface::PIXEL_BITS_8, 0));
    layer->setMask(makeFilled(4, 4, ISurface::PIXEL_BITS_32, 0));
    EXPECT_EQ(layer->getMask(), mask);
    // An 8-bit picture takes no mask; a new surface drops the old mask.
    layer->setSurface(makeFilled(4, 4, ISurface::PIXEL_BITS_8, 0));
    layer->setMask(mask);
    EXPECT_FALSE(layer->getMask());
    layer->setSurface(makeFilled(4, 4, ISurface::PIXEL_BITS_24, 0));
    layer->setMask(mask);
    layer->setMask(nullptr);
    EXPECT_FALSE(layer->getMask());
}

TEST(LayerRenderTest, NegativePositionsStartOffTheTarget) {
    auto renderer = makeRenderer(4, 2);
    // At x = -1 the first column is off the target (not moved onto it).
    auto layer = makeLayer(
        renderer, makeSurface(3, 1, ISurface::PIXEL_BITS_24, {0xFF0000AA, 0xFF0000BB, 0xFF0000CC}), -1, 0);
    layer->draw(kIdentity, 255.0f);
    EXPECT_EQ(rowAt(*renderer, 0, 0, 3), (std::vector<uint32_t>{0xFF0000BB, 0xFF0000CC, 0xFF000000}));

    // Clipped (so composed as a copy) and cut at the left edge: the copy starts where the target does.
    renderer->fill(0xFF000000);
    auto wide = makeLayer(
        renderer,
        makeSurface(4, 1, ISurface::PIXEL_BITS_24, {0xFF0000AA, 0xFF0000BB, 0xFF0000CC, 0xFF0000DD}), -2, 1);
    wide->setClip(CRect(1, 0, 3, 1));
    wide->draw(kIdentity, 255.0f);
    EXPECT_EQ(test::destinationRect(*wide).getLeft(), 0);
    EXPECT_EQ(rowAt(*renderer, 1, 0, 2), (std::vector<uint32_t>{0xFF0000DD, 0xFF000000}));
}

TEST(LayerRenderTest, ClipShowsPartOfThePicture) {
    auto renderer = makeRenderer(8, 8);
    auto surface = makeFilled(4, 4, ISurface::PIXEL_BITS_32, 0xFF000000);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) surface->getLine(y)[x * 4] = uint8_t(16 * y + x);
    }
    auto layer = makeLayer(renderer, surface, 5, 5);
    layer->setClip(CRect(1, 1, 2, 2));
    layer->draw(kIdentity, 255.0f);
    EXPECT_EQ(layer->getWidth(), 2);
    // Blue values 0x11, 0x12 over 0x21, 0x22, each through the opaque Argb rule (s * 255 >> 8).
    EXPECT_EQ(rowAt(*renderer, 5, 4, 4),
              (std::vector<uint32_t>{0xFF000000, 0xFF000010, 0xFF000011, 0xFF000000}));
    EXPECT_EQ(rowAt(*renderer, 6, 4, 4),
              (std::vector<uint32_t>{0xFF000000, 0xFF000020, 0xFF000021, 0xFF000000}));
    EXPECT_EQ(bytesAt(*renderer, 5, 7), 0xFF000000u);

    // A clip reaching past the picture shows nothing there instead of reading beyond it, also for a
    // picture without alpha.
    for (auto bits : {ISurface::PIXEL_BITS_32, ISurface::PIXEL_BITS_24}) {
        renderer->fill(kBackground);
        auto edge = makeLayer(renderer, makeFilled(4, 1, bits, 0xFF000003), 5, 5);
        edge->setClip(CRect(3, 0, 3, 1));
        edge->draw(kIdentity, 255.0f);
        EXPECT_EQ(rowAt(*renderer, 5, 5, 3), (std::vector<uint32_t>{0xFF000003, kBackground, kBackground}))
            << "kind " << bits;
    }
}

TEST(LayerRenderTest, LayerOffTheTargetComposesAgainWhenItComesBack) {
    auto renderer = makeRenderer(16, 4);
    auto layer = makeLayer(renderer, makeFilled(4, 2, ISurface::PIXEL_BITS_24, 0xFF00FF00), 40, 0);
    layer->setClip(CRect(0, 0, 4, 2));  // a clipped layer always composes a copy
    layer->draw(kIdentity, 255.0f);
    EXPECT_FALSE(test::composedImage(*layer));
    for (int x = 0; x < 16; ++x) EXPECT_EQ(bytesAt(*renderer, x, 0), 0xFF000000u);

    layer->setX(14);
    layer->draw(kIdentity, 255.0f);
    // Cut at the right edge: two columns drawn, and the copy is kept only until the next draw.
    EXPECT_EQ(test::composedImage(*layer)->getWidth(), 2);
    EXPECT_EQ(rowAt(*renderer, 0, 13, 3), (std::vector<uint32_t>{0xFF000000, 0xFF00FF00, 0xFF00FF00}));
    layer->setX(2);
    layer->draw(kIdentity, 255.0f);
    EXPECT_EQ(test::composedImage(*layer)->getWidth(), 4);
    EXPECT_EQ(rowAt(*renderer, 1, 1, 6), (std::vector<uint32_t>{0xFF000000, 0xFF00FF00, 0xFF00FF00,
                                                                0xFF00FF00, 0xFF00FF00, 0xFF000000}));
}

TEST(LayerRenderTest, MoveAloneReusesTheComposedCopy) {
    auto renderer = makeRenderer(32, 32);
    auto layer = makeLayer(renderer, makeFilled(4, 4, ISurface::PIXEL_BITS_32, 0xFFFFFFFF), 4, 4);
    layer->setXScale(0x18000);
    layer->draw(kIdentity, 255.0f);
    auto first = test::composedImage(*layer);
    layer->setX(10);
    layer->draw(kIdentity, 255.0f);
    EXPECT_EQ(test::composedImage(*layer), first);
    EXPECT_EQ(test::destinationRect(*layer).getLeft(), 10);
    layer->setRotate(10);
    layer->draw(kIdentity, 255.0f);
    EXPECT_NE(test::composedImage(*layer), first);
}

TEST(LayerRenderTest, ACopyKeepsTheComposedImageButRampsItsMaskOnItsOwn) {
    auto renderer = makeRenderer(6, 1);
    auto layer = makeLayer(renderer, makeFilled(6, 1, ISurface::PIXEL_BITS_32, 0xFFFFFFFF));
    layer->setMask(makeSurface(6, 1, ISurface::PIXEL_BITS_8, {0, 112, 120, 143, 144, 255}));
    layer->setMaskThreshold(16, 128);
    layer->draw(kIdentity, 255.0f);
    auto copy = std::dynamic_pointer_cast<CLayer>(layer->clone(true));
    ASSERT_TRUE(copy);
    EXPECT_EQ(test::composedImage(*copy), test::composedImage(*layer));

    // Another threshold on the copy, then the original composed again: each uses its own ramp.
    copy->setMaskThreshold(16, 200);
    copy->draw(kIdentity, 255.0f);
    layer->addDirtyFlags(DIRTY_CONTENT);
    layer->draw(kIdentity, 255.0f);
    EXPECT_EQ(bytesAt(*test::composedImage(*copy), 4, 0) >> 24, 255u);
    EXPECT_EQ(bytesAt(*test::composedImage(*layer), 4, 0) >> 24, 0u);
    EXPECT_EQ(bytesAt(*test::composedImage(*layer), 2, 0) >> 24, 192u);
}

TEST(LayerRenderTest, FirstLayerIntoAnIntermediateTargetReplacesIt) {
    auto renderer = makeRenderer(4, 4);
    auto target = makeFilled(3, 1, ISurface::PIXEL_BITS_32, 0x80112233);

    // Normal and opaque: a straight copy of the pixels, alpha included; the rest is cleared.
    renderer->beginOffscreen(*target, true);
    EXPECT_EQ(renderer->getRenderTarget(), target.get());
    auto first = makeLayer(renderer, makeFilled(2, 1, ISurface::PIXEL_BITS_32, 0x40FF0000));
    first->draw(kIdentity, 255.0f);
    EXPECT_EQ(rowAt(*target, 0, 0, 3), (std::vector<uint32_t>{0x40FF0000, 0x40FF0000, 0}));
    // Later layers blend.
    auto second = makeLayer(renderer, makeFilled(1, 1, ISurface::PIXEL_BITS_24, 0xFF0000FF), 2, 0);
    second->draw(kIdentity, 255.0f);
    EXPECT_EQ(bytesAt(*target, 2, 0), 0xFF0000FFu);
    // Something was drawn, so the end leaves the picture as it is.
    renderer->endOffscreen();
    EXPECT_EQ(renderer->getRenderTarget(), renderer.get());
    EXPECT_EQ(bytesAt(*target, 2, 0), 0xFF0000FFu);

    // Another mode (or opacity) as first layer blends onto a cleared target instead of copying:
    // add of blue 200 onto transparent black gives 200 * 255 >> 8.
    target->fill(0x80112233);
    renderer->beginOffscreen(*target, true);
    auto added = makeLayer(renderer, makeFilled(3, 1, ISurface::PIXEL_BITS_24, 0xFF0000C8));
    added->setLayerMode(LAYER_MODE_ADD);
    added->draw(kIdentity, 255.0f);
    EXPECT_EQ(bytesAt(*target, 0, 0), 0xFF0000C7u);
    // Only the first layer replaces: a second add blends onto the first (blue saturates, at 254
    // by the routine's rounding).
    added->addDirtyFlags(DIRTY_CONTENT);
    added->draw(kIdentity, 255.0f);
    EXPECT_EQ(bytesAt(*target, 0, 0), 0xFF0000FEu);
    renderer->endOffscreen();
}

}  // namespace
}  // namespace velorin
