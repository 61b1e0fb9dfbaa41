/*
 * Tests how a display object turns its placement and its parent's matrix into a world matrix, and
 * which dirty bits its setters and passes raise and clear. The probe classes record each hook's
 * arguments, so a test can see whether update or draw reached the hook and with what matrix,
 * opacity and frame flags. Placement is a reference mapping that the world matrix is checked
 * against point by point. settle() draws once so that later flag checks start from zero, and the
 * tree test chains containers to check that opacity multiplies and matrices compose down the tree.
 */
#include "display/display_object.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace velorin {
namespace {

// Converts the placement's degrees to radians in Placement::map.
constexpr double kPi = 3.14159265358979323846;

// Records what each hook received.
class CProbe : public CDisplayObject {
public:
    // One record per hook call, holding the arguments the hook received.
    struct Call {
        CMatrix2D world;
        float alpha;
        int frameFlags;
    };
    // Filled in call order, so a size of zero shows a pass that stopped before its hook.
    std::vector<Call> updates;
    std::vector<Call> draws;

    void onUpdate(const CMatrix2D& world, float alpha, int frameFlags) override {
        updates.push_back({world, alpha, frameFlags});
    }
    void onDraw(const CMatrix2D& world, float alpha, int frameFlags) override {
        draws.push_back({world, alpha, frameFlags});
    }
};

// A probe with pixels.
class CSizedProbe : public CProbe {
public:
    // The fixed size is what collectBounds outlines; a zero side gives no polygon, as
    // BoundsAreTheTransformedOutline checks.
    CSizedProbe(int w, int h) : w_(w), h_(h) {}
    int getWidth() const override { return w_; }
    int getHeight() const override { return h_; }

private:
    int w_, h_;
};

// The smallest container: passes both passes on to its children, as layer pages do.
class CContainer : public CProbe {
public:
    std::vector<std::shared_ptr<IDisplayObject>> children;

    // Hands each child its own world matrix and the opacity it was given. Because that opacity is
    // already combined, each level multiplies in one more factor.
    void onUpdate(const CMatrix2D& world, float alpha, int frameFlags) override {
        CProbe::onUpdate(world, alpha, frameFlags);
        for (auto& child : children) child->update(world, alpha);
    }
    void onDraw(const CMatrix2D& world, float alpha, int frameFlags) override {
        CProbe::onDraw(world, alpha, frameFlags);
        for (auto& child : children) child->draw(world, alpha);
    }
};

// Placement written out point by point: mirror and scale about the anchor, turn clockwise (y
// down), put the anchor at position + anchor.
struct Placement {
    // Scales are 16.16 fixed point, so 0x10000 is 1.0 and 0x18000 is 1.5. rotate is in degrees.
    int x, y, anchorX, anchorY, rotate, xScale, yScale;
    bool reverseX, reverseY;

