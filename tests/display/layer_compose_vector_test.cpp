// The vector sampler that makes turned and scaled copies gives the bytes of the scalar loop.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "graphics/software/blend_kernels.h"
#include "layer_test_support.h"

namespace velorin {
namespace {

using blend_detail::SimdLevel;

// The composed copy of a layer over noise, with the sampler of the given level.
std::vector<uint8_t> composedBytes(SimdLevel level, ISurface::PIXEL_BITS kind, int rotate, int scale,
                                   bool clip) {
    blend_detail::setSimdLevel(level);
    auto renderer = test::makeRenderer(160, 120);
    auto surface = std::make_shared<CSurface>();
    EXPECT_FALSE(surface->create(53, 37, kind, 0));
    std::mt19937 rng(11);
    for (int y = 0; y < 37; ++y) {
        uint8_t* row = surface->getLine(y);
        for (int x = 0; x < 53 * 4; ++x) row[x] = uint8_t(rng());
    }
    auto layer = test::makeLayer(renderer, surface, 40, 30);
    layer->setAnchorX(26);
    layer->setAnchorY(18);
    layer->setRotate(rotate);
    layer->setXScale(scale);
    layer->setYScale(scale * 3 / 4);
    if (clip) layer->setClip(CRect(3, 2, 40, 30));
    layer->draw(test::kIdentity, 255.0f);
    std::vector<uint8_t> bytes;
    auto composed = test::composedImage(*layer);
    if (!composed || composed == surface) return bytes;
    for (int y = 0; y < composed->getHeight(); ++y) {
        const uint8_t* row = composed->getLine(y);
        bytes.insert(bytes.end(), row, row + composed->getWidth() * 4);
    }
    return bytes;
}

TEST(LayerComposeVectorTest, VectorSamplerMatchesScalar) {
    const SimdLevel best = blend_detail::supportedSimdLevel();
    if (best == SimdLevel::Scalar) GTEST_SKIP() << "no vector sampler on this CPU";
    struct Case {
        int rotate, scale;
        bool clip;
    };
    // Turned both ways, enlarged, shrunk, mirrored by a half turn, and cut by a clip; the copies
    // reach past the back buffer on some sides, so their rows start and end at the bounds. Only
    // enlarged, up to 7 / 6 pixels a sample: eight samples read within eight pixels of one row.
    const Case cases[] = {{0, 0x20000, false},  {17, 0x10000, false}, {-33, 0x18000, false},
                          {180, 0xC000, false}, {71, 0x24000, true},  {5, 0x10400, true},
                          {0, 0x13333, false},  {0, 0x12AAB, true},   {0, 0x12A00, false},
                          {0, 0xE000, false}};
    for (const auto kind : {ISurface::PIXEL_BITS_24, ISurface::PIXEL_BITS_32}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "kind " << kind << " rotate " << c.rotate << " scale " << c.scale);
            const auto scalar = composedBytes(SimdLevel::Scalar, kind, c.rotate, c.scale, c.clip);
            ASSERT_FALSE(scalar.empty());
            for (int level = int(SimdLevel::Avx2); level <= int(best); ++level) {
                SCOPED_TRACE(testing::Message() << "level " << level);
                EXPECT_EQ(composedBytes(SimdLevel(level), kind, c.rotate, c.scale, c.clip), scalar);
            }
        }
    }
    blend_detail::setSimdLevel(best);
}

}  // namespace
}  // namespace velorin
