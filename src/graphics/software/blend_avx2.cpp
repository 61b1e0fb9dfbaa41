// AVX2 versions of the hottest blend kernels. They compute exactly what the scalar kernels in
// blend.cpp compute: every product stays within 16 bits, and the one division (a colour numerator
// by the new alpha as a float) is the same multiplication by a per-alpha magic number that the
// scalar kernel uses (quotientMagic).
//
// Sixteen pixels are handled at a time in planar form: the B, G, R and A bytes of the sixteen
// pixels each widened into one vector of sixteen 16-bit lanes, so that per-pixel values (alphas,
// magic numbers) line up with the colour lanes without being spread.
#include <immintrin.h>

#include "graphics/software/blend_kernels.h"

namespace velorin::blend_detail {

namespace {

#define VELORIN_AVX2 __attribute__((target("avx2")))

// Within each 128-bit lane, four interleaved pixels to planar order and back (the 4 x 4 byte
// transpose is its own inverse).
VELORIN_AVX2 inline __m256i transpose4x4() {
    return _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9, 13, 2,
                            6, 10, 14, 3, 7, 11, 15);
}

struct Planes {
    __m256i b, g, r, a;  // 16-bit lanes; pixel order 0-3, 8-11 | 4-7, 12-15
};

VELORIN_AVX2 inline Planes toPlanes(__m256i p0, __m256i p1, __m256i t) {
    const __m256i q0 = _mm256_shuffle_epi8(p0, t);
    const __m256i q1 = _mm256_shuffle_epi8(p1, t);
    const __m256i bg = _mm256_unpacklo_epi32(q0, q1);
    const __m256i ra = _mm256_unpackhi_epi32(q0, q1);
    const __m256i zero = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi8(bg, zero), _mm256_unpackhi_epi8(bg, zero), _mm256_unpacklo_epi8(ra, zero),
            _mm256_unpackhi_epi8(ra, zero)};
}

VELORIN_AVX2 inline void fromPlanes(const Planes& p, __m256i t, __m256i& p0, __m256i& p1) {
    const __m256i bg = _mm256_shuffle_epi32(_mm256_packus_epi16(p.b, p.g), 0xD8);
    const __m256i ra = _mm256_shuffle_epi32(_mm256_packus_epi16(p.r, p.a), 0xD8);
    p0 = _mm256_shuffle_epi8(_mm256_unpacklo_epi64(bg, ra), t);
    p1 = _mm256_shuffle_epi8(_mm256_unpackhi_epi64(bg, ra), t);
}

VELORIN_AVX2 inline __m256i mulShr8(__m256i x, __m256i y) {
    return _mm256_srli_epi16(_mm256_mullo_epi16(x, y), 8);
}

// One colour plane: ((dp x inv) >> 8 + sp) divided out through the magic number (high and low
// 16-bit halves; n x high + the high half of n x low is (n x magic) >> 16).
VELORIN_AVX2 inline __m256i composePlane(__m256i d, __m256i s, __m256i delta, __m256i alpha, __m256i inv,
                                         __m256i magicHigh, __m256i magicLow) {
    const __m256i n = _mm256_add_epi16(mulShr8(mulShr8(d, delta), inv), mulShr8(s, alpha));
    const __m256i scaled =
        _mm256_add_epi16(_mm256_mullo_epi16(n, magicHigh), _mm256_mulhi_epu16(n, magicLow));
    return _mm256_srli_epi16(scaled, kQuotientShift - 16);
}

}  // namespace

VELORIN_AVX2 void normalArgbToArgbRowAvx2(uint8_t* dst, const uint8_t* src, int count, int opacity) {
    const uint32_t* magic = quotientMagic();
    const __m256i t = transpose4x4();
    const __m256i v255 = _mm256_set1_epi16(255);
    const __m256i vOpacity = _mm256_set1_epi16(int16_t(opacity));
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaBytes = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i ones = _mm256_set1_epi32(0x00010101);
    const __m256i high254 = _mm256_set1_epi16(int16_t(magic[254] >> 16));
    const __m256i low254 = _mm256_set1_epi16(int16_t(magic[254] & 0xFFFF));
    const __m256i high255 = _mm256_set1_epi16(int16_t(magic[255] >> 16));
    const __m256i low255 = _mm256_set1_epi16(int16_t(magic[255] & 0xFFFF));
    const bool opaque = opacity == 256;
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        __m256i* out = reinterpret_cast<__m256i*>(dst + i * 4);
        const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
        const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4 + 32));
        if (opaque) {
            // Sixteen opaque source pixels: the new alpha is 255 and each colour byte is
            // (255 x s) >> 8, that is s - 1 above 0.
            const __m256i both = _mm256_and_si256(s0, s1);
            if (_mm256_testc_si256(both, alphaBytes)) {
                _mm256_storeu_si256(out, _mm256_or_si256(_mm256_subs_epu8(s0, ones), alphaBytes));
                _mm256_storeu_si256(out + 1, _mm256_or_si256(_mm256_subs_epu8(s1, ones), alphaBytes));
                continue;
            }
        }
        const __m256i d0 = _mm256_loadu_si256(out);
        const __m256i d1 = _mm256_loadu_si256(out + 1);
        const Planes s = toPlanes(s0, s1, t);
        const Planes d = toPlanes(d0, d1, t);

        const __m256i alpha = opaque ? s.a : mulShr8(s.a, vOpacity);
        const __m256i inv = _mm256_sub_epi16(v255, alpha);
        const __m256i newAlpha = _mm256_add_epi16(mulShr8(d.a, inv), alpha);

        __m256i magicHigh, magicLow;
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi16(d.a, v255)) == -1) {
            // An opaque destination gives a new alpha of 254 or 255 only.
            const __m256i is255 = _mm256_cmpeq_epi16(newAlpha, v255);
            magicHigh = _mm256_blendv_epi8(high254, high255, is255);
            magicLow = _mm256_blendv_epi8(low254, low255, is255);
        } else {
            const int* table = reinterpret_cast<const int*>(magic);
            const __m256i g0 = _mm256_i32gather_epi32(table, _mm256_unpacklo_epi16(newAlpha, zero), 4);
            const __m256i g1 = _mm256_i32gather_epi32(table, _mm256_unpackhi_epi16(newAlpha, zero), 4);
            magicHigh = _mm256_packus_epi32(_mm256_srli_epi32(g0, 16), _mm256_srli_epi32(g1, 16));
            magicLow = _mm256_packus_epi32(_mm256_and_si256(g0, low16), _mm256_and_si256(g1, low16));
        }

        Planes o = {composePlane(d.b, s.b, d.a, alpha, inv, magicHigh, magicLow),
                    composePlane(d.g, s.g, d.a, alpha, inv, magicHigh, magicLow),
                    composePlane(d.r, s.r, d.a, alpha, inv, magicHigh, magicLow), newAlpha};
        // A new alpha of 0 leaves the pixel as it was.
        const __m256i keep = _mm256_cmpeq_epi16(newAlpha, zero);
        o.b = _mm256_blendv_epi8(o.b, d.b, keep);
        o.g = _mm256_blendv_epi8(o.g, d.g, keep);
        o.r = _mm256_blendv_epi8(o.r, d.r, keep);
        o.a = _mm256_blendv_epi8(o.a, d.a, keep);

        __m256i o0, o1;
        fromPlanes(o, t, o0, o1);
        _mm256_storeu_si256(out, o0);
        _mm256_storeu_si256(out + 1, o1);
    }
    normalArgbToArgbRowScalar(dst + i * 4, src + i * 4, count - i, opacity);
}

