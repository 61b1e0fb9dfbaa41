// The blend family's AVX-512 row kernels: the rows of blend_vector.h on 512-bit vectors, with the
// per-alpha magic numbers looked up by word permutes from tables held in registers instead of by
// gathers, which are slow on some processors. This file is compiled for AVX-512 F and BW and
// reached only through avx512RowKernel, which the dispatch calls only on processors that have them.
#include <cstring>

#include "graphics/software/blend_vector.h"
#include "graphics/software/vector_ops_avx512.h"

namespace velorin::blend_detail {

namespace {

struct W512 : VectorOps512 {
    static constexpr int kBytes = 64;

    static V load(const uint8_t* p) { return _mm512_loadu_si512(p); }
    static V zero() { return _mm512_setzero_si512(); }
    static V set1_8(int x) { return _mm512_set1_epi8(char(x)); }

    static V andnot_(V a, V b) { return _mm512_andnot_si512(a, b); }
    // Whether every bit of pattern is set in v, or none is.
    static bool allSet(V v, V pattern) {
        return _mm512_cmpeq_epi32_mask(_mm512_and_si512(v, pattern), pattern) == 0xFFFF;
    }
    static bool noneSet(V v, V pattern) { return _mm512_test_epi32_mask(v, pattern) == 0; }

    static V sub8(V a, V b) { return _mm512_sub_epi8(a, b); }
    static V addsu8(V a, V b) { return _mm512_adds_epu8(a, b); }
    static V subsu8(V a, V b) { return _mm512_subs_epu8(a, b); }
    static V maxu8(V a, V b) { return _mm512_max_epu8(a, b); }
    static V cmpeq8(V a, V b) { return _mm512_movm_epi8(_mm512_cmpeq_epi8_mask(a, b)); }
    static V mullo16(V a, V b) { return _mm512_mullo_epi16(a, b); }
    static V addsu16(V a, V b) { return _mm512_adds_epu16(a, b); }
    static V minu16(V a, V b) { return _mm512_min_epu16(a, b); }
    template <int N>
    static V srli16(V a) {
        return _mm512_srli_epi16(a, N);
    }
    static V cmpeq16(V a, V b) { return _mm512_movm_epi16(_mm512_cmpeq_epi16_mask(a, b)); }
    // Lane by lane, ifEqual where a equals b, else otherwise.
    static V selectEq16(V a, V b, V ifEqual, V otherwise) {
        return _mm512_mask_blend_epi16(_mm512_cmpeq_epi16_mask(a, b), otherwise, ifEqual);
    }
    // The pixels of v that have none of pattern's bits replaced by those of original.
    static V keepWhereNoneSet(V v, V pattern, V original) {
        return _mm512_mask_mov_epi32(v, _mm512_testn_epi32_mask(v, pattern), original);
    }
    static V cmpeq32(V a, V b) {
        return _mm512_maskz_mov_epi32(_mm512_cmpeq_epi32_mask(a, b), _mm512_set1_epi32(-1));
    }

    static V unpacklo8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
    static V unpackhi8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
    static V unpacklo16(V a, V b) { return _mm512_unpacklo_epi16(a, b); }
    static V unpackhi16(V a, V b) { return _mm512_unpackhi_epi16(a, b); }
    static V packus16(V a, V b) { return _mm512_packus_epi16(a, b); }

    // The 16-bit multipliers (shortQuotientMagic) and their shifts per lane: one multiplication
    // and one shift per colour plane.
    struct Quotient {
        V a, b;  // multiplier, shift
    };
    static V divide(V n, const Quotient& q) { return _mm512_mulhi_epu16(_mm512_sllv_epi16(n, q.b), q.a); }
    // The multipliers as a 256-entry word table in eight registers and the shifts of alphas below
    // 64 in two, looked up by the low byte of each lane; alphas from 64 up take shift 2 or 1.
    struct Divider {
        V multipliers[8], shifts[2];
        Divider() {
            struct Tables {
                alignas(64) uint16_t multipliers[256];
                alignas(64) uint16_t shifts[64];
            };
            static const Tables tables = [] {
                Tables t;
                std::memcpy(t.multipliers, shortQuotientMagic(), sizeof t.multipliers);
                for (int a = 0; a < 64; ++a) t.shifts[a] = uint16_t(shortQuotientShift(a));
                return t;
            }();
            for (int i = 0; i < 8; ++i) multipliers[i] = _mm512_load_si512(tables.multipliers + i * 32);
            for (int i = 0; i < 2; ++i) shifts[i] = _mm512_load_si512(tables.shifts + i * 32);
        }
        Quotient fixed(int alpha) const {
            return {_mm512_set1_epi16(int16_t(shortQuotientMagic()[alpha])),
                    _mm512_set1_epi16(int16_t(shortQuotientShift(alpha)))};
        }
        Quotient lookup(V newAlpha) const {
            static_assert(shortQuotientShift(64) == 2 && shortQuotientShift(255) == 1 &&
                          shortQuotientShift(128) == 1);
            const __mmask32 bit6 = _mm512_test_epi16_mask(newAlpha, _mm512_set1_epi16(64));
            const __mmask32 bit7 = _mm512_test_epi16_mask(newAlpha, _mm512_set1_epi16(128));
            const V m01 = _mm512_permutex2var_epi16(multipliers[0], newAlpha, multipliers[1]);
            const V m23 = _mm512_permutex2var_epi16(multipliers[2], newAlpha, multipliers[3]);
            const V m45 = _mm512_permutex2var_epi16(multipliers[4], newAlpha, multipliers[5]);
            const V m67 = _mm512_permutex2var_epi16(multipliers[6], newAlpha, multipliers[7]);
            const V m = _mm512_mask_blend_epi16(bit7, _mm512_mask_blend_epi16(bit6, m01, m23),
                                                _mm512_mask_blend_epi16(bit6, m45, m67));
            V shift = _mm512_permutex2var_epi16(shifts[0], newAlpha, shifts[1]);
            shift = _mm512_mask_mov_epi16(shift, bit6, _mm512_set1_epi16(2));
            shift = _mm512_mask_mov_epi16(shift, bit7, _mm512_set1_epi16(1));
            return {m, shift};
        }
    };
};

}  // namespace

RowKernel avx512RowKernel(RowKind kind) {
    // Without the proven 16-bit multipliers the compositing rows are left to the AVX2 kernels.
    if (kind.shape == RowShape::ComposeArgb && !shortQuotientMagic()) return nullptr;
    return selectRowKernel<VectorMaker<W512>>(kind);
}

}  // namespace velorin::blend_detail
