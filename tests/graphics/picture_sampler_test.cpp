// The sampler gives the same bytes at every vector level as the scalar loop: turned, scaled and
// mirrored pictures, with and without alpha and a mask, clipped, their runs starting and ending at
// the picture's edges.
#include "graphics/software/picture_sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "graphics/software/blend_kernels.h"

namespace velorin {
namespace {

using blend_detail::SimdLevel;

constexpr int kWidth = 203, kHeight = 77;

std::shared_ptr<CSurface> noise(ISurface::PIXEL_BITS kind, unsigned seed, int width = kWidth,
                                int height = kHeight) {
    auto surface = std::make_shared<CSurface>();
    EXPECT_FALSE(surface->create(width, height, kind, 0));
    const int bytes = kind == ISurface::PIXEL_BITS_8 ? 1 : 4;
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = surface->getLine(y);
        for (int x = 0; x < width * bytes; ++x) row[x] = uint8_t(rng());
    }
    return surface;
}

// The picture turned by degrees and scaled about its centre, which lies at the target's (210, 210).
CPictureDraw turned(const std::shared_ptr<CSurface>& surface, float degrees, float scaleX, float scaleY) {
    CPictureDraw picture;
    picture.surface = surface;
    const double turn = degrees * M_PI / 180.0;
    picture.world.a = float(scaleX * std::cos(turn));
    picture.world.b = float(-scaleY * std::sin(turn));
    picture.world.c = float(scaleX * std::sin(turn));
    picture.world.d = float(scaleY * std::cos(turn));
    const float centreX = float(surface->getWidth()) / 2.0f, centreY = float(surface->getHeight()) / 2.0f;
    picture.world.tx = 210.0f - (picture.world.a * centreX + picture.world.b * centreY);
    picture.world.ty = 210.0f - (picture.world.c * centreX + picture.world.d * centreY);
    return picture;
}

struct Case {
    const char* name;
    float degrees, scaleX, scaleY;
    bool clip = false;
};

// The whole target area the picture can reach, a few pixels more on each side, sampled at one level.
std::vector<uint8_t> sampled(SimdLevel level, const CPictureDraw& picture, ISurface* mask,
                             ISurface::PIXEL_BITS outKind) {
    blend_detail::setSimdLevel(level);
    constexpr int kTarget = 420;
    const CPictureSampler sampler(picture, mask, CRect(0, 0, kTarget - 1, kTarget - 1, false), 3.5f, 2.25f,
                                  outKind);
    std::vector<uint8_t> out(size_t(kTarget) * kTarget * 4, 0xCD);
    // In strips, as the renderer asks for them, starting at an odd row.
    sampler.sampleRows(out.data(), kTarget * 4, 0, 13);
    for (int row = 13; row < kTarget; row += 32)
        sampler.sampleRows(out.data() + size_t(row) * kTarget * 4, kTarget * 4, row,
                           std::min(32, kTarget - row));
    return out;
}

TEST(PictureSamplerTest, EveryVectorLevelMatchesTheScalarLoop) {
    const SimdLevel best = blend_detail::supportedSimdLevel();
    if (best == SimdLevel::Scalar) GTEST_SKIP() << "no vector sampler on this CPU";
    // Scaled only: enlarged within and past the limits of reading a block along one pair of rows
    // (8 samples within 8 pixels, 16 within 32), shrunk, and mirrored; turned by small and large
    // angles, a quarter and a half turn; one clipped so that the rows end inside the picture.
    const Case cases[] = {
        {"enlarged 1.2", 0, 1.2f, 1.2f},
        {"enlarged 1.05", 0, 1.05f, 1.3f},
        {"enlarged 1.17", 0, 7.0f / 6.0f, 1.0f},
        {"unscaled row", 0, 1.0f, 1.5f},
        {"shrunk 0.6", 0, 0.6f, 0.8f},
        {"shrunk 0.52", 0, 0.52f, 1.0f},
        {"shrunk 0.48", 0, 0.48f, 0.7f},
        {"shrunk 0.45", 0, 0.45f, 0.45f},
        {"mirrored 1.3", 0, -1.3f, 1.0f},
        {"mirrored 0.7", 0, -0.7f, -1.1f},
        {"turned 0.4", 0.4f, 1.0f, 1.0f},
        {"turned 3", 3, 1.1f, 1.1f},
        {"turned -17", -17, 1.0f, 0.9f},
        {"turned 39", 39, 1.25f, 1.25f},
        {"quarter turn", 90, 1.0f, 1.0f},
        {"half turn", 180, 1.4f, 1.4f},
        {"turned 200 mirrored", 200, -0.9f, 1.2f},
        {"clipped enlarged", 0, 1.2f, 1.2f, true},
        {"clipped turned", 24, 1.1f, 1.1f, true},
    };
    const auto colour = noise(ISurface::PIXEL_BITS_24, 3);
    const auto alpha = noise(ISurface::PIXEL_BITS_32, 5);
    const auto mask = noise(ISurface::PIXEL_BITS_8, 7);
    for (const Case& c : cases) {
        for (const auto& surface : {colour, alpha}) {
            for (const bool masked : {false, true}) {
                for (const auto outKind : {ISurface::PIXEL_BITS_24, ISurface::PIXEL_BITS_32}) {
                    SCOPED_TRACE(testing::Message() << c.name << (surface == alpha ? ", alpha" : ", opaque")
                                                    << (masked ? ", masked" : "") << ", out " << outKind);
                    CPictureDraw picture = turned(surface, c.degrees, c.scaleX, c.scaleY);
                    if (c.clip) picture.clip = CRect(5, 3, 150, 60, false);
                    const auto scalar =
                        sampled(SimdLevel::Scalar, picture, masked ? mask.get() : nullptr, outKind);
                    for (int level = int(SimdLevel::Avx2); level <= int(best); ++level) {
                        SCOPED_TRACE(testing::Message() << "level " << level);
                        EXPECT_EQ(sampled(SimdLevel(level), picture, masked ? mask.get() : nullptr, outKind),
                                  scalar);
                    }
                }
            }
        }
    }
    blend_detail::setSimdLevel(best);
}

TEST(PictureSamplerTest, WideRowsMatchTheScalarLoop) {
    const SimdLevel best = blend_detail::supportedSimdLevel();
    if (best == SimdLevel::Scalar) GTEST_SKIP() << "no vector sampler on this CPU";
    // Rows more than 32767 bytes apart: the vector sampler works its offsets out another way.
    const auto wide = noise(ISurface::PIXEL_BITS_32, 9, 8200, 40);
    for (const float degrees : {0.0f, 4.0f, -31.0f}) {
        SCOPED_TRACE(testing::Message() << "turned " << degrees);
        const CPictureDraw picture = turned(wide, degrees, 1.15f, 1.15f);
        const auto scalar = sampled(SimdLevel::Scalar, picture, nullptr, ISurface::PIXEL_BITS_32);
        for (int level = int(SimdLevel::Avx2); level <= int(best); ++level)
            EXPECT_EQ(sampled(SimdLevel(level), picture, nullptr, ISurface::PIXEL_BITS_32), scalar)
                << "level " << level;
    }
    blend_detail::setSimdLevel(best);
}

}  // namespace
}  // namespace velorin
