#include "graphics/pixel_routines.h"

#include <gtest/gtest.h>

#include <boost/geometry/algorithms/area.hpp>
#include <boost/geometry/strategies/cartesian/area.hpp>
#include <vector>

#include "graphics/surface_fixtures.h"

namespace velorin {
namespace {

using PB = ISurface::PIXEL_BITS;

TEST(TileSurfaceTest, RepeatsRowsAndColumns) {
    CSurface src, dst;
    ASSERT_FALSE(src.create(3, 2, PB::PIXEL_BITS_32, 0));
    ASSERT_FALSE(dst.create(7, 5, PB::PIXEL_BITS_32, 0));
    test::paintCoordinates(src, 0x55, 0x66);
    tileSurface(dst, src);
    const int columns[] = {0, 1, 2, 0, 1, 2, 0};
    const int rows[] = {0, 1, 0, 1, 0};
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            const uint8_t* p = dst.getLine(y) + x * 4;
            EXPECT_EQ(p[0], columns[x]);
            EXPECT_EQ(p[1], rows[y]);
            EXPECT_EQ(p[3], 0x66);
        }
    }
}

TEST(TileSurfaceTest, EightBitAndDegenerateSurfaces) {
    CSurface src, dst;
    ASSERT_FALSE(src.create(2, 1, PB::PIXEL_BITS_8, 0));
    ASSERT_FALSE(dst.create(5, 2, PB::PIXEL_BITS_8, 0));
    src.getLine(0)[0] = 10;
    src.getLine(0)[1] = 20;
    tileSurface(dst, src);
    EXPECT_EQ(std::vector<uint8_t>(dst.getLine(1), dst.getLine(1) + 5),
              (std::vector<uint8_t>{10, 20, 10, 20, 10}));

    // A source without pixels changes nothing (and does not loop forever).
    CSurface empty;
    dst.fill(7);
    tileSurface(dst, empty);
    EXPECT_EQ(dst.getLine(0)[0], 7);
    CSurface noRows;
    tileSurface(noRows, src);
}

// A row of grey levels as a 4-byte surface (all four bytes equal).
void fillRow(CSurface& s, const std::vector<int>& levels) {
    for (size_t x = 0; x < levels.size(); ++x) {
        for (int c = 0; c < 4; ++c) s.getLine(0)[x * 4 + c] = uint8_t(levels[x]);
    }
}

std::vector<int> rowLevels(CSurface& s, int byte = 0) {
    std::vector<int> out;
    for (int x = 0; x < s.getWidth(); ++x) out.push_back(s.getLine(0)[x * 4 + byte]);
    return out;
}

TEST(ScaleSurfaceBilinearTest, FixedPointSteps) {
    CSurface src, dst;
    ASSERT_FALSE(src.create(2, 1, PB::PIXEL_BITS_32, 0));
    ASSERT_FALSE(dst.create(4, 1, PB::PIXEL_BITS_32, 0));
    fillRow(src, {0, 255});
    // Steps of trunc(2 x 65535 / 4) = 32767: positions 0, 0.49998, 0.99997 and 1.49995 of a pixel;
    // the last pixel reads the edge twice.
    scaleSurfaceBilinear(0, 0, 2, 1, 0, 0, 4, 1, src, dst);
    EXPECT_EQ(rowLevels(dst), (std::vector<int>{0, 126, 254, 255}));
    EXPECT_EQ(rowLevels(dst, 3), (std::vector<int>{0, 126, 254, 255}));  // alpha is scaled alike
}

TEST(ScaleSurfaceBilinearTest, DestinationOffsetAndClipping) {
    CSurface src, dst;
    ASSERT_FALSE(src.create(2, 1, PB::PIXEL_BITS_32, 0));
    ASSERT_FALSE(dst.create(3, 1, PB::PIXEL_BITS_32, 0));
    fillRow(src, {40, 40});
    dst.fill(0x09090909);
    // Starts at column 1 (trunc of 1.7) and runs past the right edge, which is not written.
    scaleSurfaceBilinear(0, 0, 2, 1, 1.7f, 0, 4, 1, src, dst);
    EXPECT_EQ(rowLevels(dst), (std::vector<int>{9, 40, 40}));

    // A negative start is rounded down: from -1.5 the rectangle begins in column -2, so column 0
    // gets the third sample (truncation would give it the second, 0).
    fillRow(src, {0, 255});
    dst.fill(0x09090909);
    scaleSurfaceBilinear(0, 0, 2, 1, -1.5f, 0, 4, 1, src, dst);
    EXPECT_EQ(rowLevels(dst), (std::vector<int>{63, 190, 9}));

    // Empty rectangles and mismatched pixel sizes do nothing.
    CSurface grey;
    ASSERT_FALSE(grey.create(3, 1, PB::PIXEL_BITS_8, 0));
    dst.fill(0x09090909);
    scaleSurfaceBilinear(0, 0, 0, 1, 0, 0, 3, 1, src, dst);
    scaleSurfaceBilinear(0, 0, 2, 1, 0, 0, 0, 1, src, dst);
    scaleSurfaceBilinear(0, 0, 2, 1, 0, 0, 3, 1, src, grey);
    EXPECT_EQ(rowLevels(dst), (std::vector<int>{9, 9, 9}));
}

