#pragma once
// Inside the blend family: its row kernels at each vector level, and the switch between the
// levels. Every vector kernel gives the same bytes as its scalar kernel; tests run both on the same
// pixels through setSimdLevel or by calling each level's kernel directly.
#include <cstdint>

namespace velorin::blend_detail {

enum class SimdLevel { Scalar = 0, Avx2 = 1, Avx512 = 2 };

// The best level this processor runs.
SimdLevel supportedSimdLevel();
SimdLevel simdLevel();
// Chooses the kernels; a level above supportedSimdLevel() selects that one instead.
void setSimdLevel(SimdLevel level);

// The layer modes, in the order of the blend family's routines.
enum class BlendMode { Normal, Add, Multiply, Screen, ColorKey };

// The three arithmetic shapes of the family's rows.
enum class RowShape {
    // Onto a colour-only destination, whose fourth byte is left alone.
    ToRgb,
    // A source without alpha at opacity 255 onto a straight-alpha destination: alpha becomes 255.
    OpaqueToArgb,
    // Straight-alpha composition onto a straight-alpha destination: each colour numerator is
    // divided by the new alpha.
    ComposeArgb,
};

// One row kernel: its shape, its mode, whether it takes an opacity, and whether it reads the source
// alpha. OpaqueToArgb kernels take neither; the colour-key kernels never read the source alpha.
struct RowKind {
    RowShape shape;
    BlendMode mode;
    bool opacity;
    bool sourceAlpha;
};

// Where a ComposeArgb row's effective source alpha comes from: the opacity, the source alpha, or
// (o x sigma) >> 8.
enum class Alpha { Opacity, Sigma, SigmaOpacity };
constexpr Alpha alphaOf(bool opacity, bool sourceAlpha) {
    return !sourceAlpha ? Alpha::Opacity : opacity ? Alpha::SigmaOpacity : Alpha::Sigma;
}

// Blends count pixels of src onto dst. opacity is 0 to 255 and read by the kinds that take one;
// key (0xRRGGBB) is read by the colour-key kinds.
using RowKernel = void (*)(uint8_t* dst, const uint8_t* src, int count, int opacity, uint32_t key);

// The kernel of each level; null for a kind the family has no such row for (the straight copy,
// colour key with source alpha) and, at the vector levels, where no vector version exists.
RowKernel scalarRowKernel(RowKind kind);
RowKernel avx2RowKernel(RowKind kind);
// Needs AVX-512 F and BW.
RowKernel avx512RowKernel(RowKind kind);
// The best kernel of the current level and below.
RowKernel rowKernel(RowKind kind);

// Calls Maker::get<Shape, Mode, kOpacity, kSourceAlpha>() for the kind, or returns null for a kind
// outside the family. Every level builds its table of kernels with it.
template <class Maker>
RowKernel selectRowKernel(RowKind kind) {
    auto byMode = [&]<RowShape S, bool O, bool A>() -> RowKernel {
        switch (kind.mode) {
            case BlendMode::Normal:
                return Maker::template get<S, BlendMode::Normal, O, A>();
            case BlendMode::Add:
                return Maker::template get<S, BlendMode::Add, O, A>();
            case BlendMode::Multiply:
                return Maker::template get<S, BlendMode::Multiply, O, A>();
            case BlendMode::Screen:
                return Maker::template get<S, BlendMode::Screen, O, A>();
            case BlendMode::ColorKey:
                if constexpr (A) {
                    return nullptr;
                } else {
                    return Maker::template get<S, BlendMode::ColorKey, O, A>();
                }
        }
        return nullptr;
    };
    auto byFlags = [&]<RowShape S>() -> RowKernel {
        if (kind.opacity) {
            return kind.sourceAlpha ? byMode.template operator()<S, true, true>()
                                    : byMode.template operator()<S, true, false>();
        }
        return kind.sourceAlpha ? byMode.template operator()<S, false, true>()
                                : byMode.template operator()<S, false, false>();
    };
    switch (kind.shape) {
        case RowShape::ToRgb:
            // The straight copy is no blend.
            if (kind.mode == BlendMode::Normal && !kind.opacity && !kind.sourceAlpha) return nullptr;
            return byFlags.template operator()<RowShape::ToRgb>();
        case RowShape::OpaqueToArgb:
            if (kind.opacity || kind.sourceAlpha) return nullptr;
            return byMode.template operator()<RowShape::OpaqueToArgb, false, false>();
        case RowShape::ComposeArgb:
            if (!kind.opacity && !kind.sourceAlpha) return nullptr;
            return byFlags.template operator()<RowShape::ComposeArgb>();
    }
    return nullptr;
}

// Dividing a colour numerator N by the float F(A) = A / 255 and truncating equals
// (N x magic[A]) >> kQuotientShift for every N whose quotient is at most 255 (the only quotients
// that occur). Entry 0 is 0. Null when some entry could not be proven at start-up, in which case
// the scalar kernels divide as written and the vector kernels are never chosen.
constexpr int kQuotientShift = 20;
const uint32_t* quotientMagic();

// The same quotients from a 16-bit multiplier: trunc(N / F(A)) equals
// ((N << shortQuotientShift(A)) x shortQuotientMagic()[A]) >> 16 for every N whose quotient is at
// most 255 (N is then at most A, so N << shift fits 16 bits). The shift, 8 - floor(log2 A), keeps
// each multiplier near 2^16, where 16 bits are precise enough. Null when some entry could not be
// proven at start-up; the kernels that use it are then not chosen.
constexpr int shortQuotientShift(int a) {
    int shift = 8;
    for (int x = a; x > 1; x >>= 1) --shift;
    return shift;
}
const uint16_t* shortQuotientMagic();

}  // namespace velorin::blend_detail
