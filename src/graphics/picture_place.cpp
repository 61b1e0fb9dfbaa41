/*
 * Places a picture in its target. placePicture takes the shown size from the clip or the surface,
 * maps the four corner pixel centres through the world matrix and keeps their extremes. box() then
 * floors those extremes to whole pixels.
 */
#include "graphics/picture_place.h"

#include <algorithm>
#include <cmath>

namespace velorin {

int floorToPixel(float value) {
    // Floored in double, so -0.3 gives -1. NaN becomes 0, and anything beyond 5e8 is held there.
    const double f = std::floor(double(value));
    if (std::isnan(f)) return 0;
    return int(std::clamp(f, -5.0e8, 5.0e8));
}

CRect CPicturePlace::box() const {
    return CRect(floorToPixel(minX), floorToPixel(minY), floorToPixel(maxX), floorToPixel(maxY), false);
}

CPicturePlace placePicture(const CPictureDraw& picture) {
    CPicturePlace place;
    if (!picture.surface) return place;
    const CRect& clip = picture.clip;
    place.clipped = clip.getWidth() != 0 && clip.getHeight() != 0;
    const int w = place.clipped ? clip.getWidth() : picture.surface->getWidth();
    const int h = place.clipped ? clip.getHeight() : picture.surface->getHeight();
    if (w <= 0 || h <= 0) return place;
    place.width = w;
    place.height = h;
    // Corner pixel centres: for w = 4 the x positions are 0.5 and 3.5.
    const float xs[4] = {0.5f, float(w) - 0.5f, 0.5f, float(w) - 0.5f};
    const float ys[4] = {0.5f, 0.5f, float(h) - 0.5f, float(h) - 0.5f};
    for (int i = 0; i < 4; ++i) {
        float px, py;
        picture.world.transformPoint(xs[i], ys[i], px, py);
        // The first corner seeds all four extremes.
        place.minX = i ? std::min(place.minX, px) : px;
        place.minY = i ? std::min(place.minY, py) : py;
        place.maxX = i ? std::max(place.maxX, px) : px;
        place.maxY = i ? std::max(place.maxY, py) : py;
    }
    return place;
}

}  // namespace velorin
