#include "foundation/blit_region.h"

namespace velorin {

namespace {

// Narrows r to the part that the bounds allow. A positive bounds origin moves r's start, while the
// bounds' width and height (not their right and bottom) limit its extent. Returns true when the
// bounds leave nothing.
bool applyBounds(CRect& r, const IRect& bounds) {
    if (bounds.getX() >= r.getWidth() || bounds.getY() >= r.getHeight() || bounds.getRight() < 0 ||
        bounds.getBottom() < 0) {
        return true;
    }
    if (bounds.getX() > 0) r.setLeft(r.getLeft() + bounds.getX());
    if (bounds.getY() > 0) r.setTop(r.getTop() + bounds.getY());
    if (bounds.getWidth() < r.getWidth()) r.setWidth(bounds.getWidth());
    if (bounds.getHeight() < r.getHeight()) r.setHeight(bounds.getHeight());
    return false;
}

}  // namespace

CBlitRegion::CBlitRegion(const IRect& a, const IRect& b, const IRect* boundsA, const IRect* boundsB) {
    CRect ra(a);
    CRect rb(b);
    if (boundsB && applyBounds(rb, *boundsB)) return;
    if (boundsA && applyBounds(ra, *boundsA)) return;
    CRect common;
    common.setIntersection(rb, ra);
    if (!common.isValid()) return;
    offsetBX = common.getLeft() - b.getX();
    offsetBY = common.getTop() - b.getY();
    offsetAX = common.getLeft() - a.getX();
    offsetAY = common.getTop() - a.getY();
    width = common.getWidth();
    height = common.getHeight();
    valid = true;
}

}  // namespace velorin
