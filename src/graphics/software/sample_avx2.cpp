// AVX2 version of the bilinear sampling that image layers use to make their screen-aligned copies:
// the same integer weights and the same truncations as the scalar loop, eight pixels at a time.
// Two bytes of a pixel are weighted in one 32-bit lane (each in its own 16-bit half): no weight
// is above 256, so a weighted byte stays below 65536.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "graphics/software/blend_kernels.h"
#include "graphics/software/sample_kernels.h"

namespace velorin::blend_detail {

namespace {

#define VELORIN_AVX2 __attribute__((target("avx2")))

inline long long load8(const uint8_t* p) {
    long long v;
    std::memcpy(&v, p, 8);
    return v;
}

// Four pixel pairs (a pixel and its right neighbour, one eight-byte load each) from the row at r:
// pixels a and b in the low 128 bits, c and d in the high ones.
VELORIN_AVX2 inline __m256i loadPairs(const uint8_t* r, const int32_t* offsets, int a, int b, int c, int d) {
    return _mm256_setr_epi64x(load8(r + offsets[a]), load8(r + offsets[b]), load8(r + offsets[c]),
                              load8(r + offsets[d]));
}

// (byte x weight) >> 8 for two bytes per 32-bit lane, each held in the high byte of its 16-bit
// half: the high half of the 16 x 16 product is exactly that.
VELORIN_AVX2 inline __m256i weigh(__m256i highBytes, __m256i weights) {
    return _mm256_mulhi_epu16(highBytes, weights);
}

// The weighted sums of one group of pixel pairs: top and bottom row, even bytes (0 and 2) and odd
// bytes (1 and 3) apart. Each pair's left and right sums are added, leaving the pixel's sum in
// the even 32-bit lanes.
struct Sums {
    __m256i even, odd;
};

VELORIN_AVX2 inline Sums weighGroup(__m256i top, __m256i bottom, __m256i topWeights, __m256i bottomWeights) {
    const __m256i high = _mm256_set1_epi32(int(0xFF00FF00u));
    const __m256i even = _mm256_add_epi16(weigh(_mm256_slli_epi16(top, 8), topWeights),
                                          weigh(_mm256_slli_epi16(bottom, 8), bottomWeights));
    const __m256i odd = _mm256_add_epi16(weigh(_mm256_and_si256(top, high), topWeights),
                                         weigh(_mm256_and_si256(bottom, high), bottomWeights));
    return {_mm256_add_epi16(even, _mm256_srli_epi64(even, 32)),
            _mm256_add_epi16(odd, _mm256_srli_epi64(odd, 32))};
}

// The pixel pairs of one block: group A holds pixels 0, 1, 4, 5 and group B pixels 2, 3, 6, 7, so
// that one shuffle at the end puts all eight in order.
struct Pairs {
    __m256i topA, topB, bottomA, bottomB;
};

// The pairs of eight samples at the 16.16 positions in x and y, one load each.
VELORIN_AVX2 inline Pairs loadPairsAt(const uint8_t* base, int pitch, __m256i x, __m256i y) {
    const __m256i offset =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(y, 16), _mm256_set1_epi32(pitch)),
                         _mm256_slli_epi32(_mm256_srai_epi32(x, 16), 2));
    // The offsets go through memory: read back one by one they cost a load each, where taking
    // them out of the register would cost the shuffle unit the loads below already keep busy.
    alignas(32) int32_t offsets[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(offsets), offset);
    asm volatile("" : : "m"(offsets) : "memory");
    // Plain loads, which outrun gathers on the processors at hand.
    return {loadPairs(base, offsets, 0, 1, 4, 5), loadPairs(base, offsets, 2, 3, 6, 7),
            loadPairs(base + pitch, offsets, 0, 1, 4, 5), loadPairs(base + pitch, offsets, 2, 3, 6, 7)};
}

// The same pairs when all eight samples read the same two rows, at row (the first sample's pixel)
// and the pixels seven to its right: two loads and a permutation per group. first is the first
// sample's pixel column.
VELORIN_AVX2 inline Pairs loadPairsAlong(const uint8_t* row, int pitch, __m256i x, int32_t first) {
    const __m256i top = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
    const __m256i bottom = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + pitch));
    const __m256i column = _mm256_sub_epi32(_mm256_srai_epi32(x, 16), _mm256_set1_epi32(first));
    const __m256i right = _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1);
    const __m256i a = _mm256_add_epi32(
        _mm256_permutevar8x32_epi32(column, _mm256_setr_epi32(0, 0, 1, 1, 4, 4, 5, 5)), right);
    const __m256i b = _mm256_add_epi32(
        _mm256_permutevar8x32_epi32(column, _mm256_setr_epi32(2, 2, 3, 3, 6, 6, 7, 7)), right);
    return {_mm256_permutevar8x32_epi32(top, a), _mm256_permutevar8x32_epi32(top, b),
            _mm256_permutevar8x32_epi32(bottom, a), _mm256_permutevar8x32_epi32(bottom, b)};
}