    void apply(CDisplayObject& o) const {
        o.setX(x);
        o.setY(y);
        o.setAnchorX(anchorX);
        o.setAnchorY(anchorY);
        o.setRotate(rotate);
        o.setXScale(xScale);
        o.setYScale(yScale);
        o.setReverseX(reverseX);
        o.setReverseY(reverseY);
    }
    // Example with {10, 20, 50, 25, 0, 1.0, 1.0}: the point (0, 0) becomes q = (-50, -25), is not
    // turned, and lands at (-50 + 50 + 10, -25 + 25 + 20) = (10, 20).
    void map(double px, double py, double& ox, double& oy) const {
        double qx = px - anchorX;
        double qy = py - anchorY;
        if (reverseX) qx = -qx;
        if (reverseY) qy = -qy;
        qx *= xScale / 65536.0;
        qy *= yScale / 65536.0;
        // At 90 degrees, cos is 0 and sin is 1, so a point 1 to the right of the anchor ends up 1
        // below it: a clockwise turn on screen.
        const double r = rotate * kPi / 180;
        ox = qx * std::cos(r) - qy * std::sin(r) + anchorX + x;
        oy = qx * std::sin(r) + qy * std::cos(r) + anchorY + y;
    }
};

// Covers no anchor, an anchor with a quarter turn, a negative turn with unequal scales, each
// mirror alone and both together, and 450 degrees, which must act as 90.
const Placement kPlacements[] = {
    {10, 20, 0, 0, 0, 0x10000, 0x10000, false, false},
    {10, 20, 50, 25, 0, 0x10000, 0x10000, false, false},
    {-5, 7, 50, 25, 90, 0x10000, 0x10000, false, false},
    {100, 40, 30, 10, -30, 0x18000, 0x8000, false, false},
    {0, 0, 64, 0, 0, 0x10000, 0x10000, true, false},
    {12, -8, 20, 40, 45, 0x20000, 0x10000, true, true},
    {3, 4, 16, 16, 180, 0x4000, 0x30000, false, true},
    {-40, 60, -10, 5, 450, 0x10000, 0x10000, true, false},
};

// Goes through the float matrix, so the 2e-3 tolerance absorbs float rounding against the double
// reference.
void expectMaps(const CMatrix2D& m, double px, double py, double ex, double ey, const char* what) {
    float ox, oy;
    m.transformPoint(float(px), float(py), ox, oy);
    EXPECT_NEAR(ox, ex, 2e-3) << what << " (" << px << ", " << py << ")";
    EXPECT_NEAR(oy, ey, 2e-3) << what << " (" << px << ", " << py << ")";
}

TEST(DisplayObject, WorldMatrixPlacesEveryPointUnderItsParent) {
    // Parent: moved by (7, -3) and doubled horizontally.
    CMatrix2D parent;
    // The expectation 2 * lx + 7, ly - 3 below means this parent doubles x before it moves the
    // point.
    parent.translate(7, -3);
    parent.scale(2, 1);
    int index = 0;
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(index++);
        CProbe o;
        p.apply(o);
        o.update(parent, 255.0f);
        // Includes the anchor itself, the one point every placement must send to position +
        // anchor.
        const double points[][2] = {{0, 0}, {100, 0}, {37, -12}, {double(p.anchorX), double(p.anchorY)}};
        for (const auto& pt : points) {
            double lx, ly;
            p.map(pt[0], pt[1], lx, ly);
            expectMaps(o.getWorldMatrix(), pt[0], pt[1], 2 * lx + 7, ly - 3, "world");
        }
        // The anchor stays where it is placed, whatever the turn, scale or mirror.
        double ax, ay;
        // Checks the reference map itself: at the anchor q is zero, so only anchor + position is
        // left.
        p.map(p.anchorX, p.anchorY, ax, ay);
        EXPECT_NEAR(ax, p.x + p.anchorX, 1e-9);
        EXPECT_NEAR(ay, p.y + p.anchorY, 1e-9);
    }
}

// Compared exactly, not within a tolerance. A float cos of a quarter turn leaves a small residue,
// so these entries must come out as exact 0 and ±1.
TEST(DisplayObject, QuarterTurnIsAnExactAxisSwap) {
    CProbe o;
    o.setRotate(90);
    o.update(CMatrix2D(), 255.0f);
    const CMatrix2D& m = o.getWorldMatrix();
    EXPECT_EQ(m.a, 0.0f);
    EXPECT_EQ(m.b, -1.0f);
    EXPECT_EQ(m.c, 1.0f);
    EXPECT_EQ(m.d, 0.0f);
}

// The kept value is the C++ remainder, which takes the dividend's sign. For example, -450 % 360 =
// -90, and INT_MIN = -2147483648 = -5965232 * 360 - 128 gives -128 without overflowing.
TEST(DisplayObject, RotationKeepsTheRemainderWithItsSign) {
    const int cases[][2] = {{-450, -90}, {450, 90}, {720, 0},       {359, 359},
                            {-360, 0},   {-1, -1},  {INT_MIN, -128}};
    for (const auto& c : cases) {
        CDisplayObject o;
        o.setRotate(c[0]);
        EXPECT_EQ(o.getRotate(), c[1]) << c[0];
    }
}

