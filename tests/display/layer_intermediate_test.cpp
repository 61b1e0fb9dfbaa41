// Containers drawn through an offscreen picture: nesting, redrawing, masks and the edited pages.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "display/velorin_layer.h"
#include "layer_test_support.h"

namespace velorin {
namespace {

using test::bytesAt;
using test::kIdentity;
using test::makeFilled;
using test::makeLayer;
using test::makeRenderer;
using test::makeSurface;
using test::rowAt;

constexpr uint32_t kBlack = 0xFF000000;

// An image layer that counts its draws.
class CCountingLayer : public CLayer {
public:
    using CLayer::CLayer;
    void onDraw(const CMatrix2D& world, float alpha, int frameFlags) override {
        ++draws;
        CLayer::onDraw(world, alpha, frameFlags);
    }
    int draws = 0;
};

class LayerIntermediateTest : public ::testing::Test {
protected:
    std::shared_ptr<CVelorinLayer> image(const std::shared_ptr<ISurface>& surface, int x = 0, int y = 0) {
        return std::make_shared<CVelorinLayer>(renderer, nullptr, makeLayer(renderer, surface, x, y));
    }
    std::shared_ptr<CVelorinLayer> group() {
        auto node = std::make_shared<CVelorinLayer>(renderer, nullptr);
        node->setIntermediateRender(true);
        return node;
    }
    void drawFrame() {
        renderer->fill(kBlack);
        root->draw(kIdentity, 255.0f);
    }
    // A whole frame as the stage runs it: the update pass, then the draw.
    void runFrame() {
        root->update(kIdentity, 255.0f);
        drawFrame();
    }

    std::shared_ptr<CGdiRenderer> renderer = makeRenderer(6, 3);
    std::shared_ptr<CVelorinLayer> root = std::make_shared<CVelorinLayer>(renderer, nullptr);
};

TEST_F(LayerIntermediateTest, NestedContainersDrawThroughTheirOffscreenPictures) {
    // outer: "1" = inner container holding a half-transparent blue square, "2" = red added beside it.
    auto outer = group();
    auto inner = group();
    root->setLayer("outer", outer);
    outer->setLayer("1", inner);
    inner->setLayer("1", image(makeFilled(2, 2, ISurface::PIXEL_BITS_32, 0x800000FF)));
    auto red = image(makeFilled(2, 2, ISurface::PIXEL_BITS_24, 0xFFC80000), 2, 0);
    red->setLayerMode(LAYER_MODE_ADD);
    outer->setLayer("2", red);
    root->flip();
    drawFrame();

    // The inner picture is the rearmost in the outer one and is copied exactly, alpha included; red
    // in add mode onto the cleared picture gives 200 * 255 >> 8.
    auto picture = outer->getSurface();
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->getWidth(), 4);
    ASSERT_EQ(picture->getHeight(), 2);
    EXPECT_EQ(rowAt(*picture, 1, 0, 4),
              (std::vector<uint32_t>{0x800000FF, 0x800000FF, 0xFFC70000, 0xFFC70000}));
    // On screen: blue 255 * 128 >> 8 and red 199 * 255 >> 8.
    EXPECT_EQ(rowAt(*renderer, 0, 0, 6),
              (std::vector<uint32_t>{0xFF00007F, 0xFF00007F, 0xFFC60000, 0xFFC60000, kBlack, kBlack}));
    EXPECT_EQ(rowAt(*renderer, 2, 0, 2), (std::vector<uint32_t>{kBlack, kBlack}));
    // The renderer is left drawing into the back buffer, blending normally.
    EXPECT_EQ(renderer->getRenderTarget(), renderer.get());
    auto after = makeLayer(renderer, makeFilled(1, 1, ISurface::PIXEL_BITS_32, 0x800000FF), 5, 2);
    after->draw(kIdentity, 255.0f);
    EXPECT_EQ(bytesAt(*renderer, 5, 2), 0xFF00007Fu);

