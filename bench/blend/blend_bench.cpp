// Every layer mode of the blend family on a 1280 x 720 picture, against pixman's operator for that
// mode on the same bytes in one process: normal against OVER, add against ADD, multiply against
// MULTIPLY, screen against SCREEN (colour key has no peer); an opacity below 255 is pixman's solid
// mask. Destinations are the 32-bit targets (pixman: a8r8g8b8) and the colour-only back buffer
// (x8r8g8b8); sources carry alpha (a8r8g8b8) or not (x8r8g8b8).
//
// Two pixel sets: "layer" is a sprite-like source (transparent surroundings, opaque body, soft
// edges) over an opaque backdrop; "random" is every byte random in both images, the case with no
// shortcut. Before timing, each engine case is run once at the scalar level and once at the
// measured level and the two outputs compared byte for byte: a kernel that drifts from the
// reference reports an error instead of a time. The destination is restored before every
// iteration, outside the timed part. Items per second is pixels per second.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/blit_region.h"
#include "graphics/layer_mode.h"
#include "graphics/software/blend_kernels.h"
#include "graphics/software/layer_blend.h"
#include "graphics/surface.h"
#include "setup_check.h"

namespace {

using namespace velorin;
using bench::setUpFails;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// A colour no pixel set is likely to hit often; the colour-key case still composes nearly every pixel.
constexpr uint32_t kColorKey = 0x00FF00;

struct PixelSet {
    std::vector<uint32_t> src;
    std::vector<uint32_t> dst;
};

PixelSet makeLayerSet() {
    PixelSet set;
    set.src.resize(size_t(kWidth) * kHeight);
    set.dst.resize(size_t(kWidth) * kHeight);
    std::mt19937 rng(1);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Soft-edged discs on a transparent field.
            const float cx = float(x % 320) - 160.0f;
            const float cy = float(y % 240) - 120.0f;
            const float r = std::sqrt(cx * cx + cy * cy);
            int alpha = r < 90.0f ? 255 : (r > 110.0f ? 0 : int((110.0f - r) * 255.0f / 20.0f));
            const uint32_t colour = rng() & 0xFFFFFF;
            set.src[size_t(y) * kWidth + x] = uint32_t(alpha) << 24 | colour;
            const uint32_t back = uint32_t(x * 255 / kWidth) << 16 | uint32_t(y * 255 / kHeight) << 8 | 0x40;
            set.dst[size_t(y) * kWidth + x] = 0xFF000000u | back;
        }
    }
    return set;
}

PixelSet makeRandomSet() {
    PixelSet set;
    std::mt19937 rng(2);
    for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i) {
        set.src.push_back(rng());
        set.dst.push_back(rng());
    }
    return set;
}

const PixelSet& pixelSet(int which) {
    static const PixelSet layer = makeLayerSet();
    static const PixelSet random = makeRandomSet();
    return which == 0 ? layer : random;
}

void copyInto(CSurface& surface, const std::vector<uint32_t>& pixels) {
    std::memcpy(surface.getLine(0), pixels.data(), pixels.size() * 4);
}

// The arguments both sides share.
struct Case {
    int mode;     // LAYER_MODE_*
    bool rgbDst;  // the colour-only back buffer
    bool rgbSrc;  // a source without alpha
    int set;      // 0 layer, 1 random
    int opacity;  // 255: the opaque routine
};

Case caseOf(const benchmark::State& state) {
    return {int(state.range(0)), state.range(1) != 0, state.range(2) != 0, int(state.range(3)),
            int(state.range(4))};
}

// Blends the case's source onto a fresh copy of its destination at the given kernel level.
void blendOnce(const Case& c, blend_detail::SimdLevel level, CSurface& dst, CSurface& src) {
    blend_detail::setSimdLevel(level);
    copyInto(dst, pixelSet(c.set).dst);
    const CRect all(0, 0, kWidth, kHeight);
    blendLayerImage(dst, src, CBlitRegion(all, all), c.mode, c.opacity, kColorKey);
}

