#pragma once
// The vector sampler's run of blocks, written once over a vector width: sample_avx2.cpp
// instantiates it with 256-bit vectors (eight samples a block), sample_avx512.cpp with 512-bit ones
// (sixteen), each file compiled for its instruction set. Everything here is a template over the
// width or sits in this header's unnamed namespace, so neither file's machine code can be picked
// for the other.
//
// The weights and truncations are those of the scalar loop in picture_sampler.cpp. Two bytes of a
// pixel are weighted in one 32-bit lane (each in its own 16-bit half): no weight is above 256, so a
// weighted byte stays below 65536.
//
// A width W provides the vector type V, kLanes (32-bit lanes, one sample each), the lane operations
// below, and the two ways of reading a block's pixel pairs: pairsAt (one eight-byte load per pair)
// and pairsAlong (a few wide loads and permutations, when the block reads few pixels of few rows).
// Every shuffle and unpack used on the sums works within 128-bit lanes, which is what makes one
// source serve both widths.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "graphics/software/sample_kernels.h"

namespace velorin::blend_detail {
namespace {

template <class W>
using SampleVec = typename W::V;

// The block's pieces pass vectors by value and must melt into the loop: called, they would pass
// them through memory.
#define VELORIN_SAMPLE_INLINE [[gnu::always_inline]] inline

// The pixel pairs (a pixel and its right neighbour) of one block, top and bottom row: group A holds
// the pairs of samples 4k and 4k + 1, group B those of 4k + 2 and 4k + 3, so that one in-lane
// shuffle at the end puts the samples in order.
template <class W>
struct SamplePairs {
    SampleVec<W> topA, topB, bottomA, bottomB;
};

// The weighted sums of one group of pixel pairs: even bytes (0 and 2) and odd bytes (1 and 3)
// apart. Each pair's left and right sums are added, leaving the pixel's sum in the even 32-bit
// lanes. (byte x weight) >> 8 is the high half of the 16 x 16 product of the byte held in the high
// byte of its 16-bit half.
template <class W>
struct SampleSums {
    SampleVec<W> even, odd;
};

template <class W>
VELORIN_SAMPLE_INLINE SampleSums<W> weighGroup(SampleVec<W> top, SampleVec<W> bottom, SampleVec<W> topWeights,
                         SampleVec<W> bottomWeights) {
    using V = SampleVec<W>;
    const V high = W::set1_32(int(0xFF00FF00u));
    const V even = W::add16(W::mulhiu16(W::template slli16<8>(top), topWeights),
                            W::mulhiu16(W::template slli16<8>(bottom), bottomWeights));
    const V odd = W::add16(W::mulhiu16(W::and_(top, high), topWeights),
                           W::mulhiu16(W::and_(bottom, high), bottomWeights));
    return {W::add16(even, W::template srli64<32>(even)), W::add16(odd, W::template srli64<32>(odd))};
}

// The samples of the pairs at the 16.16 positions x and y; alpha 255 when opaque.
template <class W>
VELORIN_SAMPLE_INLINE void sampleBlock(uint8_t* out, const SamplePairs<W>& pairs, SampleVec<W> x, SampleVec<W> y, bool opaque) {
    using V = SampleVec<W>;
    // The fractions in both 16-bit halves of each lane, so that every weight is too. Every factor
    // is below 65536 and so is every product: 16-bit multiplications are exact.
    const auto fraction = [](V position) {
        const V f = W::template srli32<24>(W::template slli32<16>(position));
        return W::or_(f, W::template slli32<16>(f));
    };
    const V fx = fraction(x);
    const V fy = fraction(y);
    const V one = W::set1_16(1);
    const V restX = W::sub16(W::set1_16(255), fx);
    const V restY = W::sub16(W::set1_16(256), fy);
    const V nextY = W::add16(fy, one);
    const auto weight = [&](V a, V b) { return W::add16(W::template srli16<8>(W::mullo16(a, b)), one); };
    const V w00 = weight(restX, restY);
    const V w10 = weight(fx, restY);
    const V w01 = weight(restX, nextY);
    const V w11 = weight(fx, nextY);
    // Within each 128-bit lane, unpacking the low 32-bit lanes gives the weights of samples 4k and
    // 4k + 1 beside those of their right neighbours, as group A lies; the high lanes match group B.
    const SampleSums<W> a = weighGroup<W>(pairs.topA, pairs.bottomA, W::unpacklo32(w00, w10),
                                          W::unpacklo32(w01, w11));
    const SampleSums<W> b = weighGroup<W>(pairs.topB, pairs.bottomB, W::unpackhi32(w00, w10),
                                          W::unpackhi32(w01, w11));
    // Each byte keeps the low eight bits of its sum, as a byte store would.
    const V low = W::set1_32(0x00FF00FF);
    const auto pack = [&](const SampleSums<W>& sums) {
        return W::select(low, sums.even, W::template slli32<8>(sums.odd));
    };
    V pixels = W::evenLanes(pack(a), pack(b));
    if (opaque) pixels = W::or_(pixels, W::set1_32(int(0xFF000000u)));
    W::store(out, pixels);
}

// The positions x0 + i step for each lane i.
template <class W>
VELORIN_SAMPLE_INLINE SampleVec<W> lanePositions(int32_t x0, int32_t step) {
    return W::add32(W::set1_32(x0), W::mullo32(W::set1_32(step), W::laneIndex()));
}

// The byte offsets from base of the pixels at the 16.16 positions x and y.
template <class W>
VELORIN_SAMPLE_INLINE SampleVec<W> pixelOffsets(int pitch, SampleVec<W> x, SampleVec<W> y) {
    return W::add32(W::mullo32(W::template srai32<16>(y), W::set1_32(pitch)),
                    W::template slli32<2>(W::template srai32<16>(x)));
}

// Samples blocks of W::kLanes while a whole block fits in count and lies inside bounds (see
// sample_kernels.h); returns the samples written. kAlong: the caller found that the steps let a
// block read along a pair of rows (W::alongFits); each block still checks that its pixels are
// there to be read that way.
template <class W, bool kAlong>
int bilinearBlocks(uint8_t* out, int count, const uint8_t* base, int pitch, int32_t x0, int32_t y0,
                   int32_t stepX, int32_t stepY, const SampleBounds& bounds, bool opaque) {
    using V = SampleVec<W>;
    constexpr int kLanes = W::kLanes;
    V x = lanePositions<W>(x0, stepX);
    V y = lanePositions<W>(y0, stepY);
    // Wrapping as the lanes do: the sum is only used while the block it reaches is inside.
    const V blockStepX = W::set1_32(int32_t(uint32_t(stepX) * kLanes));
    const V blockStepY = W::set1_32(int32_t(uint32_t(stepY) * kLanes));
    int64_t firstX = x0;
    int64_t lastX = int64_t(x0) + (kLanes - 1) * int64_t(stepX);
    int64_t lastY = int64_t(y0) + (kLanes - 1) * int64_t(stepY);
    int done = 0;
    // The first position is inside; the inside is convex, so a block whose last position is inside
    // too lies inside whole.
    while (done + kLanes <= count && (lastX >> 16) >= bounds.left && (lastX >> 16) < bounds.right &&
           (lastY >> 16) >= bounds.top && (lastY >> 16) < bounds.bottom) {
        // Held inside the picture, so that both addresses stay within its pixels (a block runs only
        // when the picture has a row below its top one).
        const int64_t aheadX = std::clamp((lastX + bounds.aheadX) >> 16, bounds.left, bounds.right);
        const int64_t aheadY = std::clamp((lastY + bounds.aheadY) >> 16, bounds.top, bounds.bottom - 1);
        const uint8_t* ahead = base + aheadY * pitch + aheadX * 4;
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + pitch);
        uint8_t* to = out + size_t(done) * 4;
        if constexpr (kAlong) {
            // The leftmost pixel the block reads; a mirrored row runs right to left.
            const int32_t first = int32_t(std::min(firstX, lastX) >> 16);
            if (W::alongInside(first, bounds)) {
                const uint8_t* row = base + (lastY >> 16) * pitch + int64_t(first) * 4;
                sampleBlock<W>(to, W::pairsAlong(row, pitch, x, first, bounds), x, y, opaque);
            } else {
                sampleBlock<W>(to, W::pairsAt(base, pitch, pixelOffsets<W>(pitch, x, y)), x, y, opaque);
            }
        } else {
            sampleBlock<W>(to, W::pairsAt(base, pitch, pixelOffsets<W>(pitch, x, y)), x, y, opaque);
        }
        x = W::add32(x, blockStepX);
        y = W::add32(y, blockStepY);
        firstX += kLanes * int64_t(stepX);
        lastX += kLanes * int64_t(stepX);
        lastY += kLanes * int64_t(stepY);
        done += kLanes;
    }
    return done;
}

// The run of one width: reading along a pair of rows when the steps allow it for the whole run.
template <class W>
int bilinearRunOf(uint8_t* out, int count, const uint8_t* base, int pitch, int32_t x0, int32_t y0,
                  int32_t stepX, int32_t stepY, const SampleBounds& bounds, bool opaque) {
    if (stepY == 0 && W::alongFits(stepX))
        return bilinearBlocks<W, true>(out, count, base, pitch, x0, y0, stepX, stepY, bounds, opaque);
    return bilinearBlocks<W, false>(out, count, base, pitch, x0, y0, stepX, stepY, bounds, opaque);
}

}  // namespace
}  // namespace velorin::blend_detail
