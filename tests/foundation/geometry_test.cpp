/*
 * Checks three geometry types against worked numbers. CRect stores left, top, width and height,
 * and its right and bottom are inclusive, at left + width - 1; its edge setters either hold the
 * opposite edge or move the whole rectangle. CBlitRegion finds where two placed rectangles
 * overlap, optionally narrowed by bounds given in each rectangle's own coordinates, and reports
 * the overlap's size and its offset into each. CMatrix2D is an affine transform whose operations
 * act before the present one and snap near-zero entries to zero.
 */
#include "foundation/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velorin {
namespace {

// CRect(10, 20, 30, 40) must end at right 39 and bottom 59.
void expectRect(const CRect& r, int left, int top, int width, int height) {
    EXPECT_EQ(r.getLeft(), left);
    EXPECT_EQ(r.getTop(), top);
    EXPECT_EQ(r.getWidth(), width);
    EXPECT_EQ(r.getHeight(), height);
    EXPECT_EQ(r.getRight(), left + width - 1);
    EXPECT_EQ(r.getBottom(), top + height - 1);
}

TEST(CRectTest, ConstructionBySizeOrByEdges) {
    expectRect(CRect(10, 20, 30, 40), 10, 20, 30, 40);
    // With false the last two arguments are inclusive edges: width 30 - 10 + 1 = 21, height 40 -
    // 20 + 1 = 21.
    expectRect(CRect(10, 20, 30, 40, false), 10, 20, 21, 21);
    // The default rectangle has all six fields 0 (so right is 0, not -1) and is invalid.
    CRect empty;
    EXPECT_EQ(empty.getRight(), 0);
    EXPECT_EQ(empty.getBottom(), 0);
    EXPECT_EQ(empty.getWidth(), 0);
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(CRect(1, 2, 3, 4).getArea(), 12);
}

TEST(CRectTest, EdgeSettersKeepInvariant) {
    CRect r(10, 20, 30, 40);
    // setLeft alone holds the right edge at 39, so the width shrinks to 25; with true the width is
    // kept and the rectangle moves.
    r.setLeft(15);
    expectRect(r, 15, 20, 25, 40);
    r = CRect(10, 20, 30, 40);
    r.setLeft(15, true);
    expectRect(r, 15, 20, 30, 40);

    r = CRect(10, 20, 30, 40);
    // setTop holds bottom 59, so height 35; setRight(19) gives width 10, and setRight(29, true)
    // keeps that width and moves left to 20.
    r.setTop(25);
    expectRect(r, 10, 25, 30, 35);
    r.setRight(19);
    expectRect(r, 10, 25, 10, 35);
    r.setRight(29, true);
    expectRect(r, 20, 25, 10, 35);
    // The bottom lands on 70 with height 35 kept, so top becomes 70 - 35 + 1 = 36.
    r.setBottom(70, true);
    expectRect(r, 20, 36, 10, 35);
    r.setWidth(5);
    r.setHeight(6);
    expectRect(r, 20, 36, 5, 6);
}

TEST(CRectTest, Intersection) {
    struct Case {
        CRect a, b;
        bool valid;
        int left, top, width, height;
    };
    // In the third case the left is the larger left, 10, and the right the smaller right, 9, so
    // width 9 - 10 + 1 = 0: the result is invalid but keeps those edges.
    const Case cases[] = {
        {CRect(0, 0, 10, 10), CRect(5, 5, 10, 10), true, 5, 5, 5, 5},
        {CRect(0, 0, 10, 10), CRect(9, 9, 10, 10), true, 9, 9, 1, 1},      // touching corner pixel
        {CRect(0, 0, 10, 10), CRect(10, 0, 10, 10), false, 10, 0, 0, 10},  // one pixel apart
        {CRect(0, 0, 10, 10), CRect(2, 3, 4, 5), true, 2, 3, 4, 5},
    };
    for (const Case& c : cases) {
        CRect r;
        r.setIntersection(c.a, c.b);
        EXPECT_EQ(r.isValid(), c.valid);
        expectRect(r, c.left, c.top, c.width, c.height);
    }
    // Intersecting into one of the operands reads both before writing.
    CRect a(0, 0, 10, 10);
    a.setIntersection(a, CRect(4, 4, 10, 10));
    expectRect(a, 4, 4, 6, 6);
}

TEST(CRectTest, SetRectAndEquals) {
    CRect r;
    r.setRect(CRect(-3, 4, 7, 8));
    expectRect(r, -3, 4, 7, 8);
    EXPECT_TRUE(r.equals(CRect(-3, 4, 3, 11, false)));
    EXPECT_FALSE(r.equals(CRect(-3, 4, 7, 9)));
}

TEST(CBlitRegionTest, OverlapWithoutBounds) {
    // The overlap spans x 80..99 and y 90..99, 20 by 10, starting at (80, 90) inside the first
    // rectangle and (0, 0) inside the second.
    CBlitRegion r(CRect(0, 0, 100, 100), CRect(80, 90, 50, 50));
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.width, 20);
    EXPECT_EQ(r.height, 10);
    EXPECT_EQ(r.offsetAX, 80);
    EXPECT_EQ(r.offsetAY, 90);
    EXPECT_EQ(r.offsetBX, 0);
    EXPECT_EQ(r.offsetBY, 0);

