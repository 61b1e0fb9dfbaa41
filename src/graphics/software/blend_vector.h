#pragma once
// The vector row kernels of the blend family, written once over a vector width: blend_avx2.cpp
// instantiates them with 256-bit vectors, blend_avx512.cpp with 512-bit ones, each file compiled
// for its instruction set. Nothing here is shared between the two: everything is a template over
// the width or sits in this header's unnamed namespace, so neither file's machine code can be
// picked for the other.
//
// They compute exactly what the scalar rows in blend.cpp compute. Every product of two bytes fits
// an unsigned 16-bit lane, and the one division (a colour numerator by the new alpha as a float)
// is a multiplication by a per-alpha magic number proven equal to it (quotientMagic, or
// shortQuotientMagic where a width's Divider uses that).
//
// A width W provides the vector type V, kBytes, the lane operations used below, and the division:
// W::Divider gives per lane the two vectors of a W::Quotient for the new alpha, and
// W::divide(n, quotient) divides by it. Every shuffle, unpack and pack works within 128-bit lanes,
// which is what makes one source serve both widths.
// Masks are vectors whose lanes are all ones or all zeros.
#include <immintrin.h>

#include "graphics/software/blend_kernels.h"

namespace velorin::blend_detail {
namespace {

template <class W>
using Vec = typename W::V;

template <class W>
Vec<W> shr8(Vec<W> x) {
    return W::template srli16<8>(x);
}
template <class W>
Vec<W> mulShr8(Vec<W> x, Vec<W> y) {
    return shr8<W>(W::mullo16(x, y));
}

// The loop every row shares: blocks of kVectors vectors of pixels, block(out, in) for each, and the
// scalar row of the same kind for the pixels that do not fill a block.
template <class W, int kVectors, class Block>
void eachBlock(uint8_t* dst, const uint8_t* src, int count, RowKind kind, int opacity, uint32_t key,
               Block block) {
    constexpr int kStep = kVectors * W::kBytes / 4;
    int i = 0;
    for (; i + kStep <= count; i += kStep) block(dst + i * 4, src + i * 4);
    scalarRowKernel(kind)(dst + i * 4, src + i * 4, count - i, opacity, key);
}

// Byte masks of whole pixels.
template <class W>
struct PixelMasks {
    Vec<W> fourthBytes = W::set1_32(int(0xFF000000u));
    Vec<W> colourBytes = W::set1_32(0x00FFFFFF);
    Vec<W> key;
    explicit PixelMasks(uint32_t keyColour) : key(W::set1_32(int(keyColour))) {}
    // Pixels whose low 24 bits equal the key.
    Vec<W> keyPixels(Vec<W> s) const { return W::cmpeq32(W::and_(s, colourBytes), key); }
};

// ---- Interleaved form: after widening, each 16-bit lane holds one byte of one pixel. ----

// The fourth byte of each pixel of a widened half, repeated over that pixel's four lanes.
template <class W>
struct FourthByte {
    Vec<W> low = W::pattern(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    Vec<W> high = W::pattern(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
};

// Applies op(d16, s16, fourth16) to the low and the high widened halves of d and s (fourth16 is
// the fourth byte of the pixel in `fourthOf`) and packs the results back to bytes, saturating.
template <class W, class Op>
Vec<W> widened(Vec<W> d, Vec<W> s, Vec<W> fourthOf, const FourthByte<W>& fourth, Op op) {
    const Vec<W> zero = W::zero();
    const Vec<W> low = op(W::unpacklo8(d, zero), W::unpacklo8(s, zero), W::shuffle8(fourthOf, fourth.low));
    const Vec<W> high = op(W::unpackhi8(d, zero), W::unpackhi8(s, zero), W::shuffle8(fourthOf, fourth.high));
    return W::packus16(low, high);
}

// One colour byte onto an Rgb destination, as rowToRgb computes it. The normal forms avoid the
// negative s - d: with u = (o s + (256 - o) d) >> 8, which is d + ((o (s - d)) >> 8), the result
// is (sigma u + (256 - sigma) d) >> 8; every term fits an unsigned lane.
template <class W, BlendMode M, bool kOpacity, bool kAlpha>
Vec<W> toRgbLanes(Vec<W> d, Vec<W> s, Vec<W> sigma, Vec<W> o, Vec<W> restOfO) {
    const Vec<W> v255 = W::set1_16(255);
    if constexpr (M == BlendMode::Normal || M == BlendMode::ColorKey) {
        const Vec<W> u = kOpacity ? shr8<W>(W::add16(W::mullo16(s, o), W::mullo16(d, restOfO))) : s;
        if constexpr (!kAlpha) return u;
        const Vec<W> restOfSigma = W::sub16(W::set1_16(256), sigma);
        return shr8<W>(W::add16(W::mullo16(u, sigma), W::mullo16(d, restOfSigma)));
    } else {
        Vec<W> t = M == BlendMode::Multiply ? W::sub16(v255, s) : s;
        if constexpr (kOpacity) t = mulShr8<W>(t, o);
        if constexpr (kAlpha) t = mulShr8<W>(t, sigma);
        if constexpr (M == BlendMode::Add) {
            return W::add16(d, t);  // the pack saturates
        } else if constexpr (M == BlendMode::Multiply) {
            return mulShr8<W>(d, W::sub16(v255, t));
        } else {
            return W::sub16(W::add16(d, t), mulShr8<W>(t, d));  // at most 256: the pack saturates
        }
    }
}

// Modes with a byte-wise closed form for a block of fully opaque source pixels without an opacity:
// (255 x k) >> 8 is k - 1 for k > 0, so normal gives s, less one where s is above d, and add gives
// d + s - 1, saturated.
template <BlendMode M>
constexpr bool kOpaqueSourceBytes = M == BlendMode::Normal || M == BlendMode::Add;

template <class W, BlendMode M>
Vec<W> opaqueSourceBytes(Vec<W> d, Vec<W> s) {
    const Vec<W> ones = W::set1_8(1);
    if constexpr (M == BlendMode::Normal) {
        const Vec<W> notAbove = W::cmpeq8(W::maxu8(s, d), d);
        return W::sub8(s, W::andnot_(notAbove, ones));
    } else {
        return W::addsu8(d, W::subsu8(s, ones));
    }
}

template <class W, BlendMode M, bool kOpacity, bool kAlpha>
void toRgbRow(uint8_t* dst, const uint8_t* src, int count, int opacity, uint32_t key) {
    const FourthByte<W> fourth;
    const PixelMasks<W> masks(key);
    const Vec<W> o = W::set1_16(opacity);
    const Vec<W> restOfO = W::set1_16(256 - opacity);
    const RowKind kind = {RowShape::ToRgb, M, kOpacity, kAlpha};
    eachBlock<W, 1>(dst, src, count, kind, opacity, key, [&](uint8_t* out, const uint8_t* in) {
        const Vec<W> s = W::load(in);
        // A run of transparent source pixels changes nothing.
        if constexpr (kAlpha) {
            if (W::noneSet(s, masks.fourthBytes)) return;
        }
        const Vec<W> d = W::load(out);
        // The destination's fourth byte stays as it was.
        Vec<W> keep = masks.fourthBytes;
        if constexpr (kAlpha && !kOpacity && kOpaqueSourceBytes<M>) {
            if (W::allSet(s, masks.fourthBytes)) {
                W::store(out, W::select(keep, d, opaqueSourceBytes<W, M>(d, s)));
                return;
            }
        }
        const Vec<W> result = widened<W>(d, s, s, fourth, [&](Vec<W> d16, Vec<W> s16, Vec<W> sigma) {
            return toRgbLanes<W, M, kOpacity, kAlpha>(d16, s16, sigma, o, restOfO);
        });
        if constexpr (M == BlendMode::ColorKey) keep = W::or_(keep, masks.keyPixels(s));
        // Multiply is the one mode that a source alpha of 0 would still change: skip those pixels.
        if constexpr (kAlpha && M == BlendMode::Multiply)
            keep = W::or_(keep, W::cmpeq32(W::and_(s, masks.fourthBytes), W::zero()));
        W::store(out, W::select(keep, d, result));
    });
}

// One colour byte of a source without alpha onto an Argb destination at opacity 255, as
// rowOpaqueToArgb computes it (the normal and colour-key forms are copies).
template <class W, BlendMode M>
Vec<W> opaqueToArgbLanes(Vec<W> d, Vec<W> s, Vec<W> delta) {
    const Vec<W> v255 = W::set1_16(255);
    const Vec<W> restOfDelta = W::sub16(v255, delta);
    if constexpr (M == BlendMode::Add) {
        return W::add16(mulShr8<W>(W::minu16(W::add16(d, s), v255), delta), mulShr8<W>(s, restOfDelta));
    } else if constexpr (M == BlendMode::Multiply) {
        return W::add16(mulShr8<W>(mulShr8<W>(d, delta), s), mulShr8<W>(s, restOfDelta));
    } else {
        const Vec<W> p = mulShr8<W>(d, delta);
        return W::add16(p, mulShr8<W>(s, W::sub16(v255, p)));  // the pack saturates
    }
}

template <class W, BlendMode M>
void opaqueToArgbRow(uint8_t* dst, const uint8_t* src, int count, int, uint32_t key) {
    const FourthByte<W> fourth;
    const PixelMasks<W> masks(key);
    const RowKind kind = {RowShape::OpaqueToArgb, M, false, false};
    eachBlock<W, 1>(dst, src, count, kind, 0, key, [&](uint8_t* out, const uint8_t* in) {
        const Vec<W> s = W::load(in);
        const Vec<W> opaque = W::or_(s, masks.fourthBytes);
        if constexpr (M == BlendMode::Normal) {
            W::store(out, opaque);
        } else if constexpr (M == BlendMode::ColorKey) {
            W::store(out, W::select(masks.keyPixels(s), W::load(out), opaque));
        } else {
            const Vec<W> d = W::load(out);
            const Vec<W> result = widened<W>(d, s, d, fourth, [](Vec<W> d16, Vec<W> s16, Vec<W> delta) {
                return opaqueToArgbLanes<W, M>(d16, s16, delta);
            });
            W::store(out, W::or_(result, masks.fourthBytes));
        }
    });
}

// ---- Planar form: the B, G, R and A bytes of two vectors of pixels, each widened into one
// vector of 16-bit lanes, so that per-pixel values line up with the colour lanes. The planes are
// read in high form (each byte times 256): a byte product shifted right by 8, (x y) >> 8, is then
// one high-half multiplication of x 256 by y, with no shift. ----

template <class W>
struct Planes {
    Vec<W> b, g, r, a;
};

// Within each 128-bit lane, four interleaved pixels to planar order (a 4 x 4 byte transpose).
template <class W>
Vec<W> transpose4x4() {
    return W::pattern(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
}

// The planes of p0 and p1, each byte times 256.
template <class W>
Planes<W> toHighPlanes(Vec<W> p0, Vec<W> p1, Vec<W> t) {
    const Vec<W> q0 = W::shuffle8(p0, t);
    const Vec<W> q1 = W::shuffle8(p1, t);
    const Vec<W> bg = W::unpacklo32(q0, q1);
    const Vec<W> ra = W::unpackhi32(q0, q1);
    const Vec<W> zero = W::zero();
    return {W::unpacklo8(zero, bg), W::unpackhi8(zero, bg), W::unpacklo8(zero, ra), W::unpackhi8(zero, ra)};
}

// Planes of bytes (plain form, each at most 255) back to pixels. Each 128-bit lane k of a plane
// holds pixels 4k to 4k + 3 of p0 and then of p1, so joining the b and g planes and the r and a
// planes into words and unpacking those words puts every pixel back where it came from.
template <class W>
void fromPlanes(const Planes<W>& p, Vec<W>& p0, Vec<W>& p1) {
    const Vec<W> bg = W::or_(p.b, W::template slli16<8>(p.g));
    const Vec<W> ra = W::or_(p.r, W::template slli16<8>(p.a));
    p0 = W::unpacklo16(bg, ra);
    p1 = W::unpackhi16(bg, ra);
}

// (x y) >> 8 for bytes x and y, x given times 256.
template <class W>
Vec<W> mulHigh(Vec<W> x256, Vec<W> y) {
    return W::mulhiu16(x256, y);
}

// What the colour numerators of a block share: the alphas, plain and times 256.
template <class W>
struct AlphaTerms {
    Vec<W> delta;           // the destination's alpha
    Vec<W> alpha;           // the effective source alpha
    Vec<W> alpha256;        // alpha x 256
    Vec<W> inv256;          // (255 - alpha) x 256
    Vec<W> restOfDelta256;  // (255 - delta) x 256
};

// The colour numerator of one plane, as rowComposeArgbWith writes it for each mode; d256 and s256
// are the plane's bytes times 256.
template <class W, BlendMode M>
Vec<W> numerator(Vec<W> d256, Vec<W> s256, const AlphaTerms<W>& k) {
    const Vec<W> dp = mulHigh<W>(d256, k.delta);
    const Vec<W> sp = mulHigh<W>(s256, k.alpha);
    if constexpr (M == BlendMode::Normal || M == BlendMode::ColorKey) {
        return W::add16(mulHigh<W>(k.inv256, dp), sp);
    } else if constexpr (M == BlendMode::Add) {
        // sat(d + s) x 256: the saturating sum stops at 0xFFFF, whose high byte is 255.
        const Vec<W> sum256 = W::and_(W::addsu16(d256, s256), W::set1_16(int16_t(0xFF00)));
        const Vec<W> sum = mulHigh<W>(sum256, k.delta);
        return W::add16(W::add16(mulHigh<W>(k.alpha256, sum), mulHigh<W>(k.inv256, dp)),
                        mulHigh<W>(k.restOfDelta256, sp));
    } else if constexpr (M == BlendMode::Multiply) {
        return W::add16(W::add16(mulShr8<W>(dp, sp), mulHigh<W>(k.inv256, dp)),
                        mulHigh<W>(k.restOfDelta256, sp));
    } else {
        return W::add16(dp, mulShr8<W>(sp, W::sub16(W::set1_16(255), dp)));
    }
}

template <class W, BlendMode M, Alpha K>
void composeArgbRow(uint8_t* dst, const uint8_t* src, int count, int opacity, uint32_t key) {
    // Division by the new alpha: each width's Divider finds per lane the terms W::divide takes,
    // from the new alpha or, for 254 and 255, from constants.
    using Quotient = typename W::Quotient;
    const typename W::Divider divider;
    const Quotient quotient254 = divider.fixed(254);
    const Quotient quotient255 = divider.fixed(255);
    const Vec<W> t = transpose4x4<W>();
    const Vec<W> v255 = W::set1_16(255);
    const Vec<W> v255x256 = W::set1_16(int16_t(0xFF00));
    const Vec<W> vOpacity = W::set1_16(opacity);
    const Vec<W> vOpacity256 = W::set1_16(int16_t(opacity << 8));
    const Vec<W> zero = W::zero();
    const Vec<W> alphaBytes = W::set1_32(int(0xFF000000u));
    const Vec<W> keyB = W::set1_16(int16_t((key & 255) << 8)),
                 keyG = W::set1_16(int16_t((key >> 8 & 255) << 8)),
                 keyR = W::set1_16(int16_t((key >> 16 & 255) << 8));
    const RowKind kind = {RowShape::ComposeArgb, M, K != Alpha::Sigma, K != Alpha::Opacity};
    eachBlock<W, 2>(dst, src, count, kind, opacity, key, [&](uint8_t* out, const uint8_t* in) {
        const Vec<W> s0 = W::load(in);
        const Vec<W> s1 = W::load(in + W::kBytes);
        if constexpr (M == BlendMode::Normal && K == Alpha::Sigma) {
            // Opaque source pixels: the new alpha is 255 and each colour byte (255 x s) >> 8, that
            // is s - 1 above 0.
            if (W::allSet(W::and_(s0, s1), alphaBytes)) {
                const Vec<W> ones = W::set1_32(0x00010101);
                W::store(out, W::or_(W::subsu8(s0, ones), alphaBytes));
                W::store(out + W::kBytes, W::or_(W::subsu8(s1, ones), alphaBytes));
                return;
            }
        }
        const Vec<W> d0 = W::load(out);
        const Vec<W> d1 = W::load(out + W::kBytes);
        const bool opaqueDestination = W::allSet(W::and_(d0, d1), alphaBytes);
        if constexpr (K != Alpha::Opacity && M != BlendMode::Screen) {
            // Transparent source pixels over opaque ones: the new alpha is 254 and each colour
            // byte ((((d x 255) >> 8) x 255) >> 8) / (254 / 255), which is d - 2 above 1.
            if (opaqueDestination && W::noneSet(W::or_(s0, s1), alphaBytes)) {
                const Vec<W> fade = W::set1_32(0x01020202);
                W::store(out, W::subsu8(d0, fade));
                W::store(out + W::kBytes, W::subsu8(d1, fade));
                return;
            }
        }
        if constexpr (M == BlendMode::Add && K == Alpha::Sigma) {
            // Opaque source pixels over opaque ones: the new alpha is 255 and each colour byte
            // (255 x ((sat(d + s) x 255) >> 8)) >> 8, which is sat(d + s) - 2 above 1.
            if (opaqueDestination && W::allSet(W::and_(s0, s1), alphaBytes)) {
                const Vec<W> fade = W::set1_32(0x00020202);
                W::store(out, W::subsu8(W::addsu8(d0, s0), fade));
                W::store(out + W::kBytes, W::subsu8(W::addsu8(d1, s1), fade));
                return;
            }
        }
        const Planes<W> s = toHighPlanes<W>(s0, s1, t);
        const Planes<W> d = toHighPlanes<W>(d0, d1, t);

        AlphaTerms<W> k;
        k.delta = W::template srli16<8>(d.a);
        if constexpr (K == Alpha::Opacity) {
            k.alpha = vOpacity;
            k.alpha256 = vOpacity256;
        } else if constexpr (K == Alpha::Sigma) {
            k.alpha = W::template srli16<8>(s.a);
            k.alpha256 = s.a;
        } else {
            k.alpha = mulHigh<W>(s.a, vOpacity);
            k.alpha256 = W::template slli16<8>(k.alpha);
        }
        k.inv256 = W::sub16(v255x256, k.alpha256);
        k.restOfDelta256 = W::sub16(v255x256, d.a);
        const Vec<W> newAlpha = W::add16(mulHigh<W>(d.a, W::sub16(v255, k.alpha)), k.alpha);

        // Over an opaque destination the new alpha is 254 or 255 only, and from an opaque source
        // 255 only.
        Quotient q;
        if (opaqueDestination || (K == Alpha::Sigma && W::allSet(W::and_(s0, s1), alphaBytes))) {
            q = {W::selectEq16(newAlpha, v255, quotient255.a, quotient254.a),
                 W::selectEq16(newAlpha, v255, quotient255.b, quotient254.b)};
        } else {
            q = divider.lookup(newAlpha);
        }

        const Planes<W> o = {
            W::divide(numerator<W, M>(d.b, s.b, k), q), W::divide(numerator<W, M>(d.g, s.g, k), q),
            W::divide(numerator<W, M>(d.r, s.r, k), q),
            M == BlendMode::ColorKey
                ? W::select(
                      W::and_(W::and_(W::cmpeq16(s.b, keyB), W::cmpeq16(s.g, keyG)), W::cmpeq16(s.r, keyR)),
                      zero, newAlpha)
                : newAlpha};
        Vec<W> o0, o1;
        fromPlanes<W>(o, o0, o1);
        // A new alpha of 0 leaves the pixel as it was, and so does a key pixel, whose alpha was
        // written 0 for that: no other pixel comes out with alpha 0.
        W::store(out, W::keepWhereNoneSet(o0, alphaBytes, d0));
        W::store(out + W::kBytes, W::keepWhereNoneSet(o1, alphaBytes, d1));
    });
}

// Builds a level's table from the rows above.
template <class W>
struct VectorMaker {
    template <RowShape S, BlendMode M, bool kOpacity, bool kAlpha>
    static RowKernel get() {
        if constexpr (S == RowShape::ToRgb) {
            return &toRgbRow<W, M, kOpacity, kAlpha>;
        } else if constexpr (S == RowShape::OpaqueToArgb) {
            return &opaqueToArgbRow<W, M>;
        } else {
            return &composeArgbRow<W, M, alphaOf(kOpacity, kAlpha)>;
        }
    }
};

}  // namespace
}  // namespace velorin::blend_detail