// Clears every dirty bit the way a frame does: a draw pass at full opacity.
void settle(CDisplayObject& o) {
    // A full-opacity draw under the identity clears the matrix and content bits of a plain object.
    o.draw(CMatrix2D(), 255.0f);
    ASSERT_EQ(o.getDirtyFlags(), 0);
}

TEST(DisplayObject, SettersRaiseTheirDirtyBits) {
    struct Case {
        const char* what;
        std::function<void(CDisplayObject&)> change;
        int bits;
    };
    // Position and anchor dirty only the matrix. Scale, turn and mirror dirty the matrix and the
    // content, and the clip dirties only the content. Only the colour key mode raises its own bit,
    // while opacity and visibility raise none.
    const Case changes[] = {
        {"x", [](CDisplayObject& o) { o.setX(5); }, DIRTY_MATRIX},
        {"y", [](CDisplayObject& o) { o.setY(-5); }, DIRTY_MATRIX},
        {"anchor x", [](CDisplayObject& o) { o.setAnchorX(3); }, DIRTY_MATRIX},
        {"anchor y", [](CDisplayObject& o) { o.setAnchorY(3); }, DIRTY_MATRIX},
        {"x scale", [](CDisplayObject& o) { o.setXScale(0x8000); }, DIRTY_MATRIX | DIRTY_CONTENT},
        {"y scale", [](CDisplayObject& o) { o.setYScale(0x8000); }, DIRTY_MATRIX | DIRTY_CONTENT},
        {"rotate", [](CDisplayObject& o) { o.setRotate(30); }, DIRTY_MATRIX | DIRTY_CONTENT},
        {"reverse x", [](CDisplayObject& o) { o.setReverseX(true); }, DIRTY_MATRIX | DIRTY_CONTENT},
        {"reverse y", [](CDisplayObject& o) { o.setReverseY(true); }, DIRTY_MATRIX | DIRTY_CONTENT},
        {"clip", [](CDisplayObject& o) { o.setClip(CRect(1, 2, 30, 40)); }, DIRTY_CONTENT},
        {"colour key mode", [](CDisplayObject& o) { o.setLayerMode(LAYER_MODE_COLOR_KEY); }, DIRTY_COLOR_KEY},
        {"other mode", [](CDisplayObject& o) { o.setLayerMode(LAYER_MODE_ADD); }, 0},
        {"alpha", [](CDisplayObject& o) { o.setAlpha(10); }, 0},
        {"visibility", [](CDisplayObject& o) { o.setVisible(false); }, 0},
        {"added bits", [](CDisplayObject& o) { o.addDirtyFlags(DIRTY_COLOR_KEY | DIRTY_CONTENT); },
         DIRTY_COLOR_KEY | DIRTY_CONTENT},
        // The values already held change nothing.
        {"same x", [](CDisplayObject& o) { o.setX(0); }, 0},
        {"same scale", [](CDisplayObject& o) { o.setXScale(0x10000); }, 0},
        {"full turn", [](CDisplayObject& o) { o.setRotate(360); }, 0},
        {"same mirror", [](CDisplayObject& o) { o.setReverseY(false); }, 0},
        {"same clip", [](CDisplayObject& o) { o.setClip(CRect()); }, 0},
        {"same mode", [](CDisplayObject& o) { o.setLayerMode(LAYER_MODE_NORMAL); }, 0},
    };
    for (const Case& c : changes) {
        CDisplayObject o;
        // A new object starts with the matrix and content bits set, so its first pass always
        // builds both.
        EXPECT_EQ(o.getDirtyFlags(), DIRTY_MATRIX | DIRTY_CONTENT);  // a new object is dirty
        settle(o);
        c.change(o);
        EXPECT_EQ(o.getDirtyFlags(), c.bits) << c.what;
    }
}

