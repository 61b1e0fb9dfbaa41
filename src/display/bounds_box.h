#pragma once
// The box around collected display-object outlines, for measuring what a layer or a page draws.
#include <algorithm>
#include <optional>

#include "display/display_object.h"
#include "foundation/matrix2d.h"

namespace velorin {

// The extremes of every outline point; nothing when the outlines hold no point.
inline std::optional<CFloatBox> findBoundsBox(const PolygonList& outlines) {
    CFloatBox box;
    bool first = true;
    for (const PolygonF& outline : outlines) {
        for (const PointF& point : outline.outer()) {
            if (first) {
                box = {point.x(), point.y(), point.x(), point.y()};
                first = false;
                continue;
            }
            box.minX = std::min(box.minX, point.x());
            box.minY = std::min(box.minY, point.y());
            box.maxX = std::max(box.maxX, point.x());
            box.maxY = std::max(box.maxY, point.y());
        }
    }
    if (first) return std::nullopt;
    return box;
}

// The same, all zero when the outlines hold no point.
inline CFloatBox boundsBox(const PolygonList& outlines) {
    return findBoundsBox(outlines).value_or(CFloatBox{});
}

}  // namespace velorin