// Arguments: mode, colour-only destination, source without alpha, pixel set, opacity, kernel level
// (0 scalar, 1 AVX2, 2 AVX-512; only the levels this processor runs are registered).
void BM_Velorin(benchmark::State& state) {
    const Case c = caseOf(state);
    const auto best = blend_detail::supportedSimdLevel();
    const auto level = blend_detail::SimdLevel(state.range(5));
    CSurface src, dst, reference;
    const auto dstKind = c.rgbDst ? ISurface::PIXEL_BITS_24 : ISurface::PIXEL_BITS_32;
    const bool made =
        !src.create(kWidth, kHeight, c.rgbSrc ? ISurface::PIXEL_BITS_24 : ISurface::PIXEL_BITS_32, 0) &&
        !dst.create(kWidth, kHeight, dstKind, 0) && !reference.create(kWidth, kHeight, dstKind, 0);
    if (setUpFails(state, made, "no memory for the surfaces")) return;
    copyInto(src, pixelSet(c.set).src);
    blendOnce(c, blend_detail::SimdLevel::Scalar, reference, src);
    blendOnce(c, level, dst, src);
    const bool same = std::memcmp(dst.getLine(0), reference.getLine(0), size_t(kWidth) * kHeight * 4) == 0;
    if (!same) blend_detail::setSimdLevel(best);
    if (setUpFails(state, same, "output differs from the scalar reference")) return;
    const CRect all(0, 0, kWidth, kHeight);
    const CBlitRegion region(all, all);
    for (auto _ : state) {
        state.PauseTiming();
        copyInto(dst, pixelSet(c.set).dst);
        state.ResumeTiming();
        blendLayerImage(dst, src, region, c.mode, c.opacity, kColorKey);
        benchmark::DoNotOptimize(dst.getLine(0));
        benchmark::ClobberMemory();
    }
    blend_detail::setSimdLevel(best);
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

pixman_op_t pixmanOperator(int mode) {
    switch (mode) {
        case LAYER_MODE_ADD:
            return PIXMAN_OP_ADD;
        case LAYER_MODE_MULTIPLY:
            return PIXMAN_OP_MULTIPLY;
        case LAYER_MODE_SCREEN:
            return PIXMAN_OP_SCREEN;
        default:
            return PIXMAN_OP_OVER;
    }
}

// The same first five arguments; the mode picks pixman's operator.
void BM_Pixman(benchmark::State& state) {
    const Case c = caseOf(state);
    const PixelSet& set = pixelSet(c.set);
    std::vector<uint32_t> srcBits = set.src;
    std::vector<uint32_t> dstBits(set.dst.size());
    pixman_image_t* src = pixman_image_create_bits(c.rgbSrc ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, kWidth,
                                                   kHeight, srcBits.data(), kWidth * 4);
    pixman_image_t* dst = pixman_image_create_bits(c.rgbDst ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, kWidth,
                                                   kHeight, dstBits.data(), kWidth * 4);
    pixman_image_t* mask = nullptr;
    if (c.opacity != 255) {
        const pixman_color_t level = {0, 0, 0, uint16_t(c.opacity * 257)};
        mask = pixman_image_create_solid_fill(&level);
    }
    const pixman_op_t op = pixmanOperator(c.mode);
    const bool made = src && dst && (mask || c.opacity == 255);
    if (!setUpFails(state, made, "pixman made no image")) {
        for (auto _ : state) {
            state.PauseTiming();
            std::memcpy(dstBits.data(), set.dst.data(), dstBits.size() * 4);
            state.ResumeTiming();
            pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
            benchmark::DoNotOptimize(dstBits.data());
            benchmark::ClobberMemory();
        }
    }
    for (pixman_image_t* image : {mask, src, dst}) {
        if (image) pixman_image_unref(image);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

// Each mode with its peer: {mode} x {32-bit target, back buffer} x {source with alpha, without} x
// {pixel set} x {opacity 255, 128}, the engine at every kernel level.
void peerArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"mode", "rgbdst", "rgbsrc", "set", "opacity"})
        ->ArgsProduct({{LAYER_MODE_NORMAL, LAYER_MODE_ADD, LAYER_MODE_MULTIPLY, LAYER_MODE_SCREEN},
                       {0, 1},
                       {0, 1},
                       {0, 1},
                       {255, 128}});
}
void engineArgs(benchmark::internal::Benchmark* b) {
    std::vector<int64_t> levels;
    for (int64_t level = int64_t(blend_detail::supportedSimdLevel()); level >= 0; --level)
        levels.push_back(level);
    b->ArgNames({"mode", "rgbdst", "rgbsrc", "set", "opacity", "level"})
        ->ArgsProduct({{LAYER_MODE_NORMAL, LAYER_MODE_ADD, LAYER_MODE_MULTIPLY, LAYER_MODE_COLOR_KEY,
                        LAYER_MODE_SCREEN},
                       {0, 1},
                       {0, 1},
                       {0, 1},
                       {255, 128},
                       levels});
}
BENCHMARK(BM_Pixman)->Apply(peerArgs);
BENCHMARK(BM_Velorin)->Apply(engineArgs);

}  // namespace
