// Image layers and the mouse: hit tests, click, rollover and rollout, dragging.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/layer.h"
#include "layer_test_support.h"

namespace velorin {
namespace {

using test::CFakeInput;
using test::kIdentity;
using test::makeFilled;
using test::makeLayer;
using test::makeRenderer;
using test::makeSurface;

class LayerEventTest : public ::testing::Test {
protected:
    // Records every event by name.
    void listen(ILayer& layer, std::initializer_list<int> types) {
        static const char* const names[] = {"click", "rollover", "rollout", "dragin", "drag", "dragout"};
        for (int type : types) layer.setEventHandler(type, [this, type] { events.push_back(names[type]); });
    }
    // One frame of the update pass.
    void frame(CLayer& layer) { layer.update(kIdentity, 255.0f); }

    CFakeInput input;
    std::shared_ptr<CGdiRenderer> renderer = makeRenderer(64, 64);
    std::vector<std::string> events;
};

TEST_F(LayerEventTest, ClickableThresholdComparesAlphaAsUnsigned) {
    // Alphas 127, 128, 0 and 255 in a row.
    auto layer = makeLayer(renderer, makeSurface(4, 1, ISurface::PIXEL_BITS_32,
                                                 {0x7F000000, 0x80000000, 0x00000000, 0xFF000000}));
    frame(*layer);
    struct Case {
        int threshold;
        bool hits[4];
    };
    const Case cases[] = {
        {128, {false, true, false, true}},
        {0, {true, true, true, true}},
        {255, {false, false, false, true}},
        // Negative or above 255: no pixel is enough.
        {-1, {false, false, false, false}},
        {256, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        layer->setClickableThreshold(c.threshold);
        for (int x = 0; x < 4; ++x) {
            input.moveTo(x, 0);
            EXPECT_EQ(layer->hitTest(), c.hits[x]) << "threshold " << c.threshold << " pixel " << x;
        }
    }
    // Outside the layer nothing hits, whatever the threshold.
    layer->setClickableThreshold(0);
    input.moveTo(4, 0);
    EXPECT_FALSE(layer->hitTest());
    input.moveTo(0, 1);
    EXPECT_FALSE(layer->hitTest());
}

TEST_F(LayerEventTest, PictureWithoutAlphaHitsEverywhere) {
    // The fourth byte of a 24-bit picture means nothing: even a 0 there reads as opaque.
    auto surface = makeSurface(2, 1, ISurface::PIXEL_BITS_24, {0x00123456, 0x00123456});
    auto layer = makeLayer(renderer, surface);
    layer->setClickableThreshold(255);
    frame(*layer);
    input.moveTo(1, 0);
    EXPECT_TRUE(layer->hitTest());
}

TEST_F(LayerEventTest, ClipShiftsTheTestedPixelAndLimitsTheArea) {
    // Only surface pixel (20, 10) is opaque; the clip starts there and is 30 x 40.
    auto surface = makeFilled(100, 50, ISurface::PIXEL_BITS_32, 0);
    surface->getLine(10)[20 * 4 + 3] = 255;
    auto layer = makeLayer(renderer, surface, 5, 5);
    layer->setClip(CRect(20, 10, 30, 40));
    layer->setClickableThreshold(1);
    EXPECT_EQ(layer->getWidth(), 30);
    EXPECT_EQ(layer->getHeight(), 40);
    frame(*layer);
    input.moveTo(5, 5);
    EXPECT_TRUE(layer->hitTest());
    input.moveTo(6, 5);
    EXPECT_FALSE(layer->hitTest());

    // A clip reaching past the surface finds nothing to hit there (and reads nothing outside it).
    layer->setClip(CRect(90, 0, 30, 10));
    layer->setClickableThreshold(0);
    frame(*layer);
    input.moveTo(5 + 9, 5);
    EXPECT_TRUE(layer->hitTest());
    input.moveTo(5 + 10, 5);
    EXPECT_FALSE(layer->hitTest());
}

TEST_F(LayerEventTest, TurnedAndScaledLayersHitThroughTheInverseMatrix) {
    // A 10 x 10 picture whose only opaque pixel is (9, 0).
    auto surface = makeFilled(10, 10, ISurface::PIXEL_BITS_32, 0);
    surface->getLine(0)[9 * 4 + 3] = 255;
    auto layer = makeLayer(renderer, surface, 20, 20);
    layer->setClickableThreshold(1);

    // A quarter turn clockwise about the top-left corner takes pixel (9, 0) to screen pixel (19, 29).
    layer->setRotate(90);
    frame(*layer);
    input.moveTo(19, 29);
    EXPECT_TRUE(layer->hitTest());
    input.moveTo(29, 20);
    EXPECT_FALSE(layer->hitTest());

    // At 200 % without a turn it covers screen pixels 38 and 39 of rows 20 and 21.
    layer->setRotate(0);
    layer->setXScale(0x20000);
    layer->setYScale(0x20000);
    frame(*layer);
    for (auto [x, y, hit] : {std::tuple{38, 20, true}, {39, 21, true}, {37, 20, false}, {38, 22, false}}) {
        input.moveTo(x, y);
        EXPECT_EQ(layer->hitTest(), hit) << x << "," << y;
    }

    // Mirrored about its centre, the pixel moves to the left edge.
    layer->setXScale(0x10000);
    layer->setYScale(0x10000);
    layer->setAnchorX(5);
    layer->setReverseX(true);
    frame(*layer);
    input.moveTo(20, 20);
    EXPECT_TRUE(layer->hitTest());
}

TEST_F(LayerEventTest, RolloverAndRolloutFireOnceEach) {
    auto layer = makeLayer(renderer, makeFilled(8, 8, ISurface::PIXEL_BITS_32, 0xFF000000), 10, 10);
    listen(*layer, {ILayer::EVENT_ROLLOVER, ILayer::EVENT_ROLLOUT});
    input.moveTo(0, 0);
    frame(*layer);
    input.moveTo(12, 12);
    frame(*layer);
    frame(*layer);
    input.moveTo(13, 12);
    frame(*layer);
    input.moveTo(30, 12);
    frame(*layer);
    frame(*layer);
    EXPECT_EQ(events, (std::vector<std::string>{"rollover", "rollout"}));

    // A disabled event does not fire, and hover still follows the mouse.
    layer->setEventEnabled(ILayer::EVENT_ROLLOVER, false);
    input.moveTo(12, 12);
    frame(*layer);
    EXPECT_TRUE(layer->isHovered());
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(LayerEventTest, ClickNeedsAHitAndNeverFiresOnADraggableLayer) {
    auto layer = makeLayer(renderer, makeFilled(8, 8, ISurface::PIXEL_BITS_32, 0xFF000000));
    listen(*layer, {ILayer::EVENT_CLICK});
    input.moveTo(20, 20);
    input.press();
    frame(*layer);
    EXPECT_TRUE(events.empty());
    input.moveTo(3, 3);
    frame(*layer);
    EXPECT_EQ(events, (std::vector<std::string>{"click"}));

    layer->setDraggable(true);
    frame(*layer);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(LayerEventTest, DragFiresDraginThenDragEachHeldFrameThenDragout) {
    auto layer = makeLayer(renderer, makeFilled(8, 8, ISurface::PIXEL_BITS_32, 0xFF000000), 10, 10);
    layer->setDraggable(true);
    listen(*layer, {ILayer::EVENT_CLICK, ILayer::EVENT_DRAGIN, ILayer::EVENT_DRAG, ILayer::EVENT_DRAGOUT});

    input.moveTo(12, 13);
    input.press();
    frame(*layer);
    EXPECT_EQ(events, (std::vector<std::string>{"dragin"}));
    EXPECT_EQ(layer->getDragStartPoint(), CPoint(12, 13));

    input.hold();
    input.moveTo(22, 8);
    frame(*layer);
    EXPECT_EQ(layer->getX(), 20);
    EXPECT_EQ(layer->getY(), 5);
    frame(*layer);  // held without moving: drag fires all the same
    input.release();
    input.moveTo(25, 9);
    frame(*layer);
    EXPECT_EQ(events, (std::vector<std::string>{"dragin", "drag", "drag", "dragout"}));
    // The frame of the release still moves the layer.
    EXPECT_EQ(layer->getX(), 23);
    EXPECT_EQ(layer->getDragStartPoint(), CPoint(-1, -1));

    // Idle again: moving the mouse does not move the layer.
    input.moveTo(40, 40);
    frame(*layer);
    EXPECT_EQ(layer->getX(), 23);
}

TEST_F(LayerEventTest, DragAreaClampsThePosition) {
    auto layer = makeLayer(renderer, makeFilled(4, 4, ISurface::PIXEL_BITS_32, 0xFF000000), 10, 10);
    layer->setDraggable(true);
    layer->setDragArea(CRect(0, 0, 100, 100, false));
    input.moveTo(10, 10);
    input.press();
    frame(*layer);
    input.hold();
    input.moveTo(10 - 60, 10 + 290);
    frame(*layer);
    EXPECT_EQ(layer->getX(), 0);
    EXPECT_EQ(layer->getY(), 100);

    // An inverted area: right and bottom win.
    layer->setDragArea(CRect(50, 50, 20, 20, false));
    input.moveTo(10, 10);
    frame(*layer);
    EXPECT_EQ(layer->getX(), 20);
    EXPECT_EQ(layer->getY(), 20);

    // Turning dragging off does not end the drag; turned on again it goes on from where it began.
    layer->setDragArea(CRect());
    layer->setDraggable(false);
    input.moveTo(15, 15);
    frame(*layer);
    EXPECT_EQ(layer->getX(), 20);
    layer->setDraggable(true);
    frame(*layer);
    EXPECT_EQ(layer->getX(), 15);
}

TEST_F(LayerEventTest, RolloutHandlerLatchesHoverWhenSet) {
    auto layer = makeLayer(renderer, makeFilled(8, 8, ISurface::PIXEL_BITS_32, 0xFF000000));
    frame(*layer);
    input.moveTo(2, 2);
    // Without handlers the update pass never looked; setting rollout looks now.
    frame(*layer);
    EXPECT_FALSE(layer->isHovered());
    listen(*layer, {ILayer::EVENT_ROLLOUT});
    EXPECT_TRUE(layer->isHovered());
    input.moveTo(30, 30);
    frame(*layer);
    EXPECT_EQ(events, (std::vector<std::string>{"rollout"}));

    // Showing a hidden layer with a rollout handler looks again as well.
    layer->setVisible(false);
    input.moveTo(2, 2);
    frame(*layer);
    layer->setVisible(true);
    EXPECT_TRUE(layer->isHovered());
}

TEST_F(LayerEventTest, TransparentLayersReactButHiddenOrCollapsedOnesDoNot) {
    auto layer = makeLayer(renderer, makeFilled(8, 8, ISurface::PIXEL_BITS_32, 0xFF000000));
    listen(*layer, {ILayer::EVENT_CLICK});
    input.moveTo(2, 2);
    input.press();
    layer->setAlpha(0);
    frame(*layer);
    EXPECT_EQ(events.size(), 1u);
    layer->setAlpha(255);
    layer->setVisible(false);
    frame(*layer);
    layer->setVisible(true);
    layer->setXScale(0);
    frame(*layer);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(LayerEventTest, AHandlerMayReplaceItselfWhileItRuns) {
    auto layer = makeLayer(renderer, makeFilled(8, 8, ISurface::PIXEL_BITS_32, 0xFF000000));
    int calls = 0;
    layer->setEventHandler(ILayer::EVENT_CLICK, [&, captured = std::string(64, 'x')] {
        layer->setEventHandler(ILayer::EVENT_CLICK, nullptr);
        calls += captured.size() == 64;
    });
    input.moveTo(2, 2);
    input.press();
    frame(*layer);
    frame(*layer);
    EXPECT_EQ(calls, 1);
}

TEST_F(LayerEventTest, EventTypesOutsideTheSixAreIgnored) {
    auto layer = makeLayer(renderer, makeFilled(2, 2, ISurface::PIXEL_BITS_32, 0));
    layer->setEventHandler(6, [] {});
    layer->setEventHandler(-1, [] {});
    layer->setEventEnabled(6, true);
    EXPECT_FALSE(layer->getEventHandler(6));
    EXPECT_FALSE(layer->isEventEnabled(6));
    EXPECT_FALSE(layer->isEventEnabled(-1));
    EXPECT_TRUE(layer->isEventEnabled(ILayer::EVENT_DRAGOUT));
}

TEST_F(LayerEventTest, LayersWithoutAnInputStayQuiet) {
    auto layer = makeLayer(renderer, makeFilled(8, 8, ISurface::PIXEL_BITS_32, 0xFF000000));
    listen(*layer, {ILayer::EVENT_CLICK, ILayer::EVENT_ROLLOUT});
    layer->setDraggable(true);
    ILayerInput::setInstance(nullptr);
    frame(*layer);
    layer->beginDrag();
    EXPECT_FALSE(layer->hitTest());
    EXPECT_EQ(layer->getDragStartPoint(), CPoint(-1, -1));
    ILayerInput::setInstance(&input);
}

}  // namespace
}  // namespace velorin
