#pragma once
// Inside the blend family: the row kernels that have vector versions, and the switch between
// them. Every vector kernel gives the same bytes as its scalar kernel; tests run both on the same
// pixels through setSimdLevel.
#include <cstdint>

namespace velorin::blend_detail {

enum class SimdLevel { Scalar = 0, Avx2 = 1, Avx512 = 2 };

// The best level this processor runs.
SimdLevel supportedSimdLevel();
SimdLevel simdLevel();
// Chooses the kernels; a level above supportedSimdLevel() selects that one instead.
void setSimdLevel(SimdLevel level);

// Normal composition of a straight-alpha source over a straight-alpha destination, one row of
// count pixels. opacity 256 gives the opaque routine, since (256 x sigma) >> 8 = sigma.
void normalArgbToArgbRowScalar(uint8_t* dst, const uint8_t* src, int count, int opacity);
void normalArgbToArgbRowAvx2(uint8_t* dst, const uint8_t* src, int count, int opacity);
// Needs AVX-512 F and BW (and AVX2 for its tail).
void normalArgbToArgbRowAvx512(uint8_t* dst, const uint8_t* src, int count, int opacity);

// Normal composition of a straight-alpha source onto a colour-only destination (whose fourth byte
// is left alone), one row; opacity 256 gives the opaque routine.
void normalArgbToRgbRowScalar(uint8_t* dst, const uint8_t* src, int count, int opacity);
void normalArgbToRgbRowAvx2(uint8_t* dst, const uint8_t* src, int count, int opacity);

// A colour-only source faded by opacity (0 to 255) onto a colour-only destination, one row; the
// destination's fourth byte is left alone.
void normalRgbToRgbRowScalar(uint8_t* dst, const uint8_t* src, int count, int opacity);
void normalRgbToRgbRowAvx2(uint8_t* dst, const uint8_t* src, int count, int opacity);

// Eight bilinear samples of a four-byte picture whose rows start at base, pitch bytes apart, with
// the weights and truncations of an image layer's composed copy, at the 16.16 positions
// (x0 + i stepX, y0 + i stepY) for i = 0 to 7. Each position must have its pixel and the pixels to
// its right and below inside the picture. The alpha byte is 255 when sourceRgb or outRgb, else the
// weighted alpha.
void bilinearBlock8Avx2(uint8_t* out, const uint8_t* base, int pitch, int32_t x0, int32_t y0, int32_t stepX,
                        int32_t stepY, bool sourceRgb, bool outRgb);

// Dividing a colour numerator N by the float F(A) = A / 255 and truncating equals
// (N x magic[A]) >> kQuotientShift for every N whose quotient is at most 255 (the only quotients
// that occur). Entry 0 is 0. Null when some entry could not be proven at start-up, in which case
// the scalar kernels divide as written and the vector kernels are never chosen.
constexpr int kQuotientShift = 20;
const uint32_t* quotientMagic();

}  // namespace velorin::blend_detail