    // The outer container's opacity applies to its picture as a whole.
    outer->setAlpha(128);
    drawFrame();
    EXPECT_EQ(rowAt(*renderer, 1, 0, 4),
              (std::vector<uint32_t>{0xFF00003F, 0xFF00003F, 0xFF620000, 0xFF620000}));
}

TEST_F(LayerIntermediateTest, OffscreenPictureIsRedrawnOnlyWhenSomethingBelowChanged) {
    auto counting = std::make_shared<CCountingLayer>(renderer);
    counting->setSurface(makeFilled(1, 1, ISurface::PIXEL_BITS_24, 0xFF00FF00));
    auto g = group();
    root->setLayer("g", g);
    g->setLayer("a", std::make_shared<CVelorinLayer>(renderer, nullptr, counting));
    g->setLayer("b", image(makeFilled(1, 1, ISurface::PIXEL_BITS_24, 0xFF0000FF), 2, 0));
    root->flip();
    drawFrame();
    drawFrame();
    drawFrame();
    EXPECT_EQ(counting->draws, 1);
    EXPECT_EQ(rowAt(*renderer, 0, 0, 3), (std::vector<uint32_t>{0xFF00FE00, kBlack, 0xFF0000FE}));

    // A move below redraws.
    g->findLayer("a")->setX(1);
    drawFrame();
    EXPECT_EQ(counting->draws, 2);
    EXPECT_EQ(rowAt(*renderer, 0, 0, 3), (std::vector<uint32_t>{kBlack, 0xFF00FE00, 0xFF0000FE}));

    // Hiding, fading or removing a child raises no dirty bit, but the picture follows all the same.
    g->findLayer("b")->setVisible(false);
    drawFrame();
    EXPECT_EQ(bytesAt(*renderer, 2, 0), kBlack);
    g->findLayer("b")->setVisible(true);
    g->findLayer("a")->setAlpha(0);
    drawFrame();
    EXPECT_EQ(rowAt(*renderer, 0, 1, 2), (std::vector<uint32_t>{kBlack, 0xFF0000FE}));
    g->setLayer("b", nullptr);
    root->flip();
    drawFrame();
    EXPECT_EQ(bytesAt(*renderer, 2, 0), kBlack);
}

// The children of a turned or scaled container see its matrix in the update pass and a plain shift
// in the draw into its picture. That alone is no change below it: the picture, and an edit made to
// it, stay until a child really changes.
TEST_F(LayerIntermediateTest, StillTurnedOrScaledContainerKeepsItsPicture) {
    struct Placement {
        const char* name;
        int rotate;
        int scale;  // 16.16
    };
    for (const Placement& placement : {Placement{"unturned", 0, 0x10000}, Placement{"turned", 10, 0x10000},
                                       Placement{"scaled", 0, 0x18000}, Placement{"both", -30, 0xC000}}) {
        SCOPED_TRACE(placement.name);
        root = std::make_shared<CVelorinLayer>(renderer, nullptr);
        auto counting = std::make_shared<CCountingLayer>(renderer);
        counting->setSurface(makeFilled(2, 2, ISurface::PIXEL_BITS_24, 0xFF00FF00));
        auto g = group();
        g->setRotate(placement.rotate);
        g->setXScale(placement.scale);
        g->setYScale(placement.scale);
        root->setLayer("g", g);
        g->setLayer("a", std::make_shared<CVelorinLayer>(renderer, nullptr, counting));
        g->setLayer("b", image(makeFilled(1, 1, ISurface::PIXEL_BITS_24, 0xFF0000FF), 2, 0));
        root->flip();
        for (int i = 0; i < 4; ++i) runFrame();
        EXPECT_EQ(counting->draws, 1);

        // An edit of the picture itself, as "lyedit" makes it, is what the screen goes on showing.
        std::shared_ptr<ISurface> picture = g->getSurface();
        ASSERT_TRUE(picture);
        picture->lock();
        picture->getLine(0)[0] = 0x56;
        picture->commitPixels();
        picture->unlock();
        g->addDirtyFlags(DIRTY_CONTENT);
        runFrame();
        runFrame();
        EXPECT_EQ(counting->draws, 1);
        EXPECT_EQ(g->getSurface(), picture);
        EXPECT_EQ(picture->getLine(0)[0], 0x56);

        // What really changes below draws the picture again, once: a move, a turn as a tween gives
        // it, a new picture, pixels written into the old one.
        const std::vector<std::pair<const char*, std::function<void()>>> changes = {
            {"moved", [&] { g->findLayer("a")->setX(1); }},
            {"turned", [&] { g->findLayer("a")->setRotate(45); }},
            {"new picture",
             [&] { counting->setSurface(makeFilled(2, 2, ISurface::PIXEL_BITS_24, 0xFFFF0000)); }},
            {"pixels written",
             [&] {
                 counting->getSurface()->fill(0xFF808080);
                 counting->getSurface()->commitPixels();
             }},
        };
        int draws = 1;
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(name);
            change();
            runFrame();
            runFrame();
            EXPECT_EQ(counting->draws, ++draws);
        }
        EXPECT_NE(picture->getLine(0)[0], 0x56);
    }
}

