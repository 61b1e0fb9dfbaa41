// AVX2 version of the bilinear sampling that image layers use to make their screen-aligned copies:
// the same integer weights and the same truncations as the scalar loop, eight pixels at a time.
// Two bytes of a pixel are weighted in one 32-bit lane (each in its own 16-bit half): no weight
// is above 256, so a weighted byte stays below 65536.
#include <immintrin.h>

#include <cstring>

#include "graphics/software/blend_kernels.h"

namespace velorin::blend_detail {

namespace {

#define VELORIN_AVX2 __attribute__((target("avx2")))

// The four weighted samples of one pair of bytes (0 and 2, or 1 and 3 after a shift), summed.
VELORIN_AVX2 inline __m256i weighPair(__m256i p00, __m256i p10, __m256i p01, __m256i p11, __m256i w00,
                                      __m256i w10, __m256i w01, __m256i w11) {
    const __m256i low = _mm256_set1_epi32(0x00FF00FF);
    auto term = [&](__m256i p, __m256i w) VELORIN_AVX2 {
        return _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(p, low), w), 8);
    };
    return _mm256_add_epi16(_mm256_add_epi16(term(p00, w00), term(p10, w10)),
                            _mm256_add_epi16(term(p01, w01), term(p11, w11)));
}

inline long long load8(const uint8_t* p) {
    long long v;
    std::memcpy(&v, p, 8);
    return v;
}

// A weight in both 16-bit halves of its lane.
VELORIN_AVX2 inline __m256i bothHalves(__m256i w) { return _mm256_or_si256(w, _mm256_slli_epi32(w, 16)); }

}  // namespace

VELORIN_AVX2 void bilinearBlock8Avx2(uint8_t* out, const uint8_t* base, int pitch, int32_t x0, int32_t y0,
                                     int32_t stepX, int32_t stepY, bool sourceRgb, bool outRgb) {
    const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i x =
        _mm256_add_epi32(_mm256_set1_epi32(x0), _mm256_mullo_epi32(_mm256_set1_epi32(stepX), index));
    const __m256i y =
        _mm256_add_epi32(_mm256_set1_epi32(y0), _mm256_mullo_epi32(_mm256_set1_epi32(stepY), index));
    const __m256i v255 = _mm256_set1_epi32(255);
    const __m256i v256 = _mm256_set1_epi32(256);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i fx = _mm256_and_si256(_mm256_srai_epi32(x, 8), v255);
    const __m256i fy = _mm256_and_si256(_mm256_srai_epi32(y, 8), v255);
    const __m256i offset =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(y, 16), _mm256_set1_epi32(pitch)),
                         _mm256_slli_epi32(_mm256_srai_epi32(x, 16), 2));
    // Each pixel and its right neighbour are one eight-byte load per row: plain loads, which outrun
    // gathers on the processors at hand.
    alignas(32) int32_t offsets[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(offsets), offset);
    struct Pair {
        __m256i left, right;
    };
    auto loadRow = [&](const uint8_t* r) VELORIN_AVX2 {
        const __m256i first = _mm256_setr_epi64x(load8(r + offsets[0]), load8(r + offsets[1]),
                                                 load8(r + offsets[2]), load8(r + offsets[3]));
        const __m256i second = _mm256_setr_epi64x(load8(r + offsets[4]), load8(r + offsets[5]),
                                                  load8(r + offsets[6]), load8(r + offsets[7]));
        // Left pixels from the even elements, right ones from the odd, back in pixel order.
        return Pair{
            _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(
                                         _mm256_castsi256_ps(first), _mm256_castsi256_ps(second), 0x88)),
                                     0xD8),
            _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(
                                         _mm256_castsi256_ps(first), _mm256_castsi256_ps(second), 0xDD)),
                                     0xD8)};
    };
    const auto [p00, p10] = loadRow(base);
    const auto [p01, p11] = loadRow(base + pitch);

    // Every factor is below 65536 and so is every product: 16-bit multiplications are exact.
    const __m256i restX = _mm256_sub_epi32(v255, fx);
    const __m256i restY = _mm256_sub_epi32(v256, fy);
    const __m256i nextY = _mm256_add_epi32(fy, one);
    auto weight = [&](__m256i a, __m256i b) VELORIN_AVX2 {
        return bothHalves(_mm256_add_epi32(_mm256_srli_epi32(_mm256_mullo_epi16(a, b), 8), one));
    };
    const __m256i w00 = weight(restX, restY);
    const __m256i w10 = weight(fx, restY);
    const __m256i w01 = weight(restX, nextY);
    const __m256i w11 = weight(fx, nextY);

    const __m256i even = weighPair(p00, p10, p01, p11, w00, w10, w01, w11);
    const __m256i odd = weighPair(_mm256_srli_epi32(p00, 8), _mm256_srli_epi32(p10, 8),
                                  _mm256_srli_epi32(p01, 8), _mm256_srli_epi32(p11, 8), w00, w10, w01, w11);
    // Each byte keeps the low eight bits of its sum, as a byte store would.
    __m256i pixels = _mm256_or_si256(_mm256_and_si256(even, _mm256_set1_epi32(0x00FF00FF)),
                                     _mm256_slli_epi32(_mm256_and_si256(odd, v255), 8));
    if (sourceRgb || outRgb) {
        pixels = _mm256_or_si256(pixels, _mm256_set1_epi32(int(0xFF000000u)));
    } else {
        pixels = _mm256_or_si256(pixels,
                                 _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(odd, 16), v255), 24));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels);
}

}  // namespace velorin::blend_detail
