// Every destination colour and alpha against every source colour and alpha (2^32 combinations) for
// the compositing routines onto straight-alpha destinations, checked against a reference computed
// per (destination alpha, effective source alpha) pair. The routine, its opacity form and the
// compositing kernels of every mode at every vector level run on the same pixels and share that
// pair's reference, so each is shown byte-identical to it and to each other. The vector rows of the
// other shapes are held to the scalar rows over every byte value they read.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "graphics/blend_reference.h"
#include "graphics/software/blend.h"
#include "graphics/software/blend_kernels.h"

namespace velorin::test {
namespace {

// Three (d, s) colour pairs per pixel: pair k = 3 x pixel + channel, d = k >> 8, s = k & 255.
constexpr int kPixels = (65536 + 2) / 3;

int sat(int x) { return x < 256 ? x : 255; }
int pairAt(int pixel, int channel) { return std::min(pixel * 3 + channel, 65535); }

// The numerator of one colour byte, as the formulas of each mode write it.
template <Mode M>
inline int numerator(int d, int s, int dl, int a) {
    const int dp = (d * dl) >> 8;
    const int sp = (a * s) >> 8;
    if constexpr (M == Mode::Normal || M == Mode::ColorKey) {
        return ((dp * (255 - a)) >> 8) + sp;
    } else if constexpr (M == Mode::Add) {
        return ((a * ((sat(d + s) * dl) >> 8)) >> 8) + (((255 - a) * dp) >> 8) + ((sp * (255 - dl)) >> 8);
    } else if constexpr (M == Mode::Multiply) {
        return ((dp * sp) >> 8) + ((dp * (255 - a)) >> 8) + ((sp * (255 - dl)) >> 8);
    } else {
        return dp + ((sp * (255 - dp)) >> 8);
    }
}

// Every numerator for destination alpha dl and effective source alpha a, indexed by d << 8 | s;
// returns the largest.
template <Mode M>
int numerators(int dl, int a, std::vector<uint16_t>& out) {
    int largest = 0;
    for (int d = 0; d < 256; ++d) {
        for (int s = 0; s < 256; ++s) {
            const int n = numerator<M>(d, s, dl, a);
            out[size_t(d) << 8 | size_t(s)] = uint16_t(n);
            largest = std::max(largest, n);
        }
    }
    return largest;
}

// The row the routines must leave for destination alpha dl and effective source alpha a: colour
// bytes from the formulas, the division done in double precision as written. Returns false (after
// reporting) if a quotient would not fit a byte.
bool expectedRow(Mode mode, int dl, int a, const std::vector<uint8_t>& before, std::vector<uint16_t>& scratch,
                 std::vector<uint8_t>& row) {
    const int newAlpha = ((dl * (255 - a)) >> 8) + a;
    if (newAlpha == 0) {
        row = before;
        return true;
    }
    int largest = 0;
    switch (mode) {
        case Mode::Normal:
        case Mode::ColorKey:
            largest = numerators<Mode::Normal>(dl, a, scratch);
            break;
        case Mode::Add:
            largest = numerators<Mode::Add>(dl, a, scratch);
            break;
        case Mode::Multiply:
            largest = numerators<Mode::Multiply>(dl, a, scratch);
            break;
        case Mode::Screen:
            largest = numerators<Mode::Screen>(dl, a, scratch);
            break;
    }
    const float f = float(double(newAlpha) / 255.0);
    uint8_t quotient[1024];
    for (int n = 0; n <= largest; ++n) {
        const double q = std::trunc(double(n) / double(f));
        // The quotient never leaves a byte; a numerator that could make it do is a fault in the
        // formulas themselves.
        if (q > 255 || n >= 1024) {
            ADD_FAILURE() << "quotient " << q << " for numerator " << n << ", dl=" << dl << " a=" << a;
            return false;
        }
        quotient[n] = uint8_t(q);
    }
    for (int k = 0; k < 65536; k += 3) {
        uint8_t* p = &row[size_t(k / 3) * 4];
        p[0] = quotient[scratch[k]];
        p[1] = quotient[scratch[std::min(k + 1, 65535)]];
        p[2] = quotient[scratch[std::min(k + 2, 65535)]];
        p[3] = uint8_t(newAlpha);
    }
    return true;
}

// One way of composing a row with a given effective alpha.
struct Variant {
    std::string name;
    // The source alpha bytes that give effective alpha a (none: the variant does not reach a).
    std::function<std::vector<int>(int a)> sourceAlphas;
    // Composes src over dst, both one row of kPixels, with effective alpha a.
    std::function<void(CSurface& dst, CSurface& src, int a)> run;
};

const CBlitRegion& wholeRow() {
    static const CRect row(0, 0, kPixels, 1);
    static const CBlitRegion region(row, row);
    return region;
}

// A routine whose effective alpha is the source alpha byte.
Variant sigmaRoutine(const char* name) {
    const Routine& r = routine(name);
    return {name, [](int a) { return std::vector<int>{a}; },
            [&r](CSurface& d, CSurface& s, int) { r.run(d, s, wholeRow(), 0x1000000, 0); }};
}

// Every source alpha byte sigma with (opacity x sigma) >> 8 = a.
std::vector<int> sigmasFor(int opacity, int a) {
    std::vector<int> out;
    for (int sg = 0; sg < 256; ++sg) {
        if (((opacity * sg) >> 8) == a) out.push_back(sg);
    }
    return out;
}

Variant sigmaOpacityRoutine(const char* name, int opacity) {
    const Routine& r = routine(name);
    return {std::string(name) + " opacity " + std::to_string(opacity),
            [opacity](int a) { return sigmasFor(opacity, a); },
            [&r, opacity](CSurface& d, CSurface& s, int) { r.run(d, s, wholeRow(), 0x1000000, opacity); }};
}

blend_detail::RowKernel kernelAt(blend_detail::SimdLevel level, blend_detail::RowKind kind) {
    switch (level) {
        case blend_detail::SimdLevel::Avx512:
            return blend_detail::avx512RowKernel(kind);
        case blend_detail::SimdLevel::Avx2:
            return blend_detail::avx2RowKernel(kind);
        case blend_detail::SimdLevel::Scalar:
            break;
    }
    return blend_detail::scalarRowKernel(kind);
}

blend_detail::BlendMode kernelMode(Mode mode) {
    using blend_detail::BlendMode;
    switch (mode) {
        case Mode::Normal:
            return BlendMode::Normal;
        case Mode::Add:
            return BlendMode::Add;
        case Mode::Multiply:
            return BlendMode::Multiply;
        case Mode::Screen:
            return BlendMode::Screen;
        case Mode::ColorKey:
            break;
    }
    return BlendMode::ColorKey;
}

// The compositing row kernels of one level called directly, so that the scalar and vector kernels
// run side by side whatever level the routines dispatch to: the source alpha alone, the source
// alpha at opacity 128, and (for a source without alpha) the opacity alone, which reaches every
// effective alpha. No source colour equals the key.
std::vector<Variant> levelKernels(Mode mode, blend_detail::SimdLevel level) {
    using blend_detail::RowShape;
    const std::string prefix = "level " + std::to_string(int(level)) + " kernel";
    const blend_detail::BlendMode m = kernelMode(mode);
    auto run = [](blend_detail::RowKernel kernel, int opacity) {
        return [kernel, opacity](CSurface& d, CSurface& s, int a) {
            kernel(d.getLine(0), s.getLine(0), kPixels, opacity < 0 ? a : opacity, 0x1000000);
        };
    };
    std::vector<Variant> out;
    const auto opacityKernel = kernelAt(level, {RowShape::ComposeArgb, m, true, false});
    // Any alpha byte: the kernel must not read it.
    out.push_back({prefix + " opacity", [](int) { return std::vector<int>{37}; }, run(opacityKernel, -1)});
    if (mode == Mode::ColorKey) return out;
    out.push_back({prefix + " alpha", [](int a) { return std::vector<int>{a}; },
                   run(kernelAt(level, {RowShape::ComposeArgb, m, false, true}), 0)});
    out.push_back({prefix + " alpha opacity 128", [](int a) { return sigmasFor(128, a); },
                   run(kernelAt(level, {RowShape::ComposeArgb, m, true, true}), 128)});
    return out;
}

std::vector<Variant> everyLevel(Mode mode, std::vector<Variant> variants) {
    for (int level = 0; level <= int(blend_detail::supportedSimdLevel()); ++level) {
        for (Variant& v : levelKernels(mode, blend_detail::SimdLevel(level)))
            variants.push_back(std::move(v));
    }
    return variants;
}

// Runs every variant on every (destination alpha, effective alpha) pair; returns the first mismatch
// or "".
std::string runExhaustive(Mode mode, const std::vector<Variant>& variants) {
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex failureLock;
    std::string failure;
    auto fail = [&](const std::string& text) {
        std::lock_guard<std::mutex> g(failureLock);
        if (failure.empty()) failure = text;
        failed = true;
    };
    auto worker = [&] {
        CSurface dst, src;
        if (dst.create(kPixels, 1, ISurface::PIXEL_BITS_32, 0) ||
            src.create(kPixels, 1, ISurface::PIXEL_BITS_32, 0)) {
            fail("no memory");
            return;
        }
        std::vector<uint8_t> before(size_t(kPixels) * 4), expected(size_t(kPixels) * 4);
        std::vector<uint16_t> scratch(65536);
        for (int i = 0; i < kPixels; ++i) {
            for (int c = 0; c < 3; ++c) {
                const int k = pairAt(i, c);
                before[size_t(i) * 4 + c] = uint8_t(k >> 8);
                src.getLine(0)[size_t(i) * 4 + c] = uint8_t(k);
            }
        }
        for (int pair = next++; pair < 65536 && !failed; pair = next++) {
            const int dl = pair >> 8;
            const int a = pair & 255;
            for (int i = 0; i < kPixels; ++i) before[size_t(i) * 4 + 3] = uint8_t(dl);
            if (!expectedRow(mode, dl, a, before, scratch, expected)) {
                fail("quotient outside a byte");
                return;
            }
            for (const Variant& v : variants) {
                for (int sg : v.sourceAlphas(a)) {
                    uint8_t* s = src.getLine(0);
                    for (int i = 0; i < kPixels; ++i) s[size_t(i) * 4 + 3] = uint8_t(sg);
                    std::memcpy(dst.getLine(0), before.data(), before.size());
                    v.run(dst, src, a);
                    const uint8_t* got = dst.getLine(0);
                    if (std::memcmp(got, expected.data(), expected.size()) == 0) continue;
                    for (size_t b = 0; b < expected.size(); ++b) {
                        if (got[b] == expected[b]) continue;
                        const int k = pairAt(int(b / 4), std::min(int(b % 4), 2));
                        std::ostringstream os;
                        os << v.name << ": d=" << (k >> 8) << " dl=" << dl << " s=" << (k & 255)
                           << " sa=" << sg << " alpha=" << a << " byte " << b % 4 << " got " << int(got[b])
                           << " want " << int(expected[b]);
                        fail(os.str());
                        return;
                    }
                }
            }
        }
    };
    std::vector<std::thread> threads;
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) threads.emplace_back(worker);
    for (auto& t : threads) t.join();
    return failure;
}

// A row kernel onto a colour-only destination, or an opaque form onto a straight-alpha one, and the
// alpha and opacity bytes it reads.
struct SweptKind {
    blend_detail::RowKind kind;
    bool readsSourceAlpha, readsOpacity, readsDestinationAlpha;
};

std::vector<SweptKind> sweptKinds() {
    using blend_detail::BlendMode;
    using blend_detail::RowShape;
    std::vector<SweptKind> out;
    for (BlendMode m :
         {BlendMode::Normal, BlendMode::Add, BlendMode::Multiply, BlendMode::Screen, BlendMode::ColorKey}) {
        for (bool opacity : {false, true}) {
            for (bool alpha : {false, true}) {
                const blend_detail::RowKind kind = {RowShape::ToRgb, m, opacity, alpha};
                if (blend_detail::scalarRowKernel(kind)) out.push_back({kind, alpha, opacity, false});
            }
        }
        out.push_back({{RowShape::OpaqueToArgb, m, false, false}, false, false, true});
    }
    return out;
}

// Every vector row onto colour-only destinations, and every opaque form onto straight-alpha ones,
// against the scalar row of its kind (which the unit tests hold to the reference): every (d, s)
// colour pair under every source alpha and opacity, or every destination alpha, the kind reads.
// Two of every 256 source pixels carry the key colour.
TEST(BlendExhaustiveTest, VectorRowsMatchScalarRowsOntoRgbAndInOpaqueForms) {
    const int best = int(blend_detail::supportedSimdLevel());
    if (best == 0) GTEST_SKIP() << "no vector kernel on this CPU";
    const std::vector<SweptKind> kinds = sweptKinds();
    constexpr uint32_t kKey = 0x405060;
    std::atomic<size_t> next{0};
    std::mutex failureLock;
    std::string failure;
    auto worker = [&] {
        std::vector<uint8_t> dstBase(size_t(kPixels) * 4), src(size_t(kPixels) * 4), expected, got;
        for (int i = 0; i < kPixels; ++i) {
            for (int c = 0; c < 3; ++c) {
                const int k = pairAt(i, c);
                dstBase[size_t(i) * 4 + c] = uint8_t(k >> 8);
                src[size_t(i) * 4 + c] = uint8_t(k);
            }
            if (i % 128 == 5) std::memcpy(&src[size_t(i) * 4], &kKey, 3);
        }
        for (size_t job = next++; job < kinds.size() * 65536; job = next++) {
            const SweptKind& k = kinds[job / 65536];
            const int first = int(job % 65536) >> 8, second = int(job % 65536) & 255;
            // The first byte sweeps the source or destination alpha, the second the opacity.
            if ((!k.readsSourceAlpha && !k.readsDestinationAlpha && first) || (!k.readsOpacity && second))
                continue;
            {
                std::lock_guard<std::mutex> g(failureLock);
                if (!failure.empty()) return;
            }
            for (int i = 0; i < kPixels; ++i) {
                src[size_t(i) * 4 + 3] = uint8_t(k.readsSourceAlpha ? first : 0x5A);
                dstBase[size_t(i) * 4 + 3] = uint8_t(k.readsDestinationAlpha ? first : 0xA5);
            }
            expected = dstBase;
            blend_detail::scalarRowKernel(k.kind)(expected.data(), src.data(), kPixels, second, kKey);
            for (int level = 1; level <= best; ++level) {
                got = dstBase;
                kernelAt(blend_detail::SimdLevel(level), k.kind)(got.data(), src.data(), kPixels, second,
                                                                 kKey);
                if (got == expected) continue;
                size_t b = 0;
                while (got[b] == expected[b]) ++b;
                std::ostringstream os;
                os << "shape " << int(k.kind.shape) << " mode " << int(k.kind.mode) << " opacity form "
                   << k.kind.opacity << " alpha form " << k.kind.sourceAlpha << " level " << level
                   << ": byte " << b << " got " << int(got[b]) << " want " << int(expected[b]) << " (alpha "
                   << first << ", opacity " << second << ")";
                std::lock_guard<std::mutex> g(failureLock);
                if (failure.empty()) failure = os.str();
                return;
            }
        }
    };
    std::vector<std::thread> threads;
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) threads.emplace_back(worker);
    for (auto& t : threads) t.join();
    EXPECT_EQ(failure, "");
}

