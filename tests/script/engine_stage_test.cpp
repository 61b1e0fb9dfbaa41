/*
 * Tests the engine's stage on a headless window: mapping the mouse onto the stage through
 * letterbox bars or side cut, presenting frames, finding tree and message layers, and showing the
 * overlay and transition layers. Each test builds the process-wide input before the stage on the
 * same window. Teardown releases the stage, the input and the settings before shutting the
 * platform down.
 */
#include "engine/engine_stage.h"

#include <gtest/gtest.h>

#include "foundation/dynamic_variables.h"
#include "input/input.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"
#include "support/headless_window.h"

namespace velorin {
namespace {

namespace pf = velorin::platform;

class EngineStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("VELORIN_INPUT");
        ASSERT_TRUE(test::startHeadlessWithClass("EngineStageTest").ok());
        // Releasing the settings singleton before and after each test keeps one test's ini values
        // out of the next.
        CDynamicVariables::releaseInstance();
    }
    void TearDown() override {
        // Stage and input go before the platform shuts down, since both were made on its window.
        stage.reset();
        input.reset();
        CDynamicVariables::releaseInstance();
        pf::shutdown();
    }

    // The engine's order: the input first (the process-wide one), then the stage on the same window.
    void makeStage(int stageWidth, int stageHeight, int clientWidth, int clientHeight, bool sideCut = false) {
        CDynamicVariables& settings = CDynamicVariables::getInstance();
        settings.set("ini.Width", stageWidth);
        settings.set("ini.Height", stageHeight);
        // Set before the stage is made, which reads its size and side cut at that point.
        settings.set("ini.SideCut", sideCut);
        window = test::makeClientWindow("EngineStageTest", clientWidth, clientHeight, 0, 0);
        ASSERT_NE(window, nullptr);
        input = std::make_unique<CInput>(window);
        // The new input must be the current process-wide instance, which the stage then relies on.
        ASSERT_EQ(CInputBase::getInstance(), input.get());
        stage = makeEngineStage(window);
    }

    // Where the engine reads the mouse when the cursor is at a client point.
    CPoint mouseAt(int clientX, int clientY) {
        pf::headless::injectMouseMove(clientX, clientY);
        // The injected move reaches the input only through update, which then reports the stage
        // point.
        input->update(pf::timeGetTime());
        return input->getMousePoint();
    }

    pf::HWND window = nullptr;
    std::unique_ptr<CInput> input;
    std::shared_ptr<CStage> stage;
};

TEST_F(EngineStageTest, TheMouseMapsBackOntoTheStageThroughBarsAndSideCut) {
    struct Case {
        bool sideCut;
        int clientX, clientY, stageX, stageY;
    };
    // An 800×600 stage in a 1000×600 client. With bars the scale is 1, so stage x = client x − 100
    // (899 → 799). With side cut the scale is 1000 / 800 = 1.25, and the 750-high scaled stage
    // overflows by 150, half of it above. So client y 0 gives (0 + 75) / 1.25 = 60, and client
    // (500, 300) gives (400, 300).
    const Case cases[] = {
        // Bars of 100 on either side: the stage starts at window x 100.
        {false, 100, 0, 0, 0},
        {false, 500, 300, 400, 300},
        {false, 899, 599, 799, 599},
        // Side cut: scale 1.25, the top 75 stage-scaled pixels lie above the window.
        {true, 0, 0, 0, 60},
        {true, 500, 300, 400, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.sideCut ? "cut " : "bars ") << c.clientX << "," << c.clientY);
        // Each case gets a fresh window, input and stage, destroyed at the loop's end so the next
        // case starts clean.
        makeStage(800, 600, 1000, 600, c.sideCut);
        const CPoint point = mouseAt(c.clientX, c.clientY);
        EXPECT_EQ(point.getX(), c.stageX);
        EXPECT_EQ(point.getY(), c.stageY);
        stage.reset();
        input.reset();
        EXPECT_TRUE(pf::destroyWindow(window).ok());
    }
}

