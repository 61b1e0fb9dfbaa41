#pragma once
// Where a picture lands in its target: the part of it that shows, and the box its pixel centres
// span under the world matrix. Both renderers draw into the pixels this box gives.
#include "foundation/rect.h"
#include "graphics/graphics_renderer.h"

namespace velorin {

struct CPicturePlace {
    bool clipped = false;
    // The shown part's size; 0 x 0 when nothing shows (an empty picture or clip).
    int width = 0;
    int height = 0;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;

    // The box floored rather than truncated, so that a picture at x = -1 starts at -1 and not at 0.
    CRect box() const;
};

CPicturePlace placePicture(const CPictureDraw& picture);

// Floors to a pixel position held to a range whose rectangles cannot overflow their width.
int floorToPixel(float value);

}  // namespace velorin
