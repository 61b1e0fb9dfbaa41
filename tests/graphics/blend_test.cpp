#include "graphics/software/blend.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "graphics/blend_reference.h"
#include "graphics/software/blend_kernels.h"
#include "graphics/surface_fixtures.h"

namespace velorin::test {
namespace {

using PB = ISurface::PIXEL_BITS;

// The compose rows divide by the new alpha through multiplier tables proven at their first use;
// without them the vector rows would quietly not be chosen. Each entry gives trunc(N / F(A)) for
// every N whose quotient is a byte, F(A) being A / 255 as a float.
TEST(Blend, TheQuotientTablesAreMadeAndDivideAsTheFloatQuotient) {
    const uint32_t* wide = blend_detail::quotientMagic();
    const uint16_t* narrow = blend_detail::shortQuotientMagic();
    ASSERT_TRUE(wide);
    ASSERT_TRUE(narrow);
    for (int a = 1; a < 256; ++a) {
        const double f = float(a / 255.0);
        for (uint32_t n = 0; n <= uint32_t(a); ++n) {
            const uint32_t q = uint32_t(double(n) / f);
            ASSERT_EQ((n * wide[a]) >> blend_detail::kQuotientShift, q) << a << " " << n;
            ASSERT_EQ(((n << blend_detail::shortQuotientShift(a)) * narrow[a]) >> 16, q) << a << " " << n;
        }
    }
}

std::unique_ptr<CSurface> makeSurface(PB kind, int width, int height, const std::vector<Pixel>& pixels) {
    auto s = std::make_unique<CSurface>();
    EXPECT_FALSE(s->create(width, height, kind, 0));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel& p = pixels[size_t(y) * width + x];
            std::copy(p.begin(), p.end(), s->getLine(y) + x * 4);
        }
    }
    return s;
}