TEST(ScaleSurfaceBilinearTest, ColourOnlyDestinationKeepsFourthByteOpaque) {
    CSurface src, dst;
    ASSERT_FALSE(src.create(2, 2, PB::PIXEL_BITS_24, 0));
    ASSERT_FALSE(dst.create(3, 3, PB::PIXEL_BITS_24, 0));
    src.fill(0x00808080);
    src.getLine(0)[3] = 0;  // a stray fourth byte must not leak into the copy
    scaleSurfaceBilinear(0, 0, 2, 2, 0, 0, 3, 3, src, dst);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.getLine(y)[x * 4 + 3], 0xFF);
    }
}

TEST(ScaleSurfaceBilinearTest, StrongReductionHalvesFirst) {
    // 1000 -> 100 goes 1000 -> 500 -> 250 -> 125 by halving, then 125 -> 100.
    CSurface src;
    ASSERT_FALSE(src.create(1000, 1, PB::PIXEL_BITS_32, 0));
    std::vector<int> levels;
    for (int x = 0; x < 1000; ++x) levels.push_back((x * 37 + (x % 7) * 50) & 255);
    fillRow(src, levels);

    CSurface direct;
    ASSERT_FALSE(direct.create(100, 1, PB::PIXEL_BITS_32, 0));
    scaleSurfaceBilinear(0, 0, 1000, 1, 0, 0, 100, 1, src, direct);

    CSurface* from = &src;
    CSurface steps[4];
    const int widths[] = {500, 250, 125, 100};
    for (int i = 0; i < 4; ++i) {
        ASSERT_FALSE(steps[i].create(widths[i], 1, PB::PIXEL_BITS_32, 0));
        scaleSurfaceBilinear(0, 0, float(from->getWidth()), 1, 0, 0, widths[i], 1, *from, steps[i]);
        from = &steps[i];
    }
    EXPECT_EQ(rowLevels(direct), rowLevels(steps[3]));
    // The halving really happened: every source pixel weighs in, so the result is not what
    // sampling every tenth pixel would give.
    std::vector<int> sampled;
    for (int x = 0; x < 100; ++x) sampled.push_back(levels[size_t(x) * 10]);
    EXPECT_NE(rowLevels(direct), sampled);
}

TEST(MakeTransformedRectPolygonTest, CornersInOrderAndClosed) {
    CMatrix2D m;
    m.translate(100, 50);
    m.rotate(3.1415927f / 2);
    const PolygonF p = makeTransformedRectPolygon(CRect(10, 20, 5, 4), m);
    const auto& ring = p.outer();
    ASSERT_EQ(ring.size(), 5u);
    // (x, y) -> (100 - y, 50 + x) with right = 14 and bottom = 23 inclusive.
    const float expected[5][2] = {{80, 60}, {80, 64}, {77, 64}, {77, 60}, {80, 60}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(ring[i].x(), expected[i][0]) << i;
        EXPECT_FLOAT_EQ(ring[i].y(), expected[i][1]) << i;
    }

    // Unmirrored outlines have the orientation the polygon type declares, so area and overlap
    // tests work on them directly.
    const PolygonF plain = makeTransformedRectPolygon(CRect(0, 0, 11, 11), CMatrix2D());
    EXPECT_FLOAT_EQ(boost::geometry::area(plain), 100.0f);
    EXPECT_TRUE(convexOutlineMeetsBox(plain, PointF(10, 10), PointF(20, 20)));
    EXPECT_FALSE(convexOutlineMeetsBox(plain, PointF(10.5f, 0), PointF(20, 20)));
}

}  // namespace
}  // namespace velorin