TEST_F(LayerIntermediateTest, PictureWhereNothingDrawsKeepsNoOldPixels) {
    // Hidden children still give the picture its size, so the old surface is drawn into again.
    auto g = group();
    root->setLayer("g", g);
    g->setLayer("a", image(makeFilled(2, 1, ISurface::PIXEL_BITS_24, 0xFF00FF00)));
    root->flip();
    drawFrame();
    ASSERT_NE(bytesAt(*renderer, 1, 0), kBlack);
    g->findLayer("a")->setVisible(false);
    drawFrame();
    EXPECT_EQ(rowAt(*renderer, 0, 0, 2), (std::vector<uint32_t>{kBlack, kBlack}));
}

TEST_F(LayerIntermediateTest, ContainerMaskSizesAndCutsThePicture) {
    auto g = group();
    root->setLayer("g", g);
    g->setLayer("a", image(makeFilled(4, 1, ISurface::PIXEL_BITS_24, 0xFFC80000)));
    g->setMask(makeSurface(5, 1, ISurface::PIXEL_BITS_8, {255, 128, 0, 255, 255}));
    root->flip();
    drawFrame();
    // The picture takes the mask's size; the mask's values become its alpha.
    EXPECT_EQ(g->getSurface()->getWidth(), 5);
    EXPECT_EQ(rowAt(*renderer, 0, 0, 6),
              (std::vector<uint32_t>{0xFFC70000, 0xFF640000, kBlack, 0xFFC70000, kBlack, kBlack}));

    // A new mask is drawn with at once.
    g->setMask(makeSurface(5, 1, ISurface::PIXEL_BITS_8, {0, 0, 0, 0, 0}));
    drawFrame();
    EXPECT_EQ(bytesAt(*renderer, 0, 0), kBlack);
}

TEST_F(LayerIntermediateTest, TransitionPassDrawsTheEditedChildren) {
    auto g = group();
    root->setLayer("g", g);
    g->setLayer("a", image(makeFilled(1, 1, ISurface::PIXEL_BITS_24, 0xFFFF0000)));
    root->flip();
    g->setLayer("b", image(makeFilled(1, 1, ISurface::PIXEL_BITS_24, 0xFF0000FF), 1, 0));

    renderer->fill(kBlack);
    root->drawCurrentPage(kIdentity, 255.0f);
    EXPECT_EQ(rowAt(*renderer, 0, 0, 2), (std::vector<uint32_t>{0xFFFE0000, 0xFF0000FE}));
    // The shown pages still hold "a" alone.
    drawFrame();
    EXPECT_EQ(rowAt(*renderer, 0, 0, 2), (std::vector<uint32_t>{0xFFFE0000, kBlack}));
}

TEST_F(LayerIntermediateTest, ContainerWithNothingSizedShowsNothing) {
    auto g = group();
    root->setLayer("g", g);
    g->setLayer("a", std::make_shared<CVelorinLayer>(renderer, nullptr, std::make_shared<CDisplayObject>()));
    root->flip();
    drawFrame();
    EXPECT_EQ(bytesAt(*renderer, 0, 0), kBlack);
    EXPECT_EQ(renderer->getRenderTarget(), renderer.get());

    // Turned off, the children draw straight into the target again.
    g->setLayer("b", image(makeFilled(1, 1, ISurface::PIXEL_BITS_24, 0xFF123456)));
    root->flip();
    g->setIntermediateRender(false);
    EXPECT_FALSE(g->getOffscreenLayer());
    drawFrame();
    EXPECT_EQ(bytesAt(*renderer, 0, 0), 0xFF123456u);
}

}  // namespace
}  // namespace velorin
