#pragma once
// Pixel routines outside the blend family: a tiled copy, a bilinear resize and the transformed
// outline of a rectangle.
#include "foundation/matrix2d.h"
#include "foundation/polygon.h"
#include "graphics/surface.h"

namespace velorin {

// Fills dst by repeating src's rows and columns from the top-left, bytes as they are; both surfaces
// should have the same bytes per pixel. Nothing happens when src has no pixels.
void tileSurface(ISurface& dst, ISurface& src);

// Resizes the source rectangle (sx, sy, sw, sh) into the destination rectangle (dx, dy, dw, dh),
// bilinearly on every byte of the pixel; the first destination column and row are dx and dy
// rounded down. Reductions below one half first halve the source (into a
// temporary surface) as often as needed, so that no source pixel is skipped. Positions outside the
// source read its nearest edge pixel; destination pixels outside the destination surface are not
// written. Nothing happens for an empty rectangle or surfaces of different pixel sizes.
void scaleSurfaceBilinear(float sx, float sy, float sw, float sh, float dx, float dy, int dw, int dh,
                          ISurface& src, ISurface& dst);

// The corners (left, top), (right, top), (right, bottom), (left, bottom) of rect (right and bottom
// inclusive) mapped through m, as a closed ring.
PolygonF makeTransformedRectPolygon(const IRect& rect, const CMatrix2D& m);

}  // namespace velorin