TEST_F(EngineStageTest, PresentsFramesOfTheWindowSize) {
    makeStage(320, 240, 320, 240);
    // The headless stage draws with the software renderer.
    EXPECT_TRUE(stage->isSoftwareRenderer());
    const uint64_t before = pf::headless::presentedFrameCount();
    stage->update();
    stage->draw();
    // One update and one draw present exactly one frame.
    EXPECT_EQ(pf::headless::presentedFrameCount(), before + 1);
    pf::headless::Frame frame;
    ASSERT_TRUE(pf::headless::lastFrame(frame).ok());
    EXPECT_EQ(frame.hwnd, window);
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.height, 240);
    // The low 24 bits of the first pixel are zero with nothing drawn.
    EXPECT_EQ(frame.pixels[0] & 0xffffffu, 0u);
}

TEST_F(EngineStageTest, LayersOfTheTreeAndMessageLayersReachTheCore) {
    makeStage(64, 48, 64, 48);
    CStage& display = *stage;

    // Message layers are made at once; their text shows completely until the text module draws it.
    IMessageLayer* current = stage->getCurrentMessageLayer();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(stage->findMessageLayer(""), current);
    EXPECT_TRUE(current->areTweensDone());
    // Until the layers are reset, no backlog message layer exists.
    EXPECT_EQ(stage->findMessageLayer("backlog"), nullptr);

    auto surface = std::make_shared<CSurface>();
    // create returns false on success.
    ASSERT_FALSE(surface->create(4, 4, ISurface::PIXEL_BITS_24, 0));
    std::shared_ptr<CLayer> image = display.getRenderer()->createLayer();
    ASSERT_NE(image, nullptr);
    image->setSurface(surface);
    // Inserts an image layer into the tree at the dotted path a.b.
    display.rootLayer->setLayer(
        "a.b", std::make_shared<CVelorinLayer>(display.getRenderer(), display.surfaceManager, image));

    std::shared_ptr<IStageLayer> layer = stage->findLayer("a.b");
    ASSERT_NE(layer, nullptr);
    layer->setX(7);
    layer->setAlpha(100);
    EXPECT_EQ(display.rootLayer->findLayer("a.b")->getX(), 7);
    EXPECT_EQ(layer->getAlpha(), 100);
    // Setting the alpha through the wrapper leaves the alpha setting at 255.
    EXPECT_EQ(layer->getAlphaSetting(), 255);
    EXPECT_NE(stage->findLayer("!"), nullptr);
    EXPECT_EQ(stage->findLayer("a.c"), nullptr);

    // A boot starts from an empty tree with the message layers "backlog" and "", "" current.
    stage->resetLayers();
    EXPECT_EQ(stage->findLayer("a.b"), nullptr);
    EXPECT_NE(stage->findMessageLayer("backlog"), nullptr);
    EXPECT_EQ(stage->getCurrentMessageLayer(), stage->findMessageLayer(""));
    // The reset builds a new current message layer, replacing the one found before.
    EXPECT_NE(stage->getCurrentMessageLayer(), current);
}

TEST_F(EngineStageTest, TheOverlayAndTheTransitionShowOverTheScene) {
    makeStage(16, 16, 16, 16);
    CStage& display = *stage;
    stage->setOverlayImage("no such picture");
    // A picture that cannot be found still makes an overlay layer, and drawing with it goes
    // through.
    ASSERT_NE(display.overlayLayer, nullptr);
    stage->draw();
    stage->clearOverlay();
    EXPECT_EQ(display.overlayLayer, nullptr);

    stage->setTransitionMode(1);
    stage->setTransitionLayerAlpha(40);
    EXPECT_EQ(display.transitionLayer->getAlpha(), 40);
    stage->flip();
    // flip ends the transition and sets its mode back to 0.
    EXPECT_EQ(stage->getTransitionMode(), 0);
}

}  // namespace
}  // namespace velorin
