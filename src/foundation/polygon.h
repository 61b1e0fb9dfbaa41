#pragma once
// Float points and polygons for screen outlines (display-object bounds, page culling). Kept apart
// from geometry.h so that only code that needs outlines pays for the Boost.Geometry headers.
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

namespace velorin {

using PointF = boost::geometry::model::d2::point_xy<float>;
// Closed rings (the first point repeated at the end). Outlines are made in the order top-left,
// top-right, bottom-right, bottom-left of screen space (y down), which is counter-clockwise in
// Boost.Geometry's y-up sense; a mirroring transform reverses that, so code that runs area or
// overlay algorithms on a mirrored outline calls boost::geometry::correct first.
using PolygonF = boost::geometry::model::polygon<PointF, false, true>;

// Whether a convex outline (a transformed rectangle) and the box from `low` to `high` share a point,
// edges included, whichever way the outline turns. Boost.Geometry's intersects answers the same
// for any polygon, but its headers drag in a deprecated one of Boost's.
bool convexOutlineMeetsBox(const PolygonF& outline, PointF low, PointF high);

}  // namespace velorin
