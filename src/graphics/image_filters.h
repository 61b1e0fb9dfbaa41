#pragma once
// In-place filters over the pixels of a four-byte surface (B, G, R, A): the edits a script makes to a
// layer's picture. The caller locks the surface (and the blended image) around each call. An 8-bit
// surface, or one without pixels, is left as it is.
#include <cstdint>

#include "graphics/surface.h"

namespace velorin {

// B, G and R become 255 minus themselves.
void filterNegative(ISurface& surface);
// R, G and B become the luma 0.298912 R + 0.586611 G + 0.114478 B, truncated.
void filterGray(ISurface& surface);
// The luma y gives R (y x 240) >> 8, G (y x 200) >> 8, B (y x 145) >> 8.
void filterSepia(ISurface& surface);
// Each byte of color (0xAARRGGBB) is added to the pixel's byte at the same place, each sum held at
// 255.
void filterAdd(ISurface& surface, uint32_t color);
// B, G and R are scaled by the colour's bytes 0, 1 and 2 over 256.
void filterMultiply(ISurface& surface, uint32_t color);
// Draws image with its top-left corner at (left, top) of the surface, in the normal blend at full
// opacity, over the part of it that falls on the surface. Only four-byte surfaces meet.
void blendImageOnto(ISurface& surface, ISurface& image, int left, int top);

}  // namespace velorin
