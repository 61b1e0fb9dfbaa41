#include "foundation/polygon.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace velorin {
namespace {

struct Span {
    float low;
    float high;
};

Span spanOf(const std::vector<PointF>& points, float nx, float ny) {
    Span span{0, 0};
    bool first = true;
    for (const PointF& point : points) {
        const float along = point.x() * nx + point.y() * ny;
        span.low = first ? along : std::min(span.low, along);
        span.high = first ? along : std::max(span.high, along);
        first = false;
    }
    return span;
}

}  // namespace

bool convexOutlineMeetsBox(const PolygonF& outline, PointF low, PointF high) {
    const auto& ring = outline.outer();
    if (ring.empty()) return false;
    const std::vector<PointF> box{low, PointF(high.x(), low.y()), high, PointF(low.x(), high.y())};
    // Two convex shapes meet unless a line parallel to one of their edges parts them: the box's two
    // axes and the normal of every edge of the outline.
    std::vector<std::pair<float, float>> normals{{1.0f, 0.0f}, {0.0f, 1.0f}};
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        normals.emplace_back(ring[i].y() - ring[i + 1].y(), ring[i + 1].x() - ring[i].x());
    }
    for (const auto& [nx, ny] : normals) {
        const Span a = spanOf(ring, nx, ny);
        const Span b = spanOf(box, nx, ny);
        if (a.high < b.low || b.high < a.low) return false;
    }
    return true;
}

}  // namespace velorin
