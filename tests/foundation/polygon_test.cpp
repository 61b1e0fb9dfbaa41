/*
 * Checks convexOutlineMeetsBox against a diamond whose bounding square is 0..20. A box that
 * overlaps only that square must not count as a meeting, while touching an edge must. The answer
 * must not depend on which way the ring turns, and an empty polygon meets nothing.
 */
#include "foundation/polygon.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velorin {
namespace {

PolygonF ring(std::initializer_list<PointF> points) {
    PolygonF outline;
    for (const PointF& point : points) outline.outer().push_back(point);
    // Repeating the first point closes the ring.
    outline.outer().push_back(*points.begin());
    return outline;
}

// A square turned by 45 degrees around (10, 10), corners 10 away from the centre.
const PolygonF kDiamond = ring({PointF(10, 0), PointF(20, 10), PointF(10, 20), PointF(0, 10)});

TEST(ConvexOutlineMeetsBoxTest, ABoxInsideTheDiamondsBoundsButPastItsEdgeDoesNotMeetIt) {
    // The corner of the bounding square: the boxes overlap, the shapes do not.
    EXPECT_FALSE(convexOutlineMeetsBox(kDiamond, PointF(0, 0), PointF(4, 4)));
    // The lower-right edge is x + y = 30; the box's nearest corner (16, 16) sums to 32, so the box
    // stays outside.
    EXPECT_FALSE(convexOutlineMeetsBox(kDiamond, PointF(16, 16), PointF(30, 30)));
    // Its corner (5, 5) lies on the edge x + y = 10 between (10, 0) and (0, 10).
    EXPECT_TRUE(convexOutlineMeetsBox(kDiamond, PointF(0, 0), PointF(5, 5)));  // touches the edge
    EXPECT_TRUE(convexOutlineMeetsBox(kDiamond, PointF(4, 4), PointF(6, 6)));
}

TEST(ConvexOutlineMeetsBoxTest, AnswersTheSameForARingTurningEitherWay) {
    PolygonF mirrored = kDiamond;
    // The first and last points are equal, so the reversed ring is still closed but turns the
    // other way.
    std::reverse(mirrored.outer().begin(), mirrored.outer().end());
    for (const PolygonF* outline : {&kDiamond, static_cast<const PolygonF*>(&mirrored)}) {
        EXPECT_FALSE(convexOutlineMeetsBox(*outline, PointF(0, 0), PointF(4, 4)));
        EXPECT_TRUE(convexOutlineMeetsBox(*outline, PointF(9, 9), PointF(11, 11)));
        EXPECT_TRUE(convexOutlineMeetsBox(*outline, PointF(-50, -50), PointF(50, 50)));  // holds it
        // The box begins at x = 21, past the rightmost corner at (20, 10).
        EXPECT_FALSE(convexOutlineMeetsBox(*outline, PointF(21, 0), PointF(30, 20)));
    }
}

TEST(ConvexOutlineMeetsBoxTest, AnEmptyOutlineMeetsNothing) {
    EXPECT_FALSE(convexOutlineMeetsBox(PolygonF(), PointF(-1, -1), PointF(1, 1)));
}

}  // namespace
}  // namespace velorin
