/*
 * Picks a pixel routine from the target's and source's pixel kinds, the layer mode and whether
 * opacity differs from 255, then hands the blend over region to blendSurface.
 */
#include "graphics/software/layer_blend.h"

#include "graphics/software/blend.h"

namespace velorin {

void blendLayerImage(ISurface& target, ISurface& source, const CBlitRegion& region, int layerMode,
                     int opacity, uint32_t colorKey) {
    const ISurface::PIXEL_BITS targetKind = target.getPixelBits();
    const ISurface::PIXEL_BITS sourceKind = source.getPixelBits();
    // The routine key only tells 32-bit from any other kind, so an 8-bit surface on either side
    // would be read as 24-bit; it draws nothing instead.
    if (targetKind == ISurface::PIXEL_BITS_8 || sourceKind == ISurface::PIXEL_BITS_8) return;
    // Opacity 255 picks the opaque routine; any other value, 0 included, picks the routine that
    // applies opacity.
    const BlendRoutine routine{targetKind == ISurface::PIXEL_BITS_32, layerMode,
                               sourceKind == ISurface::PIXEL_BITS_32, opacity != 255};
    blendSurface(routine, target, source, region, opacity, colorKey);
}

}  // namespace velorin
