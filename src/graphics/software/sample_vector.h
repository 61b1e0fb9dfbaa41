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
// A width W provides the vector type V, kLanes (32-bit lanes, one sample each), kAheadPoints (the
// positions of a block whose source lines are fetched ahead), the lane operations below, and the
// two ways of reading a block's pixel pairs: pairsAt (one eight-byte load per pair) and pairsAlong
// (a few wide loads and permutations, when the block reads a few pixels of one pair of rows).
// Every shuffle and unpack used on the sums works within 128-bit lanes, which is what makes one
// source serve both widths.
#include <algorithm>
#include <cstdint>

#include "graphics/software/sample_kernels.h"
#include "graphics/software/vector_ops.h"

namespace velorin::blend_detail {
namespace {

template <class W>
using SampleVec = typename W::V;

// The pixel pairs (a pixel and its right neighbour) of one block, top and bottom row: group A holds
// the pairs of samples 4k and 4k + 1, group B those of 4k + 2 and 4k + 3, so that one in-lane
// shuffle at the end puts the samples in order.
template <class W>
struct SamplePairs {
    SampleVec<W> topA, topB, bottomA, bottomB;
};

// The weighted bytes of one group of pixel pairs, top and bottom row added, each byte the low
// eight bits of its sum: the left pixels' in the even 32-bit lanes, the right neighbours' in the
// odd ones. Only the low eight bits of each sum are kept in the end, so the left and right parts
// can be added after that as bytes. (byte x weight) >> 8 is the high half of the 16 x 16 product
// of the byte held in the high byte of its 16-bit half; even bytes (0 and 2) and odd bytes (1 and
// 3) are weighed apart.
template <class W>
VELORIN_VECTOR_INLINE SampleVec<W> weighGroup(SampleVec<W> top, SampleVec<W> bottom, SampleVec<W> topWeights,
                                              SampleVec<W> bottomWeights) {
    using V = SampleVec<W>;
    const V high = W::set1_32(int(0xFF00FF00u));
    const V even = W::add16(W::mulhiu16(W::template slli16<8>(top), topWeights),
                            W::mulhiu16(W::template slli16<8>(bottom), bottomWeights));
    const V odd = W::add16(W::mulhiu16(W::and_(top, high), topWeights),
                           W::mulhiu16(W::and_(bottom, high), bottomWeights));
    return W::select(W::set1_32(0x00FF00FF), even, W::template slli32<8>(odd));
}

// The samples of the pairs at the 16.16 positions x and y; alpha 255 when opaque.
template <class W>
VELORIN_VECTOR_INLINE void sampleBlock(uint8_t* out, const SamplePairs<W>& pairs, SampleVec<W> x,
                                       SampleVec<W> y, bool opaque) {
    using V = SampleVec<W>;
    // The fractions (bits 8 to 15 of a position) in both 16-bit halves of each lane, so that every
    // weight is too: fy as it is, fx times 256. Every factor is below 65536: 16-bit
    // multiplications are exact, and (a x b) >> 8 is the high half of (a x 256) x b.
    const V fx256 = W::shuffle8(x, W::pattern(-1, 1, -1, 1, -1, 5, -1, 5, -1, 9, -1, 9, -1, 13, -1, 13));
    const V fy = W::shuffle8(y, W::pattern(1, -1, 1, -1, 5, -1, 5, -1, 9, -1, 9, -1, 13, -1, 13, -1));
    const V one = W::set1_16(1);
    const V restX256 = W::sub16(W::set1_16(255 << 8), fx256);
    const V restY = W::sub16(W::set1_16(256), fy);
    const V nextY = W::add16(fy, one);
    const auto weight = [&](V a256, V b) { return W::add16(W::mulhiu16(a256, b), one); };
    const V w00 = weight(restX256, restY);
    const V w10 = weight(fx256, restY);
    const V w01 = weight(restX256, nextY);
    const V w11 = weight(fx256, nextY);
    // Within each 128-bit lane, unpacking the low 32-bit lanes gives the weights of samples 4k and
    // 4k + 1 beside those of their right neighbours, as group A lies; the high lanes match group B.
    const V a = weighGroup<W>(pairs.topA, pairs.bottomA, W::unpacklo32(w00, w10), W::unpacklo32(w01, w11));
    const V b = weighGroup<W>(pairs.topB, pairs.bottomB, W::unpackhi32(w00, w10), W::unpackhi32(w01, w11));
    // Each byte keeps the low eight bits of its sum, as a byte store would.
    V pixels = W::add8(W::evenLanes(a, b), W::oddLanes(a, b));
    if (opaque) pixels = W::or_(pixels, W::set1_32(int(0xFF000000u)));
    W::store(out, pixels);
}

// The positions x0 + i step for each lane i.
template <class W>
VELORIN_VECTOR_INLINE SampleVec<W> lanePositions(int32_t x0, int32_t step) {
    return W::add32(W::set1_32(x0), W::mullo32(W::set1_32(step), W::laneIndex()));
}

// The byte offsets from base of the pixels at the 16.16 positions x and y (inside the picture, so
// not negative). kShortPitch: pitch is below 32768, and each offset is one sum of two 16 x 16
// products, pixel row x pitch + pixel column x 4.
template <class W, bool kShortPitch>
VELORIN_VECTOR_INLINE SampleVec<W> pixelOffsets(int pitch, SampleVec<W> x, SampleVec<W> y) {
    if constexpr (kShortPitch) {
        return W::madd16(W::blendHigh16(W::template srli32<16>(x), y), W::set1_32(pitch << 16 | 4));
    } else {
        return W::add32(W::mullo32(W::template srai32<16>(y), W::set1_32(pitch)),
                        W::template slli32<2>(W::template srai32<16>(x)));
    }
}

// Samples blocks of W::kLanes while a whole block fits in count and lies inside bounds (see
// sample_kernels.h); returns the samples written. kAlong: the caller found that the steps let a
// block read along a pair of rows (W::alongFits); each block still checks that its pixels are
// there to be read that way.
template <class W, bool kAlong, bool kShortPitch>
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
    // Held here, as the stores to out could otherwise change them for the compiler.
    const int64_t left = bounds.left, top = bounds.top, right = bounds.right, bottom = bounds.bottom;
    const int64_t aheadX = bounds.aheadX, aheadY = bounds.aheadY;
    int done = 0;
    // The first position is inside; the inside is convex, so a block whose last position is inside
    // too lies inside whole.
    while (done + kLanes <= count && (lastX >> 16) >= left && (lastX >> 16) < right && (lastY >> 16) >= top &&
           (lastY >> 16) < bottom) {
        // A prefetch never faults, so the address is not held inside the picture: near its edges
        // the hint may point past it, which costs nothing. Worked out in integers, as a pointer
        // outside the picture may not be formed.
        for (int point = 0; point < W::kAheadPoints; ++point) {
            const int64_t back = int64_t(point) * (kLanes / W::kAheadPoints);
            const uintptr_t ahead =
                uintptr_t(base) + uintptr_t(((lastY - back * stepY + aheadY) >> 16) * pitch +
                                            ((lastX - back * stepX + aheadX) >> 16) * 4);
            __builtin_prefetch(reinterpret_cast<const void*>(ahead));
            __builtin_prefetch(reinterpret_cast<const void*>(ahead + uintptr_t(int64_t(pitch))));
        }
        uint8_t* to = out + size_t(done) * 4;
        if constexpr (kAlong) {
            // The leftmost pixel the block reads; a mirrored row runs right to left.
            const int32_t first = int32_t(std::min(firstX, lastX) >> 16);
            if (W::alongInside(first, bounds)) {
                const uint8_t* row = base + (lastY >> 16) * pitch + int64_t(first) * 4;
                sampleBlock<W>(to, W::pairsAlong(row, pitch, x, first, bounds), x, y, opaque);
            } else {
                sampleBlock<W>(to, W::pairsAt(base, pitch, pixelOffsets<W, kShortPitch>(pitch, x, y)), x, y,
                               opaque);
            }
        } else {
            sampleBlock<W>(to, W::pairsAt(base, pitch, pixelOffsets<W, kShortPitch>(pitch, x, y)), x, y,
                           opaque);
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
    // Reading along, a block rarely needs the offsets.
    if (stepY == 0 && W::alongFits(stepX))
        return bilinearBlocks<W, true, false>(out, count, base, pitch, x0, y0, stepX, stepY, bounds, opaque);
    if (pitch < 32768)
        return bilinearBlocks<W, false, true>(out, count, base, pitch, x0, y0, stepX, stepY, bounds, opaque);
    return bilinearBlocks<W, false, false>(out, count, base, pitch, x0, y0, stepX, stepY, bounds, opaque);
}

}  // namespace
}  // namespace velorin::blend_detail