// The colour key bit is not cleared by a draw: the hook sees all three bits, and afterwards only
// the colour key bit remains.
TEST(DisplayObject, ColourKeyBitOutlivesTheDraw) {
    CProbe o;
    o.setLayerMode(LAYER_MODE_COLOR_KEY);
    o.draw(CMatrix2D(), 255.0f);
    EXPECT_EQ(o.getDirtyFlags(), DIRTY_COLOR_KEY);
    ASSERT_EQ(o.draws.size(), 1u);
    EXPECT_EQ(o.draws[0].frameFlags, DIRTY_MATRIX | DIRTY_CONTENT | DIRTY_COLOR_KEY);
}

TEST(DisplayObject, ParentMovesMarkTheMatrixAndTurnsTheContent) {
    CProbe o;
    settle(o);
    CMatrix2D moved;
    moved.translate(30, 0);
    // A parent that only moves is reported to the hook as DIRTY_MATRIX alone, because the content
    // need not be rebuilt for a shift.
    o.update(moved, 255.0f);
    ASSERT_EQ(o.updates.size(), 1u);
    EXPECT_EQ(o.updates[0].frameFlags, DIRTY_MATRIX);
    expectMaps(o.getWorldMatrix(), 1, 1, 31, 1, "moved");

    CMatrix2D turned(moved);
    turned.rotate(0.5f);
    o.update(turned, 255.0f);
    // A parent that turns also reports DIRTY_CONTENT to the hook, since the picture must be
    // resampled at the new angle.
    EXPECT_EQ(o.updates[1].frameFlags, DIRTY_MATRIX | DIRTY_CONTENT);
    // The parent's turn is news of this frame, not a change of the object: its dirty flags stay
    // clear, so a container keeping a picture of it has nothing to draw again.
    EXPECT_EQ(o.getDirtyFlags(), 0);
    // The draw after that update must still rebuild the content, though the parent it sees is the
    // one the update already stored.
    o.draw(turned, 255.0f);
    ASSERT_EQ(o.draws.size(), 2u);
    // Only the content bit reaches this draw: the update already rebuilt the matrix for this same
    // parent, but the content still has to be rebuilt.
    EXPECT_EQ(o.draws[1].frameFlags, DIRTY_CONTENT);
    EXPECT_EQ(o.getDirtyFlags(), 0);
    // Nothing changed: nothing marked.
    o.update(turned, 255.0f);
    // The same parent again gives zero flags, so the hook can skip all work.
    EXPECT_EQ(o.updates[2].frameFlags, 0);
}

// A property changed during the update pass reaches the draw of the same frame.
TEST(DisplayObject, ChangeDuringTheUpdateShowsInTheSameFrame) {
    CProbe o;
    settle(o);
    o.update(CMatrix2D(), 255.0f);
    // Changed after the update: the draw must notice it, rebuild the matrix and pass DIRTY_MATRIX.
    o.setX(40);
    o.draw(CMatrix2D(), 255.0f);
    EXPECT_EQ(o.draws.back().frameFlags, DIRTY_MATRIX);
    expectMaps(o.draws.back().world, 0, 0, 40, 0, "moved in update");
}

// A zero or negative scale on either axis collapses the object, and both hooks are then skipped.
TEST(DisplayObject, CollapsedObjectsSkipBothPassesAndKeepTheirParent) {
    for (bool xAxis : {true, false}) {
        for (int scale : {0, -0x10000}) {
            CProbe o;
            settle(o);
            if (xAxis) {
                o.setXScale(scale);
            } else {
                o.setYScale(scale);
            }
            CMatrix2D moved;
            moved.translate(5, 6);
            o.update(moved, 255.0f);
            o.draw(moved, 255.0f);
            EXPECT_TRUE(o.updates.empty());
            EXPECT_EQ(o.draws.size(), 1u);  // only the settling draw
            // Still the identity from settle(): a skipped pass does not store the parent it was
            // given.
            EXPECT_EQ(o.getParentMatrix(), CMatrix2D());
            // Open again: the first pass sees the parent that moved meanwhile.
            o.setXScale(0x10000);
            o.setYScale(0x10000);
            o.update(moved, 255.0f);
            ASSERT_EQ(o.updates.size(), 1u);
            // Both bits are set because the scale change dirtied the content and the parent
            // differs from the stored identity.
            EXPECT_EQ(o.updates[0].frameFlags, DIRTY_MATRIX | DIRTY_CONTENT);
            expectMaps(o.getWorldMatrix(), 0, 0, 5, 6, "reopened");
        }
    }
}

