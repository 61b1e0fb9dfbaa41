// blendNormalArgbToArgb and blendNormalArgbToArgbOpacity on a 1280 x 720 layer against pixman's OVER
// (with a solid 50% mask for the opacity case) on the same bytes, in one process; and the same for
// blendNormalArgbToRgb onto a colour-only destination (pixman: x8r8g8b8). Two pixel sets:
// "layer" is a sprite-like source (transparent surroundings, opaque body, soft edges) over an
// opaque backdrop; "random" is every byte random in both images, the case with no shortcut.
// The destination is restored before every iteration, outside the timed part. Items per second is
// pixels per second.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/blit_region.h"
#include "graphics/software/blend.h"
#include "graphics/software/blend_kernels.h"
#include "graphics/surface.h"

namespace {

using namespace velorin;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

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

// state.range(0): pixel set; state.range(1): opacity (255 = the opaque routine); state.range(2):
// kernel level (0 scalar, 1 AVX2, 2 AVX-512); state.range(3): 1 for a colour-only (24-bit)
// destination, the software renderer's back buffer.
void BM_Velorin(benchmark::State& state) {
    const PixelSet& set = pixelSet(int(state.range(0)));
    const int opacity = int(state.range(1));
    const auto best = blend_detail::supportedSimdLevel();
    if (state.range(2) > int(best)) {
        state.SkipWithError("kernel level not supported by this processor");
        return;
    }
    blend_detail::setSimdLevel(blend_detail::SimdLevel(state.range(2)));
    const bool rgb = state.range(3) != 0;
    CSurface src, dst;
    if (src.create(kWidth, kHeight, ISurface::PIXEL_BITS_32, 0) ||
        dst.create(kWidth, kHeight, rgb ? ISurface::PIXEL_BITS_24 : ISurface::PIXEL_BITS_32, 0)) {
        state.SkipWithError("no memory for the surfaces");
        return;
    }
    copyInto(src, set.src);
    const CRect all(0, 0, kWidth, kHeight);
    const CBlitRegion region(all, all);
    for (auto _ : state) {
        state.PauseTiming();
        copyInto(dst, set.dst);
        state.ResumeTiming();
        if (rgb) {
            if (opacity == 255) {
                blendNormalArgbToRgb(dst, src, region);
            } else {
                blendNormalArgbToRgbOpacity(dst, src, region, opacity);
            }
        } else if (opacity == 255) {
            blendNormalArgbToArgb(dst, src, region);
        } else {
            blendNormalArgbToArgbOpacity(dst, src, region, opacity);
        }
        benchmark::DoNotOptimize(dst.getLine(0));
        benchmark::ClobberMemory();
    }
    blend_detail::setSimdLevel(best);
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

// The same arguments; a colour-only destination is pixman's x8r8g8b8.
void BM_Pixman(benchmark::State& state) {
    const PixelSet& set = pixelSet(int(state.range(0)));
    const int opacity = int(state.range(1));
    const pixman_format_code_t dstFormat = state.range(2) ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8;
    std::vector<uint32_t> srcBits = set.src;
    std::vector<uint32_t> dstBits(set.dst.size());
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, srcBits.data(), kWidth * 4);
    pixman_image_t* dst = pixman_image_create_bits(dstFormat, kWidth, kHeight, dstBits.data(), kWidth * 4);
    pixman_image_t* mask = nullptr;
    if (opacity != 255) {
        const pixman_color_t level = {0, 0, 0, uint16_t(opacity * 257)};
        mask = pixman_image_create_solid_fill(&level);
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(dstBits.data(), set.dst.data(), dstBits.size() * 4);
        state.ResumeTiming();
        pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(dstBits.data());
        benchmark::ClobberMemory();
    }
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

// {pixel set: 0 layer, 1 random} x {opacity 255, 128}; the engine's routine at each kernel level.
BENCHMARK(BM_Pixman)->ArgNames({"set", "opacity", "rgb"})->ArgsProduct({{0, 1}, {255, 128}, {0}});
BENCHMARK(BM_Velorin)
    ->ArgNames({"set", "opacity", "level", "rgb"})
    ->ArgsProduct({{0, 1}, {255, 128}, {2, 1, 0}, {0}});
// The software renderer's everyday case: a layer onto the colour-only back buffer.
BENCHMARK(BM_Pixman)->ArgNames({"set", "opacity", "rgb"})->ArgsProduct({{0, 1}, {255, 128}, {1}});
BENCHMARK(BM_Velorin)
    ->ArgNames({"set", "opacity", "level", "rgb"})
    ->ArgsProduct({{0, 1}, {255, 128}, {1, 0}, {1}});

}  // namespace

BENCHMARK_MAIN();
