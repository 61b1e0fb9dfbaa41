#pragma once
// The choice of pixel routine for drawing a layer image: by the target's pixel kind, the layer mode
// and the source's pixel kind, opaque at opacity 255 and with opacity otherwise.
#include <cstdint>

#include "foundation/blit_region.h"
#include "graphics/surface.h"

namespace velorin {

// Blends source into target over region (its first offset is in the source, its second in the
// target). Draws nothing for an 8-bit target or source, or a mode outside 0 to 4; colorKey is read
// in mode 3 only.
void blendLayerImage(ISurface& target, ISurface& source, const CBlitRegion& region, int layerMode,
                     int opacity, uint32_t colorKey);

}  // namespace velorin