    EXPECT_FALSE(CBlitRegion(CRect(0, 0, 10, 10), CRect(10, 0, 5, 5)).valid);
}

TEST(CBlitRegionTest, BoundsNarrowTheirRectangle) {
    // A source image of 50 x 40 placed at (-10, 5) on a 100 x 100 target, shown through a clip
    // starting at (20, 10) of 25 x 20.
    const CRect image(-10, 5, 50, 40);
    const CRect target(0, 0, 100, 100);
    const CRect clip(20, 10, 25, 20);
    // The third argument bounds the first rectangle in its own coordinates: image-local x 20..44
    // lands on target x 10..34, y 10..29 on target 15..34.
    CBlitRegion r(image, target, &clip, nullptr);
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.offsetAX, 20);  // into the image
    EXPECT_EQ(r.offsetAY, 10);
    EXPECT_EQ(r.offsetBX, 10);  // into the target
    EXPECT_EQ(r.offsetBY, 15);
    EXPECT_EQ(r.width, 25);
    EXPECT_EQ(r.height, 20);

    // The clip's left pushes the start past the target's left edge.
    CBlitRegion cut(CRect(-30, 0, 50, 40), target, &clip, nullptr);
    ASSERT_TRUE(cut.valid);
    // Image-local x 20..44 now lands on target -10..14; the target keeps 0..14, 15 wide, starting
    // 30 into the image.
    EXPECT_EQ(cut.offsetAX, 30);
    EXPECT_EQ(cut.offsetBX, 0);
    EXPECT_EQ(cut.width, 15);
}

TEST(CBlitRegionTest, BoundsEdgeCases) {
    const CRect a(0, 0, 20, 20);
    const CRect b(0, 0, 20, 20);
    // A negative left does not move the rectangle; its width (15) still limits the extent.
    const CRect negLeft(-5, 0, 15, 20);
    CBlitRegion r(a, b, nullptr, &negLeft);
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.offsetBX, 0);
    EXPECT_EQ(r.width, 15);

    const CRect rightMinus1(-10, 0, -1, 19, false);
    // A bound ending at -1, or starting at 20 past the last pixel 19, covers nothing, whichever
    // rectangle it bounds.
    EXPECT_FALSE(CBlitRegion(a, b, nullptr, &rightMinus1).valid);
    const CRect bottomMinus1(0, -10, 19, -1, false);
    EXPECT_FALSE(CBlitRegion(a, b, &bottomMinus1).valid);
    const CRect leftBeyond(20, 0, 5, 5);
    EXPECT_FALSE(CBlitRegion(a, b, &leftBeyond).valid);
    const CRect topBeyond(0, 20, 5, 5);
    EXPECT_FALSE(CBlitRegion(a, b, nullptr, &topBeyond).valid);
}

TEST(CMatrix2DTest, QuarterTurnSnapsToExactZero) {
    CMatrix2D m;
    // The cosine of the float quarter turn is not exactly 0; rotate snaps it, so a and d equal
    // 0.0f.
    m.rotate(3.1415927f / 2);
    EXPECT_EQ(m.a, 0.0f);
    EXPECT_EQ(m.d, 0.0f);
    EXPECT_FLOAT_EQ(m.b, -1.0f);
    EXPECT_FLOAT_EQ(m.c, 1.0f);
    // Positive angles turn clockwise on a y-down screen: (1, 0) goes to (0, 1).
    float x, y;
    m.transformPoint(1, 0, x, y);
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(y, 1);
}