TEST(DisplayObject, InvisibleObjectsKeepTheirMatrixButRunNoHook) {
    CProbe o;
    o.setVisible(false);
    o.setX(9);
    o.update(CMatrix2D(), 255.0f);
    o.draw(CMatrix2D(), 255.0f);
    EXPECT_TRUE(o.updates.empty());
    EXPECT_TRUE(o.draws.empty());
    // The matrix bit is cleared because the matrix was computed, but the content bit stays for the
    // first visible draw.
    EXPECT_EQ(o.getDirtyFlags(), DIRTY_CONTENT);  // matrix computed, content never drawn
    expectMaps(o.getWorldMatrix(), 0, 0, 9, 0, "invisible");
}

TEST(DisplayObject, OpacityIsCombinedWithTheParents) {
    CProbe o;
    o.setAlpha(128);
    o.update(CMatrix2D(), 128.0f);
    o.draw(CMatrix2D(), 128.0f);
    // The object's own opacity times the parent's, divided by 255: 128 * 128 / 255 = 64.25.
    EXPECT_FLOAT_EQ(o.updates[0].alpha, 128.0f * 128.0f / 255.0f);  // 64.25
    EXPECT_FLOAT_EQ(o.draws[0].alpha, 128.0f * 128.0f / 255.0f);

    // Transparent: updated (it can still be hit) but never drawn, and its content stays dirty.
    CProbe clear;
    clear.setAlpha(0);
    clear.update(CMatrix2D(), 255.0f);
    clear.draw(CMatrix2D(), 255.0f);
    EXPECT_EQ(clear.updates.size(), 1u);
    EXPECT_TRUE(clear.draws.empty());
    EXPECT_EQ(clear.getDirtyFlags(), DIRTY_CONTENT);
}

TEST(DisplayObject, TreeMultipliesOpacityAndComposesMatrices) {
    auto root = std::make_shared<CContainer>();
    auto mid = std::make_shared<CContainer>();
    auto leaf = std::make_shared<CSizedProbe>(10, 10);
    auto hidden = std::make_shared<CProbe>();
    root->children = {mid};
    mid->children = {leaf, hidden};
    root->setAlpha(128);
    root->setX(100);
    mid->setAlpha(128);
    mid->setRotate(90);
    leaf->setAlpha(200);
    leaf->setX(10);
    // 1 * 64.25 / 255 is about 0.25, which is above zero, so the object is still drawn.
    hidden->setAlpha(1);  // 1 * 64.25 / 255: drawn, faintly

    root->draw(CMatrix2D(), 255.0f);
    // Root: 128 * 255 / 255 = 128. Mid: 128 * 128 / 255 = 64.25. Leaf: 200 * 64.25 / 255, about
    // 50.4.
    const float midAlpha = 128.0f * (128.0f * 255.0f / 255.0f) / 255.0f;
    ASSERT_EQ(leaf->draws.size(), 1u);
    EXPECT_FLOAT_EQ(mid->draws[0].alpha, midAlpha);
    EXPECT_FLOAT_EQ(leaf->draws[0].alpha, 200.0f * midAlpha / 255.0f);
    EXPECT_EQ(hidden->draws.size(), 1u);
    // The leaf's origin: 10 to the right of a quarter-turned parent is 10 down, under the root's 100.
    expectMaps(leaf->getWorldMatrix(), 0, 0, 100, 10, "leaf");

    // Fading the root to 0 stops drawing at the root; nothing below is reached.
    root->setAlpha(0);
    root->draw(CMatrix2D(), 255.0f);
    EXPECT_EQ(leaf->draws.size(), 1u);
}