Pixel pixelAt(ISurface& s, int x, int y) {
    const uint8_t* p = s.getLine(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

PB dstKind(const Routine& r) { return r.dst == Dst::Rgb ? PB::PIXEL_BITS_24 : PB::PIXEL_BITS_32; }

// One pixel through a routine.
Pixel blendOne(const Routine& r, const Pixel& d, const Pixel& s, uint32_t key = 0x1000000, int opacity = 0,
               PB srcKind = PB::PIXEL_BITS_32) {
    auto dst = makeSurface(dstKind(r), 1, 1, {d});
    auto src = makeSurface(srcKind, 1, 1, {s});
    const CRect one(0, 0, 1, 1);
    r.run(*dst, *src, CBlitRegion(one, one), key, opacity);
    return pixelAt(*dst, 0, 0);
}

TEST(BlendTest, DocumentedRoundingAndSkips) {
    struct Case {
        const char* routine;
        Pixel d, s;
        uint32_t key;
        int opacity;
        Pixel expected;
    };
    const Case cases[] = {
        // An opaque white source over an Argb destination loses one step to the shifts.
        {"blendNormalArgbToArgb", {10, 20, 30, 40}, {255, 255, 255, 255}, 0, 0, {254, 254, 254, 255}},
        // Transparent source pixels are not skipped on Argb destinations: they darken and thin it.
        {"blendNormalArgbToArgb", {255, 255, 255, 255}, {0, 0, 0, 0}, 0, 0, {253, 253, 253, 254}},
        // Fully transparent over fully transparent keeps the pixel (new alpha 0).
        {"blendNormalArgbToArgb", {9, 8, 7, 0}, {1, 2, 3, 0}, 0, 0, {9, 8, 7, 0}},
        {"blendNormalArgbToArgb", {9, 8, 7, 1}, {1, 2, 3, 0}, 0, 0, {9, 8, 7, 1}},
        // On Rgb destinations source alpha 0 is skipped, and the fourth byte is left alone.
        {"blendMultiplyArgbToRgb", {100, 100, 100, 0x5A}, {0, 0, 0, 0}, 0, 0, {100, 100, 100, 0x5A}},
        {"blendNormalArgbToRgb", {10, 20, 30, 0x5A}, {200, 100, 0, 128}, 0, 0, {105, 60, 15, 0x5A}},
        {"blendAddRgbToRgb", {100, 0, 255, 0x11}, {200, 0, 1, 0}, 0, 0, {255, 0, 255, 0x11}},
        // Opacity 0 still multiplies by 255/256.
        {"blendMultiplyRgbToRgbOpacity", {1, 100, 255, 9}, {0, 0, 0, 0}, 0, 0, {0, 99, 254, 9}},
        // The colour key compares the low 24 bits only, whatever the alpha byte holds.
        {"blendColorKeyToRgb", {1, 2, 3, 4}, {255, 0, 255, 0x80}, 0xFF00FF, 0, {1, 2, 3, 4}},
        {"blendColorKeyToRgb", {1, 2, 3, 4}, {255, 0, 255, 0x00}, 0xFF00FF, 0, {1, 2, 3, 4}},
        {"blendColorKeyToRgb", {1, 2, 3, 4}, {254, 0, 255, 0x80}, 0xFF00FF, 0, {254, 0, 255, 4}},
        {"blendColorKeyToArgbOpacity", {1, 2, 3, 4}, {255, 0, 255, 0x80}, 0xFF00FF, 100, {1, 2, 3, 4}},
        {"blendColorKeyToArgb", {1, 2, 3, 4}, {5, 6, 7, 0}, 0xFF00FF, 0, {5, 6, 7, 255}},
        // Opaque forms onto Argb make the pixel opaque.
        {"blendNormalRgbToArgb", {1, 2, 3, 0}, {50, 60, 70, 0}, 0, 0, {50, 60, 70, 255}},
        {"blendAddRgbToArgb", {200, 0, 0, 0}, {100, 0, 0, 0}, 0, 0, {99, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        const Routine& r = routine(c.routine);
        EXPECT_EQ(blendOne(r, c.d, c.s, c.key, c.opacity), c.expected);
        EXPECT_EQ(referencePixel(r, c.d, c.s, c.key, c.opacity), c.expected);
    }
}

TEST(BlendTest, StraightCopyKeepsFourthByteOpaqueForColourOnlySurfaces) {
    const Routine& copy = routine("blendNormalRgbToRgb");
    const Pixel src = {1, 2, 3, 0x40};
    const Pixel dst = {9, 9, 9, 0x10};
    struct Case {
        PB dstKind, srcKind;
        uint8_t fourth;
    };
    const Case cases[] = {
        {PB::PIXEL_BITS_32, PB::PIXEL_BITS_32, 0x40},  // alpha travels with the pixel
        {PB::PIXEL_BITS_24, PB::PIXEL_BITS_32, 0xFF},
        {PB::PIXEL_BITS_32, PB::PIXEL_BITS_24, 0xFF},
        {PB::PIXEL_BITS_24, PB::PIXEL_BITS_24, 0xFF},
    };
    for (const Case& c : cases) {
        auto d = makeSurface(c.dstKind, 1, 1, {dst});
        auto s = makeSurface(c.srcKind, 1, 1, {src});
        const CRect one(0, 0, 1, 1);
        blendNormalRgbToRgb(*d, *s, CBlitRegion(one, one));
        EXPECT_EQ(pixelAt(*d, 0, 0), (Pixel{1, 2, 3, c.fourth}));
    }
    (void)copy;
}

// Records the order of lock and unlock calls on the surfaces it wraps.
class RecordingSurface : public CSurface {
public:
    RecordingSurface(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void lock() override { log.push_back(name + ".lock"); }
    void unlock() override { log.push_back(name + ".unlock"); }

private:
    std::string name;
    std::vector<std::string>& log;
};

TEST(BlendTest, RegionOffsetsAndLockOrder) {
    std::vector<std::string> log;
    RecordingSurface dst("dst", log), src("src", log);
    ASSERT_FALSE(dst.create(5, 4, PB::PIXEL_BITS_32, 0));
    ASSERT_FALSE(src.create(4, 4, PB::PIXEL_BITS_32, 0));
    dst.fill(0xFF000000);
    paintCoordinates(src, 7, 255);
    // The source image placed at (2, 1) on the destination, cut to its top-left 2 x 2 by the clip
    // starting at (1, 2).
    const CRect placed(2 - 1, 1 - 2, 4, 4);
    const CRect target(0, 0, 5, 4);
    const CRect clip(1, 2, 2, 2);
    const CBlitRegion region(placed, target, &clip, nullptr);
    ASSERT_TRUE(region.valid);
    blendSurface({true, int(Mode::Normal), false, false}, dst, src, region);
    EXPECT_EQ(log, (std::vector<std::string>{"dst.lock", "src.lock", "dst.unlock", "src.unlock"}));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool inside = x >= 2 && x < 4 && y >= 1 && y < 3;
            const Pixel expected =
                inside ? Pixel{uint8_t(x - 1), uint8_t(y + 1), 7, 255} : Pixel{0, 0, 0, 255};
            EXPECT_EQ(pixelAt(dst, x, y), expected) << x << "," << y;
        }
    }
}

TEST(BlendTest, UnusableRegionsLeaveTheDestinationAlone) {
    auto dst = makeSurface(PB::PIXEL_BITS_32, 2, 2, std::vector<Pixel>(4, {1, 2, 3, 4}));
    auto src = makeSurface(PB::PIXEL_BITS_32, 2, 2, std::vector<Pixel>(4, {9, 9, 9, 255}));
    CSurface mask;
    ASSERT_FALSE(mask.create(2, 2, PB::PIXEL_BITS_8, 0));
    CBlitRegion invalid;
    CBlitRegion tooWide(CRect(0, 0, 3, 2), CRect(0, 0, 3, 2));
    CBlitRegion negative = CBlitRegion(CRect(0, 0, 2, 2), CRect(0, 0, 2, 2));
    negative.offsetBX = -1;
    for (const Routine& r : allRoutines()) {
        r.run(*dst, *src, invalid, 0, 100);
        r.run(*dst, *src, tooWide, 0, 100);
        r.run(*dst, *src, negative, 0, 100);
        r.run(mask, *src, CBlitRegion(CRect(0, 0, 2, 2), CRect(0, 0, 2, 2)), 0, 100);
        r.run(*dst, mask, CBlitRegion(CRect(0, 0, 2, 2), CRect(0, 0, 2, 2)), 0, 100);
    }
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) EXPECT_EQ(pixelAt(*dst, x, y), (Pixel{1, 2, 3, 4}));
    }
}

// Lays out every (d, s) pair of colour bytes, three pairs per pixel (B, G, R), and checks a routine
// against the reference for given alpha bytes and opacity.
void checkAllColourPairs(const Routine& r, uint8_t dstAlpha, uint8_t srcAlpha, int opacity, CSurface& dst,
                         CSurface& src) {
    const int count = dst.getWidth();
    auto pairPixels = [&](int i, Pixel& d, Pixel& s) {
        for (int c = 0; c < 3; ++c) {
            const int k = std::min(i * 3 + c, 65535);
            d[c] = uint8_t(k >> 8);
            s[c] = uint8_t(k);
        }
        d[3] = dstAlpha;
        s[3] = srcAlpha;
    };
    for (int i = 0; i < count; ++i) {
        Pixel d, s;
        pairPixels(i, d, s);
        std::copy(d.begin(), d.end(), dst.getLine(0) + i * 4);
        std::copy(s.begin(), s.end(), src.getLine(0) + i * 4);
    }
    const CRect row(0, 0, count, 1);
    // No source pixel equals this key: the colour-key routines compose every pixel here.
    const uint32_t key = 0x1000000;
    r.run(dst, src, CBlitRegion(row, row), key, opacity);
    for (int i = 0; i < count; ++i) {
        Pixel d, s;
        pairPixels(i, d, s);
        const Pixel expected = referencePixel(r, d, s, key, opacity);
        const Pixel got = pixelAt(dst, i, 0);
        if (got != expected) {
            ADD_FAILURE() << r.name << " d=" << int(d[0]) << " dl=" << int(dstAlpha) << " s=" << int(s[0])
                          << " sa=" << int(srcAlpha) << " o=" << opacity << ": got " << int(got[0]) << ","
                          << int(got[1]) << "," << int(got[2]) << "," << int(got[3]) << " expected "
                          << int(expected[0]) << "," << int(expected[1]) << "," << int(expected[2]) << ","
                          << int(expected[3]);
            return;
        }
    }
}

TEST(BlendTest, RgbDestinationsMatchReference) {
    const int count = (65536 + 2) / 3;
    CSurface dst, src;
    ASSERT_FALSE(dst.create(count, 1, PB::PIXEL_BITS_24, 0));
    ASSERT_FALSE(src.create(count, 1, PB::PIXEL_BITS_32, 0));
    const uint8_t sampledAlphas[] = {0, 1, 2, 64, 127, 128, 129, 200, 254, 255};
    const int sampledOpacities[] = {0, 1, 128, 254};
    const blend_detail::SimdLevel best = blend_detail::supportedSimdLevel();
    for (const Routine& r : allRoutines()) {
        if (r.dst != Dst::Rgb || (r.mode == Mode::Normal && !r.argbSource && !r.opacity)) continue;
        SCOPED_TRACE(r.name);
        // The normal routines have vector kernels: check every level.
        const int levels = r.mode == Mode::Normal ? int(best) + 1 : 1;
        for (int level = 0; level < levels; ++level) {
            blend_detail::setSimdLevel(levels > 1 ? blend_detail::SimdLevel(level) : best);
            if (r.argbSource && !r.opacity) {
                // Every (d, s, source alpha).
                for (int sa = 0; sa < 256; ++sa) checkAllColourPairs(r, 0x5A, uint8_t(sa), 0, dst, src);
            } else if (r.argbSource) {
                for (uint8_t sa : sampledAlphas) {
                    for (int o : sampledOpacities) checkAllColourPairs(r, 0x5A, sa, o, dst, src);
                }
            } else {
                // Sources without alpha ignore it: a zero alpha byte catches a wrong skip. Every (d,
                // s, opacity) for the opacity forms.
                for (int o = 0; o < (r.opacity ? 256 : 1); ++o) checkAllColourPairs(r, 0x5A, 0, o, dst, src);
            }
        }
    }
    blend_detail::setSimdLevel(best);
}

// The complete check over every alpha pair is the exhaustive suite; this one covers each routine
// on the alpha values where the shifts and the division turn.
TEST(BlendTest, ArgbDestinationsMatchReferenceOnEdgeAlphas) {
    const int count = (65536 + 2) / 3;
    CSurface dst, src;
    ASSERT_FALSE(dst.create(count, 1, PB::PIXEL_BITS_32, 0));
    ASSERT_FALSE(src.create(count, 1, PB::PIXEL_BITS_32, 0));
    const uint8_t edges[] = {0, 1, 2, 127, 128, 254, 255};
    const int opacities[] = {0, 128, 254};
    for (const Routine& r : allRoutines()) {
        if (r.dst != Dst::Argb) continue;
        SCOPED_TRACE(r.name);
        for (uint8_t dl : edges) {
            for (uint8_t sa : edges) {
                if (!r.opacity) {
                    checkAllColourPairs(r, dl, sa, 0, dst, src);
                    continue;
                }
                for (int o : opacities) checkAllColourPairs(r, dl, sa, o, dst, src);
            }
        }
    }
}

// Two rows of width pixels through a routine at every kernel level, the rows starting one pixel
// (source) and two pixels (destination) into their surfaces so that vector loads are unaligned;
// fails at the first level whose surface differs from the scalar one.
void expectEveryLevelAlike(const Routine& r, const std::vector<Pixel>& d, const std::vector<Pixel>& s,
                           int width, int opacity) {
    using blend_detail::SimdLevel;
    const SimdLevel best = blend_detail::supportedSimdLevel();
    const CBlitRegion region(CRect(-1, 0, width + 1, 2), CRect(-2, 0, width + 2, 2), nullptr, nullptr);
    std::vector<std::vector<Pixel>> results;
    for (int level = 0; level <= int(best); ++level) {
        blend_detail::setSimdLevel(SimdLevel(level));
        std::vector<Pixel> dv(size_t(width + 2) * 2, Pixel{1, 2, 3, 4});
        std::vector<Pixel> sv(size_t(width + 1) * 2, Pixel{0, 0, 0, 0});
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < width; ++x) {
                dv[size_t(y) * (width + 2) + x + 2] = d[size_t(y) * width + x];
                sv[size_t(y) * (width + 1) + x + 1] = s[size_t(y) * width + x];
            }
        }
        auto dst = makeSurface(dstKind(r), width + 2, 2, dv);
        auto src = makeSurface(PB::PIXEL_BITS_32, width + 1, 2, sv);
        r.run(*dst, *src, region, 0x102030, opacity);
        std::vector<Pixel> out;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < width + 2; ++x) out.push_back(pixelAt(*dst, x, y));
        }
        results.push_back(out);
    }
    blend_detail::setSimdLevel(best);
    for (size_t level = 1; level < results.size(); ++level) {
        ASSERT_EQ(results[level], results[0])
            << r.name << " width " << width << " opacity " << opacity << " level " << level;
    }
}