// The eight samples of the pairs at the 16.16 positions in x and y; alpha 255 when opaque.
VELORIN_AVX2 inline void block8(uint8_t* out, const Pairs& pairs, __m256i x, __m256i y, bool opaque) {
    const __m256i topA = pairs.topA, topB = pairs.topB, bottomA = pairs.bottomA, bottomB = pairs.bottomB;

    // The fractions in both 16-bit halves of each lane, so that every weight is too. Every factor
    // is below 65536 and so is every product: 16-bit multiplications are exact.
    const __m256i mask = _mm256_set1_epi32(0x00FF00FF);
    const auto fraction = [&](__m256i position) VELORIN_AVX2 {
        const __m256i f = _mm256_srli_epi32(_mm256_slli_epi32(position, 16), 24);
        return _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
    };
    const __m256i fx = fraction(x);
    const __m256i fy = fraction(y);
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i restX = _mm256_sub_epi16(_mm256_set1_epi16(255), fx);
    const __m256i restY = _mm256_sub_epi16(_mm256_set1_epi16(256), fy);
    const __m256i nextY = _mm256_add_epi16(fy, one);
    const auto weight = [&](__m256i a, __m256i b) VELORIN_AVX2 {
        return _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(a, b), 8), one);
    };
    const __m256i w00 = weight(restX, restY);
    const __m256i w10 = weight(fx, restY);
    const __m256i w01 = weight(restX, nextY);
    const __m256i w11 = weight(fx, nextY);
    // Within each 128-bit half, unpacking the low lanes gives the weights of pixels 0, 1 (4, 5)
    // beside those of their right neighbours, as group A lies; the high lanes match group B.
    const Sums a =
        weighGroup(topA, bottomA, _mm256_unpacklo_epi32(w00, w10), _mm256_unpacklo_epi32(w01, w11));
    const Sums b =
        weighGroup(topB, bottomB, _mm256_unpackhi_epi32(w00, w10), _mm256_unpackhi_epi32(w01, w11));

    // Each byte keeps the low eight bits of its sum, as a byte store would.
    const auto pack = [&](const Sums& sums) VELORIN_AVX2 {
        return _mm256_or_si256(_mm256_and_si256(sums.even, mask),
                               _mm256_slli_epi32(_mm256_and_si256(sums.odd, mask), 8));
    };
    __m256i pixels = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(pack(a)), _mm256_castsi256_ps(pack(b)), 0x88));
    if (opaque) pixels = _mm256_or_si256(pixels, _mm256_set1_epi32(int(0xFF000000u)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels);
}

// The positions x0 + i step for i = 0 to 7.
VELORIN_AVX2 inline __m256i positions(int32_t x0, int32_t step) {
    const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_add_epi32(_mm256_set1_epi32(x0), _mm256_mullo_epi32(_mm256_set1_epi32(step), index));
}

// The run of bilinearRunAvx2; kAlong: every block may read its pixels along one pair of rows.
template <bool kAlong>
VELORIN_AVX2 int bilinearRun(uint8_t* out, int count, const uint8_t* base, int pitch, int32_t x0, int32_t y0,
                             int32_t stepX, int32_t stepY, const SampleBounds& bounds, bool opaque) {
    __m256i x = positions(x0, stepX);
    __m256i y = positions(y0, stepY);
    const __m256i blockStepX = _mm256_set1_epi32(stepX * 8);
    const __m256i blockStepY = _mm256_set1_epi32(stepY * 8);
    int64_t lastX = int64_t(x0) + 7 * int64_t(stepX);
    int64_t lastY = int64_t(y0) + 7 * int64_t(stepY);
    int done = 0;
    // The first position is inside; the inside is convex, so a block whose last position is inside
    // too lies inside whole.
    while (done + 8 <= count && (lastX >> 16) >= bounds.left && (lastX >> 16) < bounds.right &&
           (lastY >> 16) >= bounds.top && (lastY >> 16) < bounds.bottom) {
        // Held inside the picture, so that both addresses stay within its pixels (a block runs only
        // when the picture has a row below its top one).
        const int64_t aheadX = std::clamp((lastX + bounds.aheadX) >> 16, bounds.left, bounds.right);
        const int64_t aheadY = std::clamp((lastY + bounds.aheadY) >> 16, bounds.top, bounds.bottom - 1);
        const uint8_t* ahead = base + aheadY * pitch + aheadX * 4;
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + pitch);
        if constexpr (kAlong) {
            // The eight pixels from the first sample's on must lie inside the row.
            const int32_t first = int32_t((lastX - 7 * int64_t(stepX)) >> 16);
            if (first + 7 <= bounds.right) {
                const uint8_t* row = base + ((lastY >> 16) * pitch) + int64_t(first) * 4;
                block8(out + size_t(done) * 4, loadPairsAlong(row, pitch, x, first), x, y, opaque);
            } else {
                block8(out + size_t(done) * 4, loadPairsAt(base, pitch, x, y), x, y, opaque);
            }
        } else {
            block8(out + size_t(done) * 4, loadPairsAt(base, pitch, x, y), x, y, opaque);
        }
        x = _mm256_add_epi32(x, blockStepX);
        y = _mm256_add_epi32(y, blockStepY);
        lastX += 8 * int64_t(stepX);
        lastY += 8 * int64_t(stepY);
        done += 8;
    }
    return done;
}

}  // namespace

VELORIN_AVX2 int bilinearRunAvx2(uint8_t* out, int count, const uint8_t* base, int pitch, int32_t x0,
                                 int32_t y0, int32_t stepX, int32_t stepY, const SampleBounds& bounds,
                                 bool opaque) {
    // A row of a picture only scaled, enlarged no more than 7 / 6 times: eight samples from the
    // first one's pixel on reach at most seven pixels further, the last one's right neighbour
    // included, all on one pair of rows.
    if (stepY == 0 && stepX >= 0 && 7 * int64_t(stepX) + 0xFFFF < (int64_t(7) << 16))
        return bilinearRun<true>(out, count, base, pitch, x0, y0, stepX, stepY, bounds, opaque);
    return bilinearRun<false>(out, count, base, pitch, x0, y0, stepX, stepY, bounds, opaque);
}

}  // namespace velorin::blend_detail
