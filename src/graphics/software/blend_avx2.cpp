// The blend family's AVX2 row kernels: the rows of blend_vector.h on 256-bit vectors. This file is
// compiled for AVX2 and reached only through avx2RowKernel, which the dispatch calls only on
// processors that have it.
#include "graphics/software/blend_vector.h"
#include "graphics/software/vector_ops_avx2.h"

namespace velorin::blend_detail {

namespace {

struct W256 : VectorOps256 {
    static constexpr int kBytes = 32;

    static V load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static V zero() { return _mm256_setzero_si256(); }
    static V set1_8(int x) { return _mm256_set1_epi8(char(x)); }

    static V andnot_(V a, V b) { return _mm256_andnot_si256(a, b); }
    // m ? a : b, lane by lane: the blend's masks are whole lanes, for which one byte blend does
    // what the bitwise select takes three operations for.
    static V select(V m, V a, V b) { return _mm256_blendv_epi8(b, a, m); }
    // Whether every bit of pattern is set in v, or none is.
    static bool allSet(V v, V pattern) { return _mm256_testc_si256(v, pattern); }
    static bool noneSet(V v, V pattern) { return _mm256_testz_si256(v, pattern); }

    static V sub8(V a, V b) { return _mm256_sub_epi8(a, b); }
    static V addsu8(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V subsu8(V a, V b) { return _mm256_subs_epu8(a, b); }
    static V maxu8(V a, V b) { return _mm256_max_epu8(a, b); }
    static V cmpeq8(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
    static V mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V addsu16(V a, V b) { return _mm256_adds_epu16(a, b); }
    static V minu16(V a, V b) { return _mm256_min_epu16(a, b); }
    template <int N>
    static V srli16(V a) {
        return _mm256_srli_epi16(a, N);
    }
    static V cmpeq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    static V cmpeq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    // Lane by lane, ifEqual where a equals b, else otherwise.
    static V selectEq16(V a, V b, V ifEqual, V otherwise) {
        return _mm256_blendv_epi8(otherwise, ifEqual, _mm256_cmpeq_epi16(a, b));
    }
    // The pixels of v that have none of pattern's bits replaced by those of original.
    static V keepWhereNoneSet(V v, V pattern, V original) {
        const V none = _mm256_cmpeq_epi32(_mm256_and_si256(v, pattern), _mm256_setzero_si256());
        return _mm256_blendv_epi8(v, original, none);
    }

    static V unpacklo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V unpackhi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V unpacklo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V unpackhi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V packus16(V a, V b) { return _mm256_packus_epi16(a, b); }

    // The 32-bit magic numbers (quotientMagic) as their high and low 16-bit halves, gathered per
    // lane: n x high + the high half of n x low is (n x magic) >> 16.
    struct Quotient {
        V a, b;
    };
    static V divide(V n, const Quotient& q) {
        return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(n, q.a), _mm256_mulhi_epu16(n, q.b)),
                                 kQuotientShift - 16);
    }
    struct Divider {
        const int* table = reinterpret_cast<const int*>(quotientMagic());
        Quotient fixed(int alpha) const {
            return {_mm256_set1_epi16(int16_t(table[alpha] >> 16)), _mm256_set1_epi16(int16_t(table[alpha]))};
        }
        Quotient lookup(V newAlpha) const {
            const V zero = _mm256_setzero_si256();
            const V low16 = _mm256_set1_epi32(0xFFFF);
            const V g0 = _mm256_i32gather_epi32(table, _mm256_unpacklo_epi16(newAlpha, zero), 4);
            const V g1 = _mm256_i32gather_epi32(table, _mm256_unpackhi_epi16(newAlpha, zero), 4);
            return {_mm256_packus_epi32(_mm256_srli_epi32(g0, 16), _mm256_srli_epi32(g1, 16)),
                    _mm256_packus_epi32(_mm256_and_si256(g0, low16), _mm256_and_si256(g1, low16))};
        }
    };
};

}  // namespace

RowKernel avx2RowKernel(RowKind kind) { return selectRowKernel<VectorMaker<W256>>(kind); }

}  // namespace velorin::blend_detail
