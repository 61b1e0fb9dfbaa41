// AVX-512 version of the vector sampler's run along one pair of rows (a picture only scaled):
// sixteen samples a block, with the weights and truncations of the AVX2 blocks, which are those of
// the scalar loop.
#include <immintrin.h>

#include "graphics/software/sample_kernels.h"

// GCC 12's AVX-512 headers build their "undefined" pass-through operands from self-initialised
// variables, which its own uninitialised-use warnings then report wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace velorin::blend_detail {

namespace {

#define VELORIN_AVX512 __attribute__((target("avx512f,avx512bw")))

// The weighted sums of one group of pixel pairs, as weighGroup in the AVX2 sampler.
struct Sums {
    __m512i even, odd;
};

VELORIN_AVX512 inline Sums weighGroup(__m512i top, __m512i bottom, __m512i topWeights, __m512i bottomWeights) {
    const __m512i high = _mm512_set1_epi32(int(0xFF00FF00u));
    const __m512i even = _mm512_add_epi16(_mm512_mulhi_epu16(_mm512_slli_epi16(top, 8), topWeights),
                                          _mm512_mulhi_epu16(_mm512_slli_epi16(bottom, 8), bottomWeights));
    const __m512i odd = _mm512_add_epi16(_mm512_mulhi_epu16(_mm512_and_si512(top, high), topWeights),
                                         _mm512_mulhi_epu16(_mm512_and_si512(bottom, high), bottomWeights));
    return {_mm512_add_epi16(even, _mm512_srli_epi64(even, 32)), _mm512_add_epi16(odd, _mm512_srli_epi64(odd, 32))};
}

// Sixteen samples at the 16.16 positions x (one row, y's fraction fy) from the sixteen pixels at
// row on: group A holds the pairs of pixels 4k and 4k + 1, group B those of 4k + 2 and 4k + 3.
VELORIN_AVX512 inline void block16(uint8_t* out, const uint8_t* row, int pitch, __m512i x, int32_t first,
                                   __m512i fy, bool opaque) {
    const __m512i top = _mm512_loadu_si512(row);
    const __m512i bottom = _mm512_loadu_si512(row + pitch);
    const __m512i column = _mm512_sub_epi32(_mm512_srai_epi32(x, 16), _mm512_set1_epi32(first));
    const __m512i right = _mm512_set_epi32(1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0);
    const __m512i a = _mm512_add_epi32(
        _mm512_permutexvar_epi32(_mm512_set_epi32(13, 13, 12, 12, 9, 9, 8, 8, 5, 5, 4, 4, 1, 1, 0, 0), column),
        right);
    const __m512i b = _mm512_add_epi32(
        _mm512_permutexvar_epi32(_mm512_set_epi32(15, 15, 14, 14, 11, 11, 10, 10, 7, 7, 6, 6, 3, 3, 2, 2), column),
        right);
    const __m512i topA = _mm512_permutexvar_epi32(a, top);
    const __m512i topB = _mm512_permutexvar_epi32(b, top);
    const __m512i bottomA = _mm512_permutexvar_epi32(a, bottom);
    const __m512i bottomB = _mm512_permutexvar_epi32(b, bottom);

    const __m512i f = _mm512_srli_epi32(_mm512_slli_epi32(x, 16), 24);
    const __m512i fx = _mm512_or_si512(f, _mm512_slli_epi32(f, 16));
    const __m512i one = _mm512_set1_epi16(1);
    const __m512i restX = _mm512_sub_epi16(_mm512_set1_epi16(255), fx);
    const __m512i restY = _mm512_sub_epi16(_mm512_set1_epi16(256), fy);
    const __m512i nextY = _mm512_add_epi16(fy, one);
    const auto weight = [&](__m512i p, __m512i q) VELORIN_AVX512 {
        return _mm512_add_epi16(_mm512_srli_epi16(_mm512_mullo_epi16(p, q), 8), one);
    };
    const __m512i w00 = weight(restX, restY);
    const __m512i w10 = weight(fx, restY);
    const __m512i w01 = weight(restX, nextY);
    const __m512i w11 = weight(fx, nextY);
    const Sums sa = weighGroup(topA, bottomA, _mm512_unpacklo_epi32(w00, w10), _mm512_unpacklo_epi32(w01, w11));
    const Sums sb = weighGroup(topB, bottomB, _mm512_unpackhi_epi32(w00, w10), _mm512_unpackhi_epi32(w01, w11));

    // Each byte keeps the low eight bits of its sum, as a byte store would.
    const __m512i mask = _mm512_set1_epi32(0x00FF00FF);
    const auto pack = [&](const Sums& sums) VELORIN_AVX512 {
        return _mm512_or_si512(_mm512_and_si512(sums.even, mask),
                               _mm512_slli_epi32(_mm512_and_si512(sums.odd, mask), 8));
    };
    __m512i pixels = _mm512_castps_si512(
        _mm512_shuffle_ps(_mm512_castsi512_ps(pack(sa)), _mm512_castsi512_ps(pack(sb)), 0x88));
    if (opaque) pixels = _mm512_or_si512(pixels, _mm512_set1_epi32(int(0xFF000000u)));
    _mm512_storeu_si512(out, pixels);
}

}  // namespace

VELORIN_AVX512 int bilinearAlongAvx512(uint8_t* out, int count, const uint8_t* base, int pitch, int32_t x0,
                                       int32_t y0, int32_t stepX, const SampleBounds& bounds, bool opaque) {
    // Sixteen samples from the first one's pixel on reach at most fifteen pixels further, the last
    // one's right neighbour included.
    if (stepX < 0 || 15 * int64_t(stepX) + 0xFFFF >= (int64_t(15) << 16)) return 0;
    const __m512i index = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    __m512i x = _mm512_add_epi32(_mm512_set1_epi32(x0), _mm512_mullo_epi32(_mm512_set1_epi32(stepX), index));
    const __m512i blockStep = _mm512_set1_epi32(stepX * 16);
    const int32_t f = (y0 >> 8) & 255;
    const __m512i fy = _mm512_set1_epi32(f | f << 16);
    const int64_t rowIndex = int64_t(y0) >> 16;
    const uint8_t* row = base + rowIndex * pitch;
    int64_t firstX = x0;
    int done = 0;
    while (done + 16 <= count) {
        const int64_t first = firstX >> 16;
        const int64_t last = (firstX + 15 * int64_t(stepX)) >> 16;
        // The whole block's neighbourhoods and the sixteen pixels it reads lie inside the picture.
        if (first < bounds.left || last >= bounds.right || first + 15 > bounds.right) break;
        block16(out + size_t(done) * 4, row + first * 4, pitch, x, int32_t(first), fy, opaque);
        x = _mm512_add_epi32(x, blockStep);
        firstX += 16 * int64_t(stepX);
        done += 16;
    }
    return done;
}

}  // namespace velorin::blend_detail