// d + ((((o x (s - d)) >> 8) x sigma) >> 8) without negative terms: with u = (o s + (256 - o) d) >> 8,
// which is d + ((o x (s - d)) >> 8), the result is (sigma u + (256 - sigma) d) >> 8. Every term
// fits an unsigned 16-bit lane.
VELORIN_AVX2 void normalArgbToRgbRowAvx2(uint8_t* dst, const uint8_t* src, int count, int opacity) {
    const __m256i sigmaLow = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1,
                                              3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i sigmaHigh =
        _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1, 11, -1, 11,
                         -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i v256 = _mm256_set1_epi16(256);
    const __m256i vOpacity = _mm256_set1_epi16(int16_t(opacity));
    const __m256i vRest = _mm256_set1_epi16(int16_t(256 - opacity));
    const __m256i fourthBytes = _mm256_set1_epi32(int(0xFF000000u));
    const bool opaque = opacity == 256;
    auto half = [&](__m256i d16, __m256i s16, __m256i sigma) VELORIN_AVX2 {
        const __m256i u =
            opaque
                ? s16
                : _mm256_srli_epi16(
                      _mm256_add_epi16(_mm256_mullo_epi16(s16, vOpacity), _mm256_mullo_epi16(d16, vRest)), 8);
        return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(u, sigma),
                                                  _mm256_mullo_epi16(d16, _mm256_sub_epi16(v256, sigma))),
                                 8);
    };
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i* out = reinterpret_cast<__m256i*>(dst + i * 4);
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
        const __m256i dv = _mm256_loadu_si256(out);
        const __m256i low = half(_mm256_unpacklo_epi8(dv, zero), _mm256_unpacklo_epi8(sv, zero),
                                 _mm256_shuffle_epi8(sv, sigmaLow));
        const __m256i high = half(_mm256_unpackhi_epi8(dv, zero), _mm256_unpackhi_epi8(sv, zero),
                                  _mm256_shuffle_epi8(sv, sigmaHigh));
        // The destination's fourth byte stays as it was.
        _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_packus_epi16(low, high), dv, fourthBytes));
    }
    normalArgbToRgbRowScalar(dst + i * 4, src + i * 4, count - i, opacity);
}

// d + ((o x (s - d)) >> 8) as (o s + (256 - o) d) >> 8, as above; the source's fourth byte is not
// read and the destination's stays as it was.
VELORIN_AVX2 void normalRgbToRgbRowAvx2(uint8_t* dst, const uint8_t* src, int count, int opacity) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i vOpacity = _mm256_set1_epi16(int16_t(opacity));
    const __m256i vRest = _mm256_set1_epi16(int16_t(256 - opacity));
    const __m256i fourthBytes = _mm256_set1_epi32(int(0xFF000000u));
    auto half = [&](__m256i d16, __m256i s16) VELORIN_AVX2 {
        return _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(s16, vOpacity), _mm256_mullo_epi16(d16, vRest)), 8);
    };
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i* out = reinterpret_cast<__m256i*>(dst + i * 4);
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
        const __m256i dv = _mm256_loadu_si256(out);
        const __m256i low = half(_mm256_unpacklo_epi8(dv, zero), _mm256_unpacklo_epi8(sv, zero));
        const __m256i high = half(_mm256_unpackhi_epi8(dv, zero), _mm256_unpackhi_epi8(sv, zero));
        _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_packus_epi16(low, high), dv, fourthBytes));
    }
    normalRgbToRgbRowScalar(dst + i * 4, src + i * 4, count - i, opacity);
}

}  // namespace velorin::blend_detail
