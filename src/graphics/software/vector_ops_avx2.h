#pragma once
// The lane operations on 256-bit vectors that both the blend kernels and the sampler use; each
// family's width derives from VectorOps256 and adds its own. Include only from files compiled for
// AVX2.
#include "graphics/software/vector_ops.h"

namespace velorin::blend_detail {
namespace {

struct VectorOps256 {
    using V = __m256i;

    VELORIN_VECTOR_INLINE static void store(uint8_t* p, V v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
    VELORIN_VECTOR_INLINE static V set1_16(int x) { return _mm256_set1_epi16(int16_t(x)); }
    VELORIN_VECTOR_INLINE static V set1_32(int x) { return _mm256_set1_epi32(x); }

    VELORIN_VECTOR_INLINE static V and_(V a, V b) { return _mm256_and_si256(a, b); }
    VELORIN_VECTOR_INLINE static V or_(V a, V b) { return _mm256_or_si256(a, b); }
    // m ? a : b, bit by bit.
    VELORIN_VECTOR_INLINE static V select(V m, V a, V b) {
        return _mm256_or_si256(_mm256_and_si256(m, a), _mm256_andnot_si256(m, b));
    }
    VELORIN_VECTOR_INLINE static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
    VELORIN_VECTOR_INLINE static V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    VELORIN_VECTOR_INLINE static V mulhiu16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    template <int N>
    VELORIN_VECTOR_INLINE static V slli16(V a) {
        return _mm256_slli_epi16(a, N);
    }
    VELORIN_VECTOR_INLINE static V unpacklo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
    VELORIN_VECTOR_INLINE static V unpackhi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
    // A byte shuffle within each 128-bit lane.
    VELORIN_VECTOR_INLINE static V shuffle8(V a, V pattern) { return _mm256_shuffle_epi8(a, pattern); }
    // A pattern for shuffle8 within each 128-bit lane, the same in each (-1: zero).
    VELORIN_VECTOR_INLINE static V pattern(char b0, char b1, char b2, char b3, char b4, char b5, char b6,
                                           char b7, char b8, char b9, char b10, char b11, char b12, char b13,
                                           char b14, char b15) {
        return _mm256_broadcastsi128_si256(
            _mm_setr_epi8(b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15));
    }
};

}  // namespace
}  // namespace velorin::blend_detail