// The outline is a closed ring of five points, the first repeated last. Its far corners sit at the
// last pixel: x from 10 + 1 to 10 + 1 + 99 = 110.
TEST(DisplayObject, BoundsAreTheTransformedOutline) {
    PolygonList list;
    CDisplayObject plain;
    // An object whose size is zero adds nothing to the list.
    plain.collectBounds(list, CMatrix2D(), false);
    EXPECT_TRUE(list.empty());
    CSizedProbe empty(0, 30);
    empty.collectBounds(list, CMatrix2D(), false);
    EXPECT_TRUE(list.empty());

    CSizedProbe o(100, 50);
    o.setX(10);
    o.setY(20);
    CMatrix2D m;
    m.translate(1, 2);
    o.collectBounds(list, m, false);
    // The second polygon is appended after the first, so list[1] is the one built with the flag
    // set.
    o.collectBounds(list, m, true);  // m is already the world matrix: the position is not added
    ASSERT_EQ(list.size(), 2u);
    const float local[5][2] = {{11, 22}, {110, 22}, {110, 71}, {11, 71}, {11, 22}};
    const float world[5][2] = {{1, 2}, {100, 2}, {100, 51}, {1, 51}, {1, 2}};
    for (int i = 0; i < 5; ++i) {
        const PointF& a = list[0].outer()[i];
        const PointF& b = list[1].outer()[i];
        EXPECT_FLOAT_EQ(a.x(), local[i][0]);
        EXPECT_FLOAT_EQ(a.y(), local[i][1]);
        EXPECT_FLOAT_EQ(b.x(), world[i][0]);
        EXPECT_FLOAT_EQ(b.y(), world[i][1]);
    }
    EXPECT_EQ(list[0].outer().size(), 5u);
}

TEST(DisplayObject, CloneCopiesEverythingOnlyWhenDeep) {
    CDisplayObject o;
    // Values different from every default, so a shallow clone cannot match them by chance.
    const Placement p{4, 5, 6, 7, -20, 0x9000, 0x11000, true, false};
    p.apply(o);
    o.setAlpha(99);
    o.setClip(CRect(1, 2, 3, 4));
    o.setLayerMode(LAYER_MODE_SCREEN);
    o.setVisible(false);
    CMatrix2D parent;
    parent.translate(3, 3);
    o.update(parent, 255.0f);

    // A deep clone copies every property, the dirty bits, the world matrix and the stored parent
    // matrix.
    auto deep = std::dynamic_pointer_cast<CDisplayObject>(o.clone(true));
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->getX(), 4);
    EXPECT_EQ(deep->getY(), 5);
    EXPECT_EQ(deep->getAnchorX(), 6);
    EXPECT_EQ(deep->getAnchorY(), 7);
    EXPECT_EQ(deep->getRotate(), -20);
    EXPECT_EQ(deep->getXScale(), 0x9000);
    EXPECT_EQ(deep->getYScale(), 0x11000);
    EXPECT_TRUE(deep->getReverseX());
    EXPECT_FALSE(deep->getReverseY());
    EXPECT_EQ(deep->getAlpha(), 99);
    EXPECT_TRUE(deep->getClip().equals(CRect(1, 2, 3, 4)));
    EXPECT_EQ(deep->getLayerMode(), LAYER_MODE_SCREEN);
    EXPECT_FALSE(deep->isVisible());
    EXPECT_EQ(deep->getDirtyFlags(), o.getDirtyFlags());
    EXPECT_EQ(deep->getWorldMatrix(), o.getWorldMatrix());
    EXPECT_EQ(deep->getParentMatrix(), parent);

    // A shallow clone carries none of these and starts like a new object, dirty bits included.
    auto shallow = std::dynamic_pointer_cast<CDisplayObject>(o.clone(false));
    ASSERT_NE(shallow, nullptr);
    EXPECT_EQ(shallow->getX(), 0);
    EXPECT_EQ(shallow->getAlpha(), 255);
    EXPECT_EQ(shallow->getXScale(), 0x10000);
    EXPECT_TRUE(shallow->isVisible());
    EXPECT_EQ(shallow->getDirtyFlags(), DIRTY_MATRIX | DIRTY_CONTENT);
    EXPECT_EQ(shallow->getWorldMatrix(), CMatrix2D());
}

}  // namespace
}  // namespace velorin
