#pragma once
// The blend family: compose a source surface onto a destination in one layer mode, with or without
// an opacity. Each combination has a row routine of its own so that the per-pixel loop has no
// branch but its skip test; a BlendRoutine names one: the destination kind it treats the target as
// (Rgb: PIXEL_BITS_24, the fourth byte left alone; Argb: PIXEL_BITS_32), the mode, whether the
// source's alpha is read (Argb: straight alpha; Rgb: treated as without alpha) and whether it takes
// an opacity (0 to 254; callers use the opaque routine at 255, and values outside 0..255 are
// clamped).
//
// The region's offset in its first rectangle is the position in the source, its offset in the
// second rectangle the position in the destination. Each routine locks the destination, then the
// source, and unlocks them in the same order. A region that is not valid, or that does not lie
// inside both surfaces, or a surface that is not four bytes per pixel, leaves everything unchanged.
//
// The colour-key routines skip source pixels whose low 24 bits (read little-endian: 0xRRGGBB)
// equal key; they never read the source's alpha.
//
// blendNormalRgbToRgb, the normal mode from an Rgb source to an Rgb destination without opacity, is
// the straight copy of all four bytes, with one exception: the fourth byte becomes 0xFF when either
// surface is PIXEL_BITS_24, whose fourth byte always reads as opaque.
#include <cstdint>

#include "foundation/blit_region.h"
#include "graphics/surface.h"

namespace velorin {

struct BlendRoutine {
    // The destination is treated as Argb, else as Rgb.
    bool argbTarget = false;
    // LAYER_MODE_NORMAL to LAYER_MODE_SCREEN (graphics/layer_mode.h).
    int layerMode = 0;
    // The source's alpha is read.
    bool sourceAlpha = false;
    // The variant with an opacity.
    bool withOpacity = false;
};

// Runs routine over region. opacity is read by the variants with one, key by the colour-key mode;
// a mode outside 0 to 4 draws nothing.
void blendSurface(const BlendRoutine& routine, ISurface& dst, ISurface& src, const CBlitRegion& region,
                  int opacity = 0, uint32_t key = 0);

// The straight copy (see above).
void blendNormalRgbToRgb(ISurface& dst, ISurface& src, const CBlitRegion& region);

}  // namespace velorin
