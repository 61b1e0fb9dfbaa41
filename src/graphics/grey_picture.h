#pragma once
// A picture file of one grey channel, made into a picture that a layer draws. Layers draw pictures
// of four bytes per pixel only; masks, rule pictures and alpha planes read the grey levels as they are.
#include "graphics/surface.h"

namespace velorin {

// Remakes a one-byte surface as a 32-bit one of the same size: B = G = R = the level, A = 255.
// Surfaces of any other kind are left as they are. True on failure (a size the 32-bit surface
// refuses, or no memory); the surface then has no pixels.
[[nodiscard]] bool widenGreyPicture(ISurface& surface);

}  // namespace velorin