TEST(BlendExhaustiveTest, Normal) {
    const auto variants = everyLevel(
        Mode::Normal,
        {sigmaRoutine("blendNormalArgbToArgb"), sigmaOpacityRoutine("blendNormalArgbToArgbOpacity", 128)});
    EXPECT_EQ(runExhaustive(Mode::Normal, variants), "");
}

TEST(BlendExhaustiveTest, Add) {
    EXPECT_EQ(runExhaustive(Mode::Add, everyLevel(Mode::Add, {sigmaRoutine("blendAddArgbToArgb")})), "");
}

TEST(BlendExhaustiveTest, Multiply) {
    EXPECT_EQ(
        runExhaustive(Mode::Multiply, everyLevel(Mode::Multiply, {sigmaRoutine("blendMultiplyArgbToArgb")})),
        "");
}

TEST(BlendExhaustiveTest, Screen) {
    EXPECT_EQ(runExhaustive(Mode::Screen, everyLevel(Mode::Screen, {sigmaRoutine("blendScreenArgbToArgb")})),
              "");
}

TEST(BlendExhaustiveTest, ColorKey) {
    EXPECT_EQ(runExhaustive(Mode::ColorKey, everyLevel(Mode::ColorKey, {})), "");
}

}  // namespace
}  // namespace velorin::test