TEST(BlendTest, VectorKernelsMatchScalarOnEveryRowLength) {
    if (blend_detail::supportedSimdLevel() == blend_detail::SimdLevel::Scalar)
        GTEST_SKIP() << "no vector kernel on this CPU";
    std::mt19937 rng(7);
    // Up to three 32-pixel blocks plus every tail length.
    for (int width = 1; width <= 100; ++width) {
        std::vector<Pixel> d(size_t(width) * 2), s(size_t(width) * 2);
        for (auto* image : {&d, &s}) {
            for (auto& p : *image) {
                // Mostly random, with runs of opaque and transparent pixels for the shortcuts.
                const uint32_t v = rng();
                p = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
                if ((v & 0x300) == 0) p[3] = 255;
                if ((v & 0x300) == 0x100) p[3] = 0;
                if ((v & 0x3000) == 0) p = {0x30, 0x20, 0x10, p[3]};  // the key colour
            }
        }
        // Whole rows of opaque or transparent sources, and of opaque destinations, for the shortcuts
        // that look at whole blocks.
        if (width % 3 == 0) {
            for (auto& p : s) p[3] = 255;
        }
        if (width % 5 == 1 || width % 5 == 2) {
            for (auto& p : d) p[3] = 255;
        }
        if (width % 5 == 2) {
            for (auto& p : s) p[3] = 0;
        }
        for (const Routine& r : allRoutines()) {
            for (int opacity : {0, 128, 254}) {
                expectEveryLevelAlike(r, d, s, width, opacity);
                if (HasFatalFailure() || !r.opacity) break;
            }
            if (HasFatalFailure()) return;
        }
    }
}

