#pragma once
// The vector sampler's run of blocks: the bilinear samples of a picture's composed copy (or of a
// picture drawn straight), eight or sixteen at a time, along one row for as long as every sample's
// 2 x 2 neighbourhood lies inside the picture.
#include <cstdint>

namespace velorin::blend_detail {

// A pixel at (x, y) has its neighbourhood inside when left <= x < right and top <= y < bottom.
// aheadX and aheadY lead from a position to one a few target rows further on (16.16): the source
// lines there are fetched ahead while the block is sampled.
struct SampleBounds {
    int64_t left, top, right, bottom;
    int64_t aheadX = 0, aheadY = 0;
};

// Samples blocks of eight at the 16.16 positions (x0 + i stepX, y0 + i stepY) into out, with the
// weights and truncations of an image layer's composed copy, while a whole block fits in count and
// its last position has its neighbourhood inside bounds; the first position must have. Returns the
// samples written, a multiple of eight. The picture is below 32768 pixels each way and its rows
// start at base, pitch bytes apart. opaque: the alpha byte is 255, else the weighted alpha.
int bilinearRunAvx2(uint8_t* out, int count, const uint8_t* base, int pitch, int32_t x0, int32_t y0,
                    int32_t stepX, int32_t stepY, const SampleBounds& bounds, bool opaque);
// The same in blocks of sixteen, then one of eight where at least eight samples are left; needs
// AVX-512 F and BW. Returns a multiple of eight.
int bilinearRunAvx512(uint8_t* out, int count, const uint8_t* base, int pitch, int32_t x0, int32_t y0,
                      int32_t stepX, int32_t stepY, const SampleBounds& bounds, bool opaque);

}  // namespace velorin::blend_detail
