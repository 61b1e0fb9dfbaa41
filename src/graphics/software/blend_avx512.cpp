// AVX-512 (BW) version of the normal Argb-over-Argb kernel: the planar scheme of blend_avx2.cpp on
// thirty-two pixels at a time, with the per-alpha magic numbers looked up by word permutes from
// tables held in registers instead of by gathers, which are slow on some processors.
#include <immintrin.h>

#include "graphics/software/blend_kernels.h"

// GCC 12's AVX-512 headers build their "undefined" pass-through operands from self-initialised
// variables, which its own uninitialised-use warnings then report wherever they are inlined. Clang's
// headers do not, and clang knows no -Wmaybe-uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace velorin::blend_detail {

namespace {

#define VELORIN_AVX512 __attribute__((target("avx512f,avx512bw")))

struct Planes512 {
    __m512i b, g, r, a;  // 16-bit lanes; per 128-bit lane k: pixels 4k..4k+3, then 16+4k..16+4k+3
};

VELORIN_AVX512 inline __m512i transpose4x4x4() {
    return _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
}

VELORIN_AVX512 inline Planes512 toPlanes(__m512i p0, __m512i p1, __m512i t) {
    const __m512i q0 = _mm512_shuffle_epi8(p0, t);
    const __m512i q1 = _mm512_shuffle_epi8(p1, t);
    const __m512i bg = _mm512_unpacklo_epi32(q0, q1);
    const __m512i ra = _mm512_unpackhi_epi32(q0, q1);
    const __m512i zero = _mm512_setzero_si512();
    return {_mm512_unpacklo_epi8(bg, zero), _mm512_unpackhi_epi8(bg, zero), _mm512_unpacklo_epi8(ra, zero),
            _mm512_unpackhi_epi8(ra, zero)};
}

VELORIN_AVX512 inline void fromPlanes(const Planes512& p, __m512i t, __m512i& p0, __m512i& p1) {
    const __m512i bg = _mm512_shuffle_epi32(_mm512_packus_epi16(p.b, p.g), _MM_PERM_DBCA);
    const __m512i ra = _mm512_shuffle_epi32(_mm512_packus_epi16(p.r, p.a), _MM_PERM_DBCA);
    p0 = _mm512_shuffle_epi8(_mm512_unpacklo_epi64(bg, ra), t);
    p1 = _mm512_shuffle_epi8(_mm512_unpackhi_epi64(bg, ra), t);
}

VELORIN_AVX512 inline __m512i mulShr8(__m512i x, __m512i y) {
    return _mm512_srli_epi16(_mm512_mullo_epi16(x, y), 8);
}

VELORIN_AVX512 inline __m512i composePlane(__m512i d, __m512i s, __m512i delta, __m512i alpha, __m512i inv,
                                           __m512i magicHigh, __m512i magicLow) {
    const __m512i n = _mm512_add_epi16(mulShr8(mulShr8(d, delta), inv), mulShr8(s, alpha));
    const __m512i scaled =
        _mm512_add_epi16(_mm512_mullo_epi16(n, magicHigh), _mm512_mulhi_epu16(n, magicLow));
    return _mm512_srli_epi16(scaled, kQuotientShift - 16);
}

// A 256-entry table of 16-bit values in eight registers, looked up by the low byte of each lane.
struct WordTable {
    __m512i part[8];
};

VELORIN_AVX512 inline WordTable loadTable(const uint16_t* values) {
    WordTable t;
    for (int i = 0; i < 8; ++i) t.part[i] = _mm512_loadu_si512(values + i * 32);
    return t;
}

VELORIN_AVX512 inline __m512i lookup(const WordTable& t, __m512i index, __mmask32 bit6, __mmask32 bit7) {
    const __m512i p01 = _mm512_permutex2var_epi16(t.part[0], index, t.part[1]);
    const __m512i p23 = _mm512_permutex2var_epi16(t.part[2], index, t.part[3]);
    const __m512i p45 = _mm512_permutex2var_epi16(t.part[4], index, t.part[5]);
    const __m512i p67 = _mm512_permutex2var_epi16(t.part[6], index, t.part[7]);
    const __m512i low = _mm512_mask_blend_epi16(bit6, p01, p23);
    const __m512i high = _mm512_mask_blend_epi16(bit6, p45, p67);
    return _mm512_mask_blend_epi16(bit7, low, high);
}

}  // namespace