// Rows of eight-pixel runs, each with opaque, transparent or mixed source alphas over an opaque or
// a mixed destination, so that blocks the shortcuts take sit between blocks that need the full
// composition, blocks mix the two, and the tail follows either.
TEST(BlendTest, VectorKernelsMatchScalarOnRunsOfUniformAlpha) {
    if (blend_detail::supportedSimdLevel() == blend_detail::SimdLevel::Scalar)
        GTEST_SKIP() << "no vector kernel on this CPU";
    std::mt19937 rng(11);
    // Alphas where the arithmetic turns, for the mixed runs.
    const uint8_t edges[] = {0, 1, 2, 127, 128, 254, 255};
    for (int width : {16, 40, 47, 64, 100, 161, 269}) {
        for (int pattern = 0; pattern < 12; ++pattern) {
            std::vector<Pixel> d(size_t(width) * 2), s(size_t(width) * 2);
            for (int start = 0; start < width * 2; start += 8) {
                const uint32_t kinds = rng();
                for (int i = start; i < std::min(start + 8, width * 2); ++i) {
                    const uint32_t v = rng(), w = rng();
                    s[i] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 0};
                    d[i] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), 0};
                    // Source runs: opaque, transparent or mixed, a third each; destination runs:
                    // opaque two times in three.
                    switch (kinds % 3) {
                        case 0:
                            s[i][3] = 255;
                            break;
                        case 1:
                            s[i][3] = 0;
                            break;
                        default:
                            s[i][3] = (v >> 24) < 128 ? edges[(v >> 24) % 7] : uint8_t(v >> 24);
                    }
                    d[i][3] = (kinds >> 8) % 3  ? 255
                              : (w >> 24) < 128 ? edges[(w >> 24) % 7]
                                                : uint8_t(w >> 24);
                }
            }
            for (const Routine& r : allRoutines()) {
                if (r.dst != Dst::Argb) continue;
                for (int opacity : {128, 255}) {
                    expectEveryLevelAlike(r, d, s, width, opacity);
                    if (HasFatalFailure() || !r.opacity) break;
                }
                if (HasFatalFailure()) return;
            }
        }
    }
}

}  // namespace
}  // namespace velorin::test
