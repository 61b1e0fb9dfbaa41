#pragma once
// The blend family: compose a source surface onto a destination in one layer mode, with or without
// an opacity. One routine per combination so that the per-pixel loop has no branch but its skip
// test. Names: blend, mode, source kind (Rgb: treated as without alpha, Argb: straight alpha),
// To, destination kind (Rgb: PIXEL_BITS_24, Argb: PIXEL_BITS_32), and Opacity for the variants with
// an opacity (0 to 254; callers use the opaque routine at 255, and values outside 0..255 are
// clamped).
//
// The region's offset in its first rectangle is the position in the source, its offset in the
// second rectangle the position in the destination. Each routine locks the destination, then the
// source, and unlocks them in the same order. A region that is not valid, or that does not lie
// inside both surfaces, or a surface that is not four bytes per pixel, leaves everything unchanged.
//
// The colour-key routines skip source pixels whose low 24 bits (read little-endian: 0xRRGGBB)
// equal key.
//
// blendNormalRgbToRgb is the straight copy of all four bytes, with one exception: the fourth byte
// becomes 0xFF when either surface is PIXEL_BITS_24, whose fourth byte always reads as opaque.
#include <cstdint>

#include "foundation/blit_region.h"
#include "graphics/surface.h"

namespace velorin {

// Rgb destination (PIXEL_BITS_24).
void blendNormalRgbToRgb(ISurface& dst, ISurface& src, const CBlitRegion& region);
void blendNormalRgbToRgbOpacity(ISurface& dst, ISurface& src, const CBlitRegion& region, int opacity);
void blendNormalArgbToRgb(ISurface& dst, ISurface& src, const CBlitRegion& region);
void blendNormalArgbToRgbOpacity(ISurface& dst, ISurface& src, const CBlitRegion& region, int opacity);
void blendAddRgbToRgb(ISurface& dst, ISurface& src, const CBlitRegion& region);
void blendAddRgbToRgbOpacity(ISurface& dst, ISurface& src, const CBlitRegion& region, int opacity);
void blendAddArgbToRgb(ISurface& dst, ISurface& src, const CBlitRegion& region);
void blendAddArgbToRgbOpacity(ISurface& dst, ISurface& src, const CBlitRegion& region, int opacity);
void blendMultiplyRgbToRgb(ISurface& dst, ISurface& src, const CBlitRegion& region);
void blendMultiplyRgbToRgbOpacity(ISurface& dst, ISurface& src, const CBlitRegion& region, int opacity);
void blendMultiplyArgbToRgb(ISurface& dst, ISurface& src, const CBlitRegion& region);
void blendMultiplyArgbToRgbOpacity(ISurface& dst, ISurface& src, const CBlitRegion& region, int opacity);
void blendScreenRgbToRgb(ISurface& dst, ISurface& src, const CBlitRegion& region);
void blendScreenRgbToRgbOpacity(ISurface& dst, ISurface& src, const CBlitRegion& region, int opacity);
void blendScreenArgbToRgb(ISurface& dst, ISurface& src, const CBlitRegion& region);
void blendScreenArgbToRgbOpacity(ISurface& dst, ISurface& src, const CBlitRegion& region, int opacity);
void blendColorKeyToRgb(ISurface& dst, ISurface& src, const CBlitRegion& region, uint32_t key);
void blendColorKeyToRgbOpacity(ISurface& dst, ISurface& src, const CBlitRegion& region, uint32_t key,
                               int opacity);

// Argb destination (PIXEL_BITS_32).
void blendNormalRgbToArgb(ISurface& dst, ISurface& src, const CBlitRegion& region);
void blendNormalRgbToArgbOpacity(ISurface& dst, ISurface& src, const CBlitRegion& region, int opacity);
void blendNormalArgbToArgb(ISurface& dst, ISurface& src, const CBlitRegion& region);
void blendNormalArgbToArgbOpacity(ISurface& dst, ISurface& src, const CBlitRegion& region, int opacity);
void blendAddRgbToArgb(ISurface& dst, ISurface& src, const CBlitRegion& region);
void blendAddRgbToArgbOpacity(ISurface& dst, ISurface& src, const CBlitRegion& region, int opacity);
void blendAddArgbToArgb(ISurface& dst, ISurface& src, const CBlitRegion& region);
void blendAddArgbToArgbOpacity(ISurface& dst, ISurface& src, const CBlitRegion& region, int opacity);
void blendMultiplyRgbToArgb(ISurface& dst, ISurface& src, const CBlitRegion& region);
void blendMultiplyRgbToArgbOpacity(ISurface& dst, ISurface& src, const CBlitRegion& region, int opacity);
void blendMultiplyArgbToArgb(ISurface& dst, ISurface& src, const CBlitRegion& region);
void blendMultiplyArgbToArgbOpacity(ISurface& dst, ISurface& src, const CBlitRegion& region, int opacity);
void blendScreenRgbToArgb(ISurface& dst, ISurface& src, const CBlitRegion& region);
void blendScreenRgbToArgbOpacity(ISurface& dst, ISurface& src, const CBlitRegion& region, int opacity);
void blendScreenArgbToArgb(ISurface& dst, ISurface& src, const CBlitRegion& region);
void blendScreenArgbToArgbOpacity(ISurface& dst, ISurface& src, const CBlitRegion& region, int opacity);
void blendColorKeyToArgb(ISurface& dst, ISurface& src, const CBlitRegion& region, uint32_t key);
void blendColorKeyToArgbOpacity(ISurface& dst, ISurface& src, const CBlitRegion& region, uint32_t key,
                                int opacity);
}  // namespace velorin
