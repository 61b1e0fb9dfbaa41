// The message layer as the stage's message layer: made by the stage through its parts, drawn in the
// stage's frame and caught by its screenshots.
#include <gtest/gtest.h>

#include "display/stage.h"
#include "foundation/dynamic_variables.h"
#include "platform/headless.h"
#include "support/headless_window.h"
#include "text_layer_fixture.h"

namespace velorin {
namespace {

namespace pf = velorin::platform;

// Builds a real stage on a headless platform and a 120 x 60 client window, with a message-layer
// factory that puts the fixture's rendered font on the stage's own renderer.
class TextLayerStageTest : public testing::TextLayerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::startHeadlessWithClass("TextLayerStageTest").ok());
        // The dynamic-variables singleton is dropped before the stage is made and again in
        // TearDown, so no state carries between tests.
        CDynamicVariables::releaseInstance();
        settings.width = 120;
        settings.height = 60;
        CStageParts parts;
        // The stage calls this to make its message layer: it uses the stage's renderer rather than
        // the fixture's, the stage's tween registry, and the stage's charset as the encoding.
        parts.makeMessageLayer = [this](CStage& made) {
            auto fonts = std::make_shared<CFontRenderer>(
                std::vector<std::shared_ptr<CFont>>{std::make_shared<CRenderedFont>(images, files)},
                made.getRenderer());
            auto message = std::make_shared<CTextLayer>(fonts, made.getRenderer());
            message->setTweenRegistry(&stageTweens);
            message->setEncoding(made.charset);
            message->getProperty().face = face();
            message->getProperty().rubyface = face();
            message->getProperty().rubysize = 0;
            return message;
        };
        pf::HWND window = test::makeClientWindow("TextLayerStageTest", 120, 60);
        ASSERT_NE(window, nullptr);
        stage = std::make_unique<CStage>(window, settings, stageTweens, parts);
    }
    void TearDown() override {
        // The stage goes first, before the singleton is released and the platform shut down.
        stage.reset();
        CDynamicVariables::releaseInstance();
        pf::shutdown();
    }

    CEngineSettings settings;
    CTweenRegistry stageTweens;
    // Declared after stageTweens, which its constructor receives, so it is destroyed before the
    // registry.
    std::unique_ptr<CStage> stage;
};

TEST_F(TextLayerStageTest, TheStageDrawsAndCapturesTheText) {
    auto message = std::dynamic_pointer_cast<CTextLayer>(stage->currentMessageLayer);
    ASSERT_TRUE(message);
    message->getProperty().left = 10;
    message->getProperty().top = 20;
    message->getProperty().color = 0x00FF00;
    // Returns 1, the index after the one printed character.
    ASSERT_EQ(message->printTextNoRest(testing::sjis("あ").c_str()), 1);

    // The frame is updated and drawn before the screenshot and the capture, so the glyph is on
    // screen when they are taken.
    stage->update();
    stage->draw();
    stage->takeScreenshot();
    std::shared_ptr<CSurface> shot = stage->captureScreen(120, 60);
    ASSERT_NE(shot, nullptr);
    // The glyph's frame runs along row 1 and column 1 of its 24 x 24 cell; beside it the screen is
    // clear.
    const uint32_t frameColour = shot->getPixel(CPoint(10 + 5, 20 + 1)) & 0xFFFFFF;
    // With text colour 0x00FF00, red and blue stay 0 while green clearly shows.
    EXPECT_EQ(frameColour & 0xFF00FF, 0u);
    EXPECT_GT(frameColour & 0x00FF00, 0x004000u);
    // The point (22, 25) lies inside the cell beside the frame and (5, 5) lies outside the layer's
    // area; both must be black.
    EXPECT_EQ(shot->getPixel(CPoint(10 + 12, 20 + 5)) & 0xFFFFFF, 0u);
    EXPECT_EQ(shot->getPixel(CPoint(5, 5)) & 0xFFFFFF, 0u);
}

}  // namespace
}  // namespace velorin
