/*
 * Records one picture of a frame and compares two such records. of copies the draw and its cache
 * object, and reads the pixel versions of the surface and mask at that moment. repeats needs each
 * of those to match, as well as the draw's settings, so a later change of version, object or
 * setting makes a step stop repeating.
 */
#include "graphics/frame_step.h"

#include <cmath>

namespace velorin {

namespace {

// Opacity counts as the whole level it rounds to: 127.6 and 128.4 both give floor(x + 0.5) = 128,
// so they compare equal.
int roundedOpacity(float opacity) { return int(std::floor(opacity + 0.5f)); }

bool sameMatrix(const CMatrix2D& a, const CMatrix2D& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

}  // namespace

CFrameStep CFrameStep::of(const CPictureDraw& picture, const std::shared_ptr<IPictureCache>& cache,
                          bool ownCache) {
    CFrameStep step;
    step.picture = picture;
    step.cache = cache;
    if (picture.surface) step.surfaceVersion = picture.surface->getPixelVersion();
    if (picture.mask) step.maskVersion = picture.mask->getPixelVersion();
    // A picture whose pixels, mask or surface changed shows something new whatever else is equal.
    step.repeatable = ownCache && (picture.changes & ~PICTURE_CHANGED_MATRIX) == 0;
    return step;
}

bool CFrameStep::repeats(const CFrameStep& other) const {
    const CPictureDraw& p = picture;
    const CPictureDraw& q = other.picture;
    return repeatable && other.repeatable && cache == other.cache && p.surface == q.surface &&
           surfaceVersion == other.surfaceVersion && p.mask == q.mask && maskVersion == other.maskVersion &&
           sameMatrix(p.world, q.world) && p.clip.equals(q.clip) && p.maskVague == q.maskVague &&
           p.maskLevel == q.maskLevel && p.layerMode == q.layerMode &&
           roundedOpacity(p.opacity) == roundedOpacity(q.opacity) && p.colorKey == q.colorKey &&
           p.filter == q.filter;
}

}  // namespace velorin
