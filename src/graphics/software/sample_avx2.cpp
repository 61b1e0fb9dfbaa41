// The vector sampler on 256-bit vectors: eight samples a block (sample_vector.h). This file is
// compiled for AVX2 and reached only where the processor has it.
#include <cstring>

#include "graphics/software/sample_vector.h"
#include "graphics/software/vector_ops_avx2.h"

namespace velorin::blend_detail {

namespace {

VELORIN_VECTOR_INLINE long long loadPair(const uint8_t* p) {
    long long v;
    std::memcpy(&v, p, 8);
    return v;
}

struct W256 : VectorOps256 {
    // The positions a block has its source lines fetched ahead for.
    static constexpr int kAheadPoints = 1;
    static constexpr int kLanes = 8;

    VELORIN_VECTOR_INLINE static V laneIndex() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }

    VELORIN_VECTOR_INLINE static V add8(V a, V b) { return _mm256_add_epi8(a, b); }
    VELORIN_VECTOR_INLINE static V add32(V a, V b) { return _mm256_add_epi32(a, b); }
    VELORIN_VECTOR_INLINE static V mullo32(V a, V b) { return _mm256_mullo_epi32(a, b); }
    VELORIN_VECTOR_INLINE static V madd16(V a, V b) { return _mm256_madd_epi16(a, b); }
    // The low 16-bit half of each lane from a, the high one from b.
    VELORIN_VECTOR_INLINE static V blendHigh16(V a, V b) { return _mm256_blend_epi16(a, b, 0xAA); }
    template <int N>
    VELORIN_VECTOR_INLINE static V srli32(V a) {
        return _mm256_srli_epi32(a, N);
    }
    template <int N>
    VELORIN_VECTOR_INLINE static V slli32(V a) {
        return _mm256_slli_epi32(a, N);
    }
    template <int N>
    VELORIN_VECTOR_INLINE static V srai32(V a) {
        return _mm256_srai_epi32(a, N);
    }
    // Lanes 0 and 2 of a, then of b, within each 128-bit lane.
    VELORIN_VECTOR_INLINE static V evenLanes(V a, V b) {
        return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88));
    }
    // Lanes 1 and 3 of a, then of b, within each 128-bit lane.
    VELORIN_VECTOR_INLINE static V oddLanes(V a, V b) {
        return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0xDD));
    }
    // Four pairs from the row at r: samples a and b in the low 128 bits, c and d in the high ones.
    VELORIN_VECTOR_INLINE static V pairs(const uint8_t* r, const int32_t* offsets, int a, int b, int c,
                                         int d) {
        return _mm256_setr_epi64x(loadPair(r + offsets[a]), loadPair(r + offsets[b]),
                                  loadPair(r + offsets[c]), loadPair(r + offsets[d]));
    }
    VELORIN_VECTOR_INLINE static SamplePairs<W256> pairsAt(const uint8_t* base, int pitch, V offset) {
        // The offsets go through memory: read back one by one they cost a load each, where taking
        // them out of the register would cost the shuffle unit the loads below already keep busy.
        alignas(32) int32_t offsets[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets), offset);
        asm volatile("" : : "m"(offsets) : "memory");
        // Plain loads, which outrun gathers on the processors at hand.
        return {pairs(base, offsets, 0, 1, 4, 5), pairs(base, offsets, 2, 3, 6, 7),
                pairs(base + pitch, offsets, 0, 1, 4, 5), pairs(base + pitch, offsets, 2, 3, 6, 7)};
    }

    // Eight samples stepping no more than 6 / 7 of a pixel from the first one's pixel on reach at
    // most seven pixels further, the last one's right neighbour included.
    VELORIN_VECTOR_INLINE static bool alongFits(int32_t stepX) {
        return 7 * (stepX < 0 ? -int64_t(stepX) : int64_t(stepX)) + 0xFFFF < (int64_t(7) << 16);
    }
    // The eight pixels from first on lie inside the row.
    VELORIN_VECTOR_INLINE static bool alongInside(int32_t first, const SampleBounds& bounds) {
        return first + 7 <= bounds.right;
    }
    // Two loads and a permutation per group, from the eight pixels at row on (pixel first).
    VELORIN_VECTOR_INLINE static SamplePairs<W256> pairsAlong(const uint8_t* row, int pitch, V x,
                                                              int32_t first, const SampleBounds&) {
        const V top = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
        const V bottom = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + pitch));
        const V column = _mm256_sub_epi32(_mm256_srai_epi32(x, 16), _mm256_set1_epi32(first));
        const V right = _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1);
        const V a = _mm256_add_epi32(
            _mm256_permutevar8x32_epi32(column, _mm256_setr_epi32(0, 0, 1, 1, 4, 4, 5, 5)), right);
        const V b = _mm256_add_epi32(
            _mm256_permutevar8x32_epi32(column, _mm256_setr_epi32(2, 2, 3, 3, 6, 6, 7, 7)), right);
        return {_mm256_permutevar8x32_epi32(top, a), _mm256_permutevar8x32_epi32(top, b),
                _mm256_permutevar8x32_epi32(bottom, a), _mm256_permutevar8x32_epi32(bottom, b)};
    }
};

}  // namespace

int bilinearRunAvx2(uint8_t* out, int count, const uint8_t* base, int pitch, int32_t x0, int32_t y0,
                    int32_t stepX, int32_t stepY, const SampleBounds& bounds, bool opaque) {
    return bilinearRunOf<W256>(out, count, base, pitch, x0, y0, stepX, stepY, bounds, opaque);
}

}  // namespace velorin::blend_detail