TEST(CMatrix2DTest, OperationsApplyBeforeThePresentTransform) {
    CMatrix2D m;
    m.translate(10, 20);
    m.scale(2, 3);
    m.translate(1, 1);  // acts first: (0,0) -> (1,1) -> (2,3) -> (12,23)
    float x, y;
    m.transformPoint(0, 0, x, y);
    EXPECT_FLOAT_EQ(x, 12);
    EXPECT_FLOAT_EQ(y, 23);
    // True after scaling and false for a translation alone: only the part other than translation
    // counts.
    EXPECT_TRUE(m.hasLinearTransform());
    CMatrix2D t;
    t.translate(5, 5);
    EXPECT_FALSE(t.hasLinearTransform());
}

TEST(CMatrix2DTest, Inversion) {
    CMatrix2D flat;
    flat.scale(0, 1);
    // Scaling x by 0 makes the matrix singular; the inverting constructor then yields it
    // unchanged.
    CMatrix2D inv(flat, true);
    EXPECT_EQ(inv.a, 0.0f);
    EXPECT_EQ(inv.d, 1.0f);
    EXPECT_TRUE(inv == flat);

    CMatrix2D t;
    t.translate(5, 7);
    t.invert();
    EXPECT_FLOAT_EQ(t.tx, -5);
    EXPECT_FLOAT_EQ(t.ty, -7);
    EXPECT_FALSE(t.hasLinearTransform());

    CMatrix2D m;
    m.translate(30, -4);
    m.rotate(0.7f);
    m.scale(2, 0.5f);
    const CMatrix2D mi(m, true);
    float x, y, bx, by;
    m.transformPoint(3, 9, x, y);
    mi.transformPoint(x, y, bx, by);
    EXPECT_NEAR(bx, 3, 1e-4);
    EXPECT_NEAR(by, 9, 1e-4);
}

TEST(CMatrix2DTest, EqualityTolerance) {
    CMatrix2D a, b;
    b.tx = 1e-8f;
    b.a = 1.0f + 1e-8f;
    // A difference of 1e-8 compares equal and 1e-6 does not, so the tolerance lies between them.
    EXPECT_TRUE(a == b);
    b.tx = 1e-6f;
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a.equals(b, true));  // translation ignored
    b.c = 1e-6f;
    EXPECT_FALSE(a.equals(b, true));
}

TEST(CMatrix2DTest, SnapOnlyAfterOperations) {
    CMatrix2D m;
    m.tx = 1e-8f;  // a plain assignment keeps what it was given
    CMatrix2D copy(m);
    EXPECT_EQ(copy.tx, 1e-8f);
    // Any operation, even a scale by 1, snaps the near-zero translation to 0.
    copy.scale(1, 1);
    EXPECT_EQ(copy.tx, 0.0f);
}

TEST(CMatrix2DTest, TransformBoundsEnclosesInclusiveCorners) {
    CMatrix2D m;
    m.translate(100, 50);
    m.rotate(3.1415927f / 2);
    // The rectangle (0, 0)-(9, 4) turned a quarter: x spans -4..0, y spans 0..9, then moved.
    const CFloatBox box = m.transformBounds(CRect(0, 0, 10, 5));
    EXPECT_FLOAT_EQ(box.minX, 96);
    EXPECT_FLOAT_EQ(box.maxX, 100);
    EXPECT_FLOAT_EQ(box.minY, 50);
    EXPECT_FLOAT_EQ(box.maxY, 59);

    CMatrix2D mirror;
    mirror.scale(-1, 1);
    // CRect(2, 3, 4, 5) covers x 2..5 and y 3..7; mirroring x gives -5..-2.
    const CFloatBox mb = mirror.transformBounds(CRect(2, 3, 4, 5));
    EXPECT_FLOAT_EQ(mb.minX, -5);
    EXPECT_FLOAT_EQ(mb.maxX, -2);
    EXPECT_FLOAT_EQ(mb.minY, 3);
    EXPECT_FLOAT_EQ(mb.maxY, 7);
}

}  // namespace
}  // namespace velorin