VELORIN_AVX512 void normalArgbToArgbRowAvx512(uint8_t* dst, const uint8_t* src, int count, int opacity) {
    const uint32_t* magic = quotientMagic();
    alignas(64) uint16_t highs[256], lows[256];
    for (int a = 0; a < 256; ++a) {
        highs[a] = uint16_t(magic[a] >> 16);
        lows[a] = uint16_t(magic[a]);
    }
    const WordTable highTable = loadTable(highs);
    const WordTable lowTable = loadTable(lows);
    const __m512i t = transpose4x4x4();
    const __m512i v255 = _mm512_set1_epi16(255);
    const __m512i v64 = _mm512_set1_epi16(64);
    const __m512i v128 = _mm512_set1_epi16(128);
    const __m512i vOpacity = _mm512_set1_epi16(int16_t(opacity));
    const __m512i zero = _mm512_setzero_si512();
    const __m512i colourBytes = _mm512_set1_epi32(0x00FFFFFF);
    const __m512i alphaBytes = _mm512_set1_epi32(int(0xFF000000u));
    const __m512i ones = _mm512_set1_epi32(0x00010101);
    const bool opaque = opacity == 256;
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        uint8_t* out = dst + i * 4;
        const __m512i s0 = _mm512_loadu_si512(src + i * 4);
        const __m512i s1 = _mm512_loadu_si512(src + i * 4 + 64);
        if (opaque) {
            // Thirty-two opaque source pixels: new alpha 255, each colour byte (255 x s) >> 8.
            const __m512i probe = _mm512_or_si512(_mm512_and_si512(s0, s1), colourBytes);
            if (_mm512_cmpeq_epi32_mask(probe, _mm512_set1_epi32(-1)) == 0xFFFF) {
                _mm512_storeu_si512(out, _mm512_or_si512(_mm512_subs_epu8(s0, ones), alphaBytes));
                _mm512_storeu_si512(out + 64, _mm512_or_si512(_mm512_subs_epu8(s1, ones), alphaBytes));
                continue;
            }
        }
        const __m512i d0 = _mm512_loadu_si512(out);
        const __m512i d1 = _mm512_loadu_si512(out + 64);
        const Planes512 s = toPlanes(s0, s1, t);
        const Planes512 d = toPlanes(d0, d1, t);

        const __m512i alpha = opaque ? s.a : mulShr8(s.a, vOpacity);
        const __m512i inv = _mm512_sub_epi16(v255, alpha);
        const __m512i newAlpha = _mm512_add_epi16(mulShr8(d.a, inv), alpha);
        const __mmask32 bit6 = _mm512_test_epi16_mask(newAlpha, v64);
        const __mmask32 bit7 = _mm512_test_epi16_mask(newAlpha, v128);
        const __m512i magicHigh = lookup(highTable, newAlpha, bit6, bit7);
        const __m512i magicLow = lookup(lowTable, newAlpha, bit6, bit7);

        // A new alpha of 0 leaves the pixel as it was.
        const __mmask32 keep = _mm512_cmpeq_epi16_mask(newAlpha, zero);
        Planes512 o;
        o.b =
            _mm512_mask_blend_epi16(keep, composePlane(d.b, s.b, d.a, alpha, inv, magicHigh, magicLow), d.b);
        o.g =
            _mm512_mask_blend_epi16(keep, composePlane(d.g, s.g, d.a, alpha, inv, magicHigh, magicLow), d.g);
        o.r =
            _mm512_mask_blend_epi16(keep, composePlane(d.r, s.r, d.a, alpha, inv, magicHigh, magicLow), d.r);
        o.a = _mm512_mask_blend_epi16(keep, newAlpha, d.a);

        __m512i o0, o1;
        fromPlanes(o, t, o0, o1);
        _mm512_storeu_si512(out, o0);
        _mm512_storeu_si512(out + 64, o1);
    }
    normalArgbToArgbRowAvx2(dst + i * 4, src + i * 4, count - i, opacity);
}

}  // namespace velorin::blend_detail
