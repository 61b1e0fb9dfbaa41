// The vector sampler on 512-bit vectors: sixteen samples a block (sample_vector.h). This file is
// compiled for AVX-512 F and BW and reached only where the processor has them.
#include "graphics/software/sample_vector.h"
#include "graphics/software/vector_ops_avx512.h"

namespace velorin::blend_detail {

namespace {

struct W512 : VectorOps512 {
    // Two positions a block have their source lines fetched ahead, as a block of eight has one.
    static constexpr int kAheadPoints = 2;
    static constexpr int kLanes = 16;

    VELORIN_VECTOR_INLINE static V laneIndex() {
        return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    }

    VELORIN_VECTOR_INLINE static V add8(V a, V b) { return _mm512_add_epi8(a, b); }
    VELORIN_VECTOR_INLINE static V add32(V a, V b) { return _mm512_add_epi32(a, b); }
    VELORIN_VECTOR_INLINE static V mullo32(V a, V b) { return _mm512_mullo_epi32(a, b); }
    VELORIN_VECTOR_INLINE static V madd16(V a, V b) { return _mm512_madd_epi16(a, b); }
    // The low 16-bit half of each lane from a, the high one from b.
    VELORIN_VECTOR_INLINE static V blendHigh16(V a, V b) { return _mm512_mask_blend_epi16(0xAAAAAAAA, a, b); }
    template <int N>
    VELORIN_VECTOR_INLINE static V srli32(V a) {
        return _mm512_srli_epi32(a, N);
    }
    template <int N>
    VELORIN_VECTOR_INLINE static V slli32(V a) {
        return _mm512_slli_epi32(a, N);
    }
    template <int N>
    VELORIN_VECTOR_INLINE static V srai32(V a) {
        return _mm512_srai_epi32(a, N);
    }
    // Lanes 0 and 2 of a, then of b, within each 128-bit lane.
    VELORIN_VECTOR_INLINE static V evenLanes(V a, V b) {
        return _mm512_castps_si512(_mm512_shuffle_ps(_mm512_castsi512_ps(a), _mm512_castsi512_ps(b), 0x88));
    }
    // Lanes 1 and 3 of a, then of b, within each 128-bit lane.
    VELORIN_VECTOR_INLINE static V oddLanes(V a, V b) {
        return _mm512_castps_si512(_mm512_shuffle_ps(_mm512_castsi512_ps(a), _mm512_castsi512_ps(b), 0xDD));
    }
    // The pairs of the sixteen samples at the byte offsets from base, by gathers: on the processors
    // at hand an eight-lane gather outruns eight loads put into their lanes one by one (by inserts
    // or by masked broadcasts, whose offsets must also come out of the vector through memory), as
    // it does not at 256 bits.
    VELORIN_VECTOR_INLINE static SamplePairs<W512> pairsAt(const uint8_t* base, int pitch, V offset) {
        const __m256i a = _mm512_castsi512_si256(_mm512_permutexvar_epi32(
            _mm512_setr_epi32(0, 1, 4, 5, 8, 9, 12, 13, 0, 0, 0, 0, 0, 0, 0, 0), offset));
        const __m256i b = _mm512_castsi512_si256(_mm512_permutexvar_epi32(
            _mm512_setr_epi32(2, 3, 6, 7, 10, 11, 14, 15, 0, 0, 0, 0, 0, 0, 0, 0), offset));
        return {_mm512_i32gather_epi64(a, base, 1), _mm512_i32gather_epi64(b, base, 1),
                _mm512_i32gather_epi64(a, base + pitch, 1), _mm512_i32gather_epi64(b, base + pitch, 1)};
    }

    // Sixteen samples stepping less than 31 / 15 of a pixel from the first one's pixel on reach at
    // most 31 pixels further, the last one's right neighbour included: two 64-byte loads a row.
    VELORIN_VECTOR_INLINE static bool alongFits(int32_t stepX) {
        return 15 * (stepX < 0 ? -int64_t(stepX) : int64_t(stepX)) + 0xFFFF < (int64_t(31) << 16);
    }
    // Pixels past the row's end are left out of the loads under a mask.
    VELORIN_VECTOR_INLINE static bool alongInside(int32_t, const SampleBounds&) { return true; }
    VELORIN_VECTOR_INLINE static SamplePairs<W512> pairsAlong(const uint8_t* row, int pitch, V x,
                                                              int32_t first, const SampleBounds& bounds) {
        // The pixels of the 32 from first on that lie inside the row (first itself always does).
        const int64_t inside = std::min<int64_t>(bounds.right - first + 1, 32);
        const __mmask32 present = inside >= 32 ? ~__mmask32(0) : __mmask32((uint64_t(1) << inside) - 1);
        const __mmask16 low = __mmask16(present), high = __mmask16(present >> 16);
        const V top0 = _mm512_maskz_loadu_epi32(low, row);
        const V top1 = _mm512_maskz_loadu_epi32(high, row + 64);
        const V bottom0 = _mm512_maskz_loadu_epi32(low, row + pitch);
        const V bottom1 = _mm512_maskz_loadu_epi32(high, row + pitch + 64);
        const V column = _mm512_sub_epi32(_mm512_srai_epi32(x, 16), _mm512_set1_epi32(first));
        const V right = _mm512_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1);
        const V a = _mm512_add_epi32(
            _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 0, 1, 1, 4, 4, 5, 5, 8, 8, 9, 9, 12, 12, 13, 13),
                                     column),
            right);
        const V b = _mm512_add_epi32(
            _mm512_permutexvar_epi32(
                _mm512_setr_epi32(2, 2, 3, 3, 6, 6, 7, 7, 10, 10, 11, 11, 14, 14, 15, 15), column),
            right);
        return {_mm512_permutex2var_epi32(top0, a, top1), _mm512_permutex2var_epi32(top0, b, top1),
                _mm512_permutex2var_epi32(bottom0, a, bottom1),
                _mm512_permutex2var_epi32(bottom0, b, bottom1)};
    }
};

}  // namespace

int bilinearRunAvx512(uint8_t* out, int count, const uint8_t* base, int pitch, int32_t x0, int32_t y0,
                      int32_t stepX, int32_t stepY, const SampleBounds& bounds, bool opaque) {
    int done = bilinearRunOf<W512>(out, count, base, pitch, x0, y0, stepX, stepY, bounds, opaque);
    // Eight or more samples left: a block of eight, if the first of them is inside (the AVX2 run
    // relies on that as this one does).
    const int64_t x = int64_t(x0) + done * int64_t(stepX);
    const int64_t y = int64_t(y0) + done * int64_t(stepY);
    if (count - done >= 8 && (x >> 16) >= bounds.left && (x >> 16) < bounds.right &&
        (y >> 16) >= bounds.top && (y >> 16) < bounds.bottom) {
        done += bilinearRunAvx2(out + size_t(done) * 4, count - done, base, pitch, int32_t(x), int32_t(y),
                                stepX, stepY, bounds, opaque);
    }
    return done;
}

}  // namespace velorin::blend_detail
