#pragma once
// The clipped common part of two pixel rectangles, with where it starts inside each. Every
// software copy between two surfaces starts from one of these.
#include "foundation/rect.h"

namespace velorin {

class CBlitRegion {
public:
    CBlitRegion() = default;
    // a and b live in one coordinate space (say, a source image placed on a destination). Each
    // optional bounds rectangle is in the local coordinates of its rectangle (0, 0 = its top-left
    // pixel), for example the clip rectangle of a source image.
    CBlitRegion(const IRect& a, const IRect& b, const IRect* boundsA = nullptr,
                const IRect* boundsB = nullptr);

    int offsetAX = 0;  // where the region starts inside a
    int offsetAY = 0;
    int offsetBX = 0;  // where the region starts inside b
    int offsetBY = 0;
    int width = 0;
    int height = 0;
    bool valid = false;
};

}  // namespace velorin
