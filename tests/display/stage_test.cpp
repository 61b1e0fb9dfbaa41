/*
 * Tests CStage on the headless platform: pages edited by tags show only after flip, each frame is
 * drawn from a cleared back buffer and presented to the window, and the stage is scaled into the
 * client area between bars or with the overflow cut off. Input is mapped back through the same
 * scale and offsets, and screenshots leave the bars out. A playing movie, a minimised window and
 * transitions each change what update and draw do, and message layers move between the tree and
 * the stage. The fixture builds each stage through CStageParts hooks that record the input
 * mapping, hand over a fake movie and keep every message layer made. drawFrame runs update before
 * draw, then reads the frame last presented to the window.
 */
#include "display/stage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "display/layer_test_support.h"
#include "display/tween_registry.h"
#include "foundation/dynamic_variables.h"
#include "foundation/pack_file.h"
#include "graphics/png_writer.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/window/window.h"
#include "support/headless_window.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

namespace pf = velorin::platform;
using test::makeFilled;

// Colours are 0xRRGGBB with no alpha byte, matching what rgbAt returns after masking off the top
// byte.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0xff0000;
constexpr uint32_t kBlue = 0x0000ff;
constexpr uint32_t kGreen = 0x00ff00;
constexpr uint32_t kWhite = 0xffffff;

// Counts the passes the stage runs over it.
class CCountingObject : public CDisplayObject {
public:
    // Only counts calls; clone returns a new object whose counts start at zero, which the
    // message-layer test relies on when it reads a clone's draws.
    void update(const CMatrix2D&, float) override { ++updates; }
    void draw(const CMatrix2D&, float) override { ++draws; }
    std::shared_ptr<IDisplayObject> clone(bool) const override { return std::make_shared<CCountingObject>(); }
    int updates = 0;
    int draws = 0;
};

// Tests set playing by hand. play leaves it unchanged and stop clears it. fits counts the
// fitToWindow calls that applyScreenSize makes.
class CFakeMovie : public IStageMovie {
public:
    bool isPlaying() override { return playing; }
    bool play(const std::string&, int) override { return true; }
    void stop() override { playing = false; }
    void fitToWindow() override { ++fits; }
    void update() override { ++updates; }
    void draw() override { ++draws; }
    bool playing = false;
    int fits = 0;
    int updates = 0;
    int draws = 0;
};

// Each field starts at -1, so a mapping the stage never reported cannot pass for a real scale or
// offset.
struct InputMapping {
    float scale = -1.0f;
    float offsetX = -1.0f;
    float offsetY = -1.0f;
};

class StageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::startHeadlessWithClass("StageTest").ok());
        CDynamicVariables::releaseInstance();
    }
    // The stage is reset first, so it is destroyed while the headless platform that made its
    // window is still running.
    void TearDown() override {
        stage.reset();
        CDynamicVariables::releaseInstance();
        pf::shutdown();
    }

    pf::HWND makeWindow(int clientWidth, int clientHeight) {
        pf::HWND hwnd = test::makeClientWindow("StageTest", clientWidth, clientHeight);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_NE(hwnd, nullptr);
        return hwnd;
    }

    // A stage of stageWidth x stageHeight in a window whose client area is clientWidth x
    // clientHeight.
    void makeStage(int stageWidth, int stageHeight, int clientWidth, int clientHeight, bool sideCut = false) {
        settings.width = stageWidth;
        settings.height = stageHeight;
        settings.sideCut = sideCut;
        CStageParts parts;
        // The stage reports its input mapping through this hook; each report overwrites the last
        // one, so after construction it holds the layout the stage chose.
        parts.mapInput = [this](float scale, float x, float y) { mapping = {scale, x, y}; };
        // Hands the stage the fixture's fake, so a test can switch playing and read the movie's
        // counts.
        parts.makeMovie = [this](CStage&) { return movie; };
        // The stage calls this once when it is built (the message-layer test expects one layer
        // right after makeStage) and again for each new message layer; keeping them lets tests
        // read their counts.
        parts.makeMessageLayer = [this](CStage&) {
            auto layer = std::make_shared<CCountingObject>();
            madeMessageLayers.push_back(layer);
            return layer;
        };
        stage = std::make_unique<CStage>(makeWindow(clientWidth, clientHeight), settings, tweens, parts);
    }

    // An image layer of one colour, as a node of the tree.
    std::shared_ptr<CVelorinLayer> colourLayer(int width, int height, uint32_t rgb, int x = 0, int y = 0) {
        // The 0xff000000 alpha byte makes the fill opaque before it is stored in a 24-bit surface.
        auto surface = makeFilled(width, height, ISurface::PIXEL_BITS_24, 0xff000000u | rgb);
        return std::make_shared<CVelorinLayer>(stage->getRenderer(), stage->surfaceManager,
                                               test::makeLayer(stage->getRenderer(), surface, x, y));
    }

    pf::headless::Frame drawFrame() {
        stage->update();
        stage->draw();
        pf::headless::Frame frame;
        EXPECT_TRUE(pf::headless::lastFrame(frame).ok());
        return frame;
    }

    static uint32_t rgbAt(const pf::headless::Frame& frame, int x, int y) {
        // Frame pixels are one 32-bit word each, row-major, so (x, y) is at y * width + x. The top
        // byte is masked because a frame without alpha leaves it meaningless.
        return frame.pixels[static_cast<size_t>(y) * frame.width + x] & 0xffffffu;
    }

    // Scaled pictures are resampled and blended, which may take a channel a little below full.
    static ::testing::AssertionResult closeColour(uint32_t actual, uint32_t expected) {
        // Checks blue, green and red separately with a tolerance of 3: 0xfc0000 passes against
        // kRed, but 0xfb0000 fails on its red channel.
        for (int shift : {0, 8, 16}) {
            const int a = int(actual >> shift & 0xff), e = int(expected >> shift & 0xff);
            if (a - e > 3 || e - a > 3) {
                return ::testing::AssertionFailure() << std::hex << actual << " is not close to " << expected;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The colours of one row of the frame from x0 on.
    static std::vector<uint32_t> rowOf(const pf::headless::Frame& frame, int y, int x0, int count) {
        std::vector<uint32_t> row;
        for (int x = x0; x < x0 + count; ++x) row.push_back(rgbAt(frame, x, y));
        return row;
    }

    std::shared_ptr<CFakeMovie> movie = std::make_shared<CFakeMovie>();
    std::vector<std::shared_ptr<CCountingObject>> madeMessageLayers;
    InputMapping mapping;
    // Filled in by makeStage and by tests before it; makeStage overwrites width, height and
    // sideCut each time, while fields such as sidePicture carry over.
    CEngineSettings settings;
    // The stage's own registry; it outlives the stage, which stops its message-layer tweens.
    CTweenRegistry tweens;
    std::unique_ptr<CStage> stage;
};

TEST_F(StageTest, DrawsTheShownPageAndPresentsItToTheWindow) {
    // Stage and client area are the same size, so the scale is 1 and there are no bars, and stage
    // pixels are window pixels.
    makeStage(64, 48, 64, 48);
    EXPECT_TRUE(stage->isSoftwareRenderer());
    stage->rootLayer->setLayer("bg", colourLayer(16, 8, kRed, 4, 2));
    const uint64_t before = pf::headless::presentedFrameCount();

    // The tags edit the current page: nothing shows before the flip.
    pf::headless::Frame frame = drawFrame();
    // One draw presents exactly one frame.
    EXPECT_EQ(pf::headless::presentedFrameCount(), before + 1);
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 48);
    EXPECT_EQ(rgbAt(frame, 4, 2), kBlack);

    stage->flip();
    frame = drawFrame();
    EXPECT_EQ(rgbAt(frame, 4, 2), kRed);
    // The 16x8 layer at (4, 2) covers x 4..19 and y 2..9, so (19, 9) is its last pixel and (20, 9)
    // lies just outside.
    EXPECT_EQ(rgbAt(frame, 19, 9), kRed);
    EXPECT_EQ(rgbAt(frame, 20, 9), kBlack);
    EXPECT_EQ(rgbAt(frame, 3, 2), kBlack);
    EXPECT_EQ(rgbAt(frame, 63, 47), kBlack);
}

TEST_F(StageTest, EveryFrameStartsFromAClearedBackBuffer) {
    makeStage(32, 8, 32, 8);
    auto node = colourLayer(4, 4, kGreen);
    stage->rootLayer->setLayer("a", node);
    stage->flip();
    // Past the first frames, and with a page that is not empty, a moved layer leaves no trail.
    for (int i = 0; i < 3; ++i) drawFrame();
    for (int x : {8, 16, 24}) {
        node->setX(x);
        pf::headless::Frame frame = drawFrame();
        EXPECT_EQ(rgbAt(frame, x, 0), kGreen);
        // The 4x4 layer moves 8 pixels at a time, so its old left column, x - 8, must be cleared
        // back to black.
        EXPECT_EQ(rgbAt(frame, x - 8, 0), kBlack) << "old position " << x - 8;
    }
}

struct LayoutCase {
    int stageWidth, stageHeight, clientWidth, clientHeight;
    bool sideCut;
    float scale, offsetX, offsetY;
    bool bars;
    // barWidth and barHeight are the size of one bar picture. Bar A sits at (0, 0) and bar B at
    // (barBX, barBY). inputScale is the inverse of scale.
    int barWidth, barHeight, barBX, barBY;
    float inputScale;
};

TEST_F(StageTest, LayoutScalesUniformlyAndCentresBetweenBarsOrCutsTheOverflow) {
    // The scale is the smaller client/stage ratio, or the larger one with side cut, and the offset
    // centres the result. For 800x600 in 1000x600 the ratios are 1.25 and 1, so the scale is 1,
    // the offset is (1000 - 800) / 2 = 100 and the bars are 100 wide with B at 900. With side cut
    // the scale is 1.25, so the stage is 750 high and the offset is (600 - 750) / 2 = -75. In the
    // odd strip the offset is 50.5; each bar is 51 wide and B starts at 201 - 51 = 150.
    const LayoutCase cases[] = {
        // Same size: no bars, the input is not scaled.
        {320, 240, 320, 240, false, 1.0f, 0.0f, 0.0f, false, 0, 0, 0, 0, 1.0f},
        // Wider window: bars left and right.
        {800, 600, 1000, 600, false, 1.0f, 100.0f, 0.0f, true, 100, 600, 900, 0, 1.0f},
        // The same with side cut: the stage fills the width, top and bottom are cut off.
        {800, 600, 1000, 600, true, 1.25f, 0.0f, -75.0f, false, 0, 0, 0, 0, 0.8f},
        // Taller window: bars above and below.
        {400, 300, 400, 400, false, 1.0f, 0.0f, 50.0f, true, 400, 50, 0, 350, 1.0f},
        // The same with side cut: the stage fills the height, the sides are cut off.
        {400, 300, 400, 400, true, 4.0f / 3.0f, -66.666667f, 0.0f, false, 0, 0, 0, 0, 0.75f},
        // Twice the size both ways: scaled, no bars.
        {160, 120, 320, 240, false, 2.0f, 0.0f, 0.0f, false, 0, 0, 0, 0, 0.5f},
        // An odd strip: each bar rounds half a pixel up.
        {100, 100, 201, 100, false, 1.0f, 50.5f, 0.0f, true, 51, 100, 150, 0, 1.0f},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.stageWidth << "x" << c.stageHeight << " in " << c.clientWidth
                                          << "x" << c.clientHeight << (c.sideCut ? " cut" : ""));
        // Each case builds its own stage, which also reports a fresh mapping, and resets it at the
        // end of the loop.
        makeStage(c.stageWidth, c.stageHeight, c.clientWidth, c.clientHeight, c.sideCut);
        EXPECT_FLOAT_EQ(stage->screenScale, c.scale);
        EXPECT_NEAR(stage->screenOffsetX, c.offsetX, 1e-3);
        EXPECT_NEAR(stage->screenOffsetY, c.offsetY, 1e-3);
        EXPECT_EQ(stage->barLayerA->isVisible(), c.bars);
        EXPECT_EQ(stage->barLayerB->isVisible(), c.bars);
        if (c.bars) {
            EXPECT_EQ(stage->barSurface->getWidth(), c.barWidth);
            EXPECT_EQ(stage->barSurface->getHeight(), c.barHeight);
            EXPECT_EQ(stage->barLayerA->getX(), 0);
            EXPECT_EQ(stage->barLayerA->getY(), 0);
            EXPECT_EQ(stage->barLayerB->getX(), c.barBX);
            EXPECT_EQ(stage->barLayerB->getY(), c.barBY);
        }
        // A stage point maps onto the window through the screen matrix...
        CPoint corner(c.stageWidth, c.stageHeight);
        float wx = 0, wy = 0;
        stage->screenMatrix.transformPoint(static_cast<float>(corner.getX()),
                                           static_cast<float>(corner.getY()), wx, wy);
        EXPECT_NEAR(wx, c.stageWidth * c.scale + c.offsetX, 1e-2);
        EXPECT_NEAR(wy, c.stageHeight * c.scale + c.offsetY, 1e-2);
        // ...and the input maps it back with the same scale and offsets.
        EXPECT_NEAR(mapping.scale, c.inputScale, 1e-6);
        EXPECT_NEAR(mapping.offsetX, c.offsetX, 1e-3);
        EXPECT_NEAR(mapping.offsetY, c.offsetY, 1e-3);
        // Round trip, taking the side-cut case: the corner lands at 800 * 1.25 + 0 = 1000, and
        // (1000 - 0) * 0.8 gives back 800.
        EXPECT_NEAR((wx - mapping.offsetX) * mapping.scale, c.stageWidth, 1e-2);
        EXPECT_NEAR((wy - mapping.offsetY) * mapping.scale, c.stageHeight, 1e-2);
        stage.reset();
    }
}

TEST_F(StageTest, WithoutAStageSizeTheStageTakesTheClientArea) {
    // A width and height of 0 mean no stage size was given.
    makeStage(0, 0, 200, 100);
    EXPECT_EQ(stage->getScreenWidth(), 200);
    EXPECT_EQ(stage->getScreenHeight(), 100);
    EXPECT_FLOAT_EQ(stage->screenScale, 1.0f);
    EXPECT_FALSE(stage->barLayerA->isVisible());
    EXPECT_FLOAT_EQ(mapping.scale, 1.0f);
}

TEST_F(StageTest, AStageWithoutWindowMapsOneToOne) {
    settings.width = 0;
    settings.height = 0;
    InputMapping seen;
    CStageParts parts;
    parts.mapInput = [&](float scale, float x, float y) { seen = {scale, x, y}; };
    // No window: the stage still reports a one-to-one mapping, and the passes below must cope with
    // having nowhere to present.
    CStage windowless(nullptr, settings, tweens, parts);
    EXPECT_FLOAT_EQ(windowless.screenScale, 1.0f);
    EXPECT_FLOAT_EQ(seen.scale, 1.0f);
    EXPECT_FLOAT_EQ(seen.offsetX, 0.0f);
    // The passes run and present nothing, without failing.
    windowless.update();
    windowless.draw();
    // Nothing was presented, so there is no picture to capture.
    EXPECT_EQ(windowless.captureScreen(10, 10), nullptr);
}

TEST_F(StageTest, BarsAreBlackAndTheStageSitsBetweenThem) {
    // 40x30 in 60x30 gives a scale of 1 and an offset of 10, so each bar is 10 wide. Row x 8..11
    // reads black, black, red, red, and x 48..51 reads red, red, black, black.
    makeStage(40, 30, 60, 30);
    stage->rootLayer->setLayer("bg", colourLayer(40, 30, kRed));
    stage->flip();
    pf::headless::Frame frame = drawFrame();
    ASSERT_EQ(frame.width, 60);
    for (int y : {0, 29}) {
        EXPECT_EQ(rowOf(frame, y, 8, 4), (std::vector<uint32_t>{kBlack, kBlack, kRed, kRed}));
        EXPECT_EQ(rowOf(frame, y, 48, 4), (std::vector<uint32_t>{kRed, kRed, kBlack, kBlack}));
    }
}

TEST_F(StageTest, SideCutFillsTheWindowAndCutsTheOverflow) {
    // With side cut the scale is max(60/40, 30/30) = 1.5. The stage is then 60x45, so the offset
    // is (30 - 45) / 2 = -7.5 and 7.5 rows are cut off at the top and at the bottom.
    makeStage(40, 30, 60, 30, true);
    stage->rootLayer->setLayer("bg", colourLayer(40, 30, kRed));
    stage->rootLayer->setLayer("mark", colourLayer(4, 4, kBlue, 18, 13));
    stage->flip();
    pf::headless::Frame frame = drawFrame();
    for (int x : {0, 59}) {
        for (int y : {0, 29}) EXPECT_TRUE(closeColour(rgbAt(frame, x, y), kRed)) << x << "," << y;
    }
    // Stage (18, 13) lies at window (27, 12) at scale 1.5 and offset -7.5.
    EXPECT_TRUE(closeColour(rgbAt(frame, 28, 13), kBlue));
    EXPECT_TRUE(closeColour(rgbAt(frame, 25, 10), kRed));
    // A click there reads back as the stage point.
    EXPECT_NEAR((28 - mapping.offsetX) * mapping.scale, 18.67f, 0.01f);
    EXPECT_NEAR((13 - mapping.offsetY) * mapping.scale, 13.67f, 0.01f);
}

TEST_F(StageTest, SidePictureIsTiledIntoBothBarsAndAnUnreadableOneLeavesThemBlack) {
    testing::TempDir scratch;
    const std::filesystem::path& dir = scratch.path();
    {
        // Two by two: blue, green / white, red.
        auto tile = test::makeSurface(2, 2, ISurface::PIXEL_BITS_24,
                                      {0xff0000ffu, 0xff00ff00u, 0xffffffffu, 0xffff0000u});
        PngWriteBuffer png;
        // writePng returns false on success, like initialize and create in these tests.
        ASSERT_FALSE(writePng(tile, png, -1, {}));
        std::ofstream((dir / "side.png").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data.get()), static_cast<std::streamsize>(png.size));
    }
    clearPackCaches();
    settings.sidePicture = (dir / "side.png").string();
    // Same 40x30 in 60x30 layout as above: bars 10 wide at x 0 and x 50, with no stage content, so
    // only the bars show the tile.
    makeStage(40, 30, 60, 30);
    ASSERT_NE(stage->sidePicture, nullptr);
    pf::headless::Frame frame = drawFrame();
    for (int y : {0, 1}) {
        const std::vector<uint32_t> tileRow = y == 0 ? std::vector<uint32_t>{kBlue, kGreen, kBlue, kGreen}
                                                     : std::vector<uint32_t>{kWhite, kRed, kWhite, kRed};
        EXPECT_EQ(rowOf(frame, y, 0, 4), tileRow);
        // 50 is even, so the 2-pixel tile has the same phase at x = 50 as at x = 0.
        EXPECT_EQ(rowOf(frame, y, 50, 4), tileRow);
    }
    stage.reset();

    settings.sidePicture = (dir / "missing.png").string();
    makeStage(40, 30, 60, 30);
    // A file that cannot be read yields no side picture rather than a failure; the bars stay
    // visible and are filled black.
    EXPECT_EQ(stage->sidePicture, nullptr);
    frame = drawFrame();
    EXPECT_EQ(rgbAt(frame, 0, 0), kBlack);
    EXPECT_TRUE(stage->barLayerA->isVisible());
}

TEST_F(StageTest, ScreenshotCaptureLeavesTheBarsOut) {
    makeStage(40, 30, 60, 30);
    // captureScreen works from the last screenshot, and none has been taken yet.
    EXPECT_EQ(stage->captureScreen(40, 30), nullptr) << "no screenshot taken yet";
    stage->rootLayer->setLayer("bg", colourLayer(40, 30, kRed));
    stage->flip();
    drawFrame();
    stage->takeScreenshot();
    // The screenshot covers the whole 60-pixel-wide window, bars included.
    EXPECT_EQ(stage->screenshot->getWidth(), 60);
    // Scales only the 40x30 stage area to 20x15: all four corners are red, so no bar pixels are
    // included.
    std::shared_ptr<CSurface> picture = stage->captureScreen(20, 15);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getPixelBits(), ISurface::PIXEL_BITS_24);
    for (int x : {0, 19}) {
        for (int y : {0, 14})
            EXPECT_TRUE(closeColour(picture->getPixel(CPoint(x, y)), kRed)) << x << "," << y;
    }
    // A zero width yields no picture.
    EXPECT_EQ(stage->captureScreen(0, 15), nullptr);
}

TEST_F(StageTest, WhileAMoviePlaysItDrawsInsteadOfTheStageAndTheUpdatePassRuns) {
    makeStage(32, 24, 32, 24);
    auto ui = std::make_shared<CCountingObject>();
    stage->uiObjects["slider"] = ui;
    movie->playing = true;
    const uint64_t before = pf::headless::presentedFrameCount();
    // While the movie plays, the update pass still reaches the UI objects and the movie, but the
    // stage draws nothing and presents nothing; the movie draws instead.
    stage->update();
    stage->draw();
    EXPECT_EQ(pf::headless::presentedFrameCount(), before);
    EXPECT_EQ(ui->updates, 1);
    EXPECT_EQ(ui->draws, 0);
    EXPECT_EQ(movie->updates, 1);
    EXPECT_EQ(movie->draws, 1);

    movie->playing = false;
    stage->update();
    stage->draw();
    EXPECT_EQ(pf::headless::presentedFrameCount(), before + 1);
    EXPECT_EQ(ui->draws, 1);
    // Once playing is false, the movie is neither updated nor drawn, so its counts stay at 1.
    EXPECT_EQ(movie->updates, 1);
    EXPECT_EQ(movie->draws, 1);
    stage->applyScreenSize();
    // Refitting the screen also fits the movie to the window.
    EXPECT_EQ(movie->fits, 1);
}

// Nothing of a minimised window is seen: its frames are neither drawn nor presented while the update
// pass goes on; a screenshot is still of the scene as it is, and the restore shows that scene at once.
TEST_F(StageTest, AMinimisedWindowDrawsNothingUntilItShowsAgain) {
    makeStage(20, 10, 20, 10);
    auto ui = std::make_shared<CCountingObject>();
    stage->uiObjects["u"] = ui;
    stage->rootLayer->setLayer("bg", colourLayer(20, 10, kRed));
    stage->flip();
    // Red is on screen before the window is minimised.
    EXPECT_EQ(rgbAt(drawFrame(), 5, 5), kRed);

    (void)pf::showWindow(stage->getWindow(), pf::SW_MINIMIZE);
    stage->rootLayer->setLayer("bg", colourLayer(20, 10, kBlue));
    stage->flip();
    const uint64_t presented = pf::headless::presentedFrameCount();
    // One pass without the movie and one with it: neither draws nor presents while the window is
    // minimised.
    for (bool moviePlays : {false, true}) {
        movie->playing = moviePlays;
        stage->update();
        stage->draw();
    }
    movie->playing = false;
    EXPECT_EQ(pf::headless::presentedFrameCount(), presented);
    // Three updates: one from the first drawFrame and two from the loop. Draws stay at the one
    // from before the minimise.
    EXPECT_EQ(ui->updates, 3);
    EXPECT_EQ(ui->draws, 1);
    EXPECT_EQ(movie->draws, 0);
    stage->takeScreenshot();
    // The blue page was never drawn to the window, yet the screenshot shows it, so taking a
    // screenshot renders the current scene itself.
    EXPECT_EQ(stage->screenshot->getPixel(CPoint(5, 5)) & 0xffffffu, kBlue);

    (void)pf::showWindow(stage->getWindow(), pf::SW_RESTORE);
    EXPECT_EQ(rgbAt(drawFrame(), 5, 5), kBlue);
}

TEST_F(StageTest, TransitionsShowTheEditedPagesOverTheShownOnesUntilTheFlip) {
    makeStage(20, 10, 20, 10);
    auto ui = std::make_shared<CCountingObject>();
    stage->uiObjects["u"] = ui;
    stage->rootLayer->setLayer("bg", colourLayer(20, 10, kRed));
    stage->flip();
    stage->rootLayer->setLayer("bg", colourLayer(20, 10, kBlue));
    // The edited blue page stays hidden until the flip; the shown page is still red.
    EXPECT_EQ(rgbAt(drawFrame(), 5, 5), kRed);
    EXPECT_EQ(ui->updates, 1);

    // A cross-fade at full opacity shows the edited page; the screen stands still meanwhile.
    stage->transitionMode = CStage::TRANSITION_CROSSFADE;
    stage->transitionLayer->setAlpha(255);
    EXPECT_EQ(rgbAt(drawFrame(), 5, 5), kBlue);
    // updates is still 1, so during a transition the UI objects' update pass does not run.
    EXPECT_EQ(ui->updates, 1);
    EXPECT_FALSE(stage->snapshotNeeded) << "a still scene is drawn into the snapshot once";
    stage->transitionLayer->setAlpha(0);
    EXPECT_EQ(rgbAt(drawFrame(), 5, 5), kRed);

    // A rule transition shows the snapshot where the rule is below the level.
    stage->rootLayer->setLayer("bg", colourLayer(20, 10, kGreen));
    stage->snapshotNeeded = true;
    stage->transitionLayer->setAlpha(255);
    ASSERT_FALSE(stage->ruleSurface->create(20, 10, ISurface::PIXEL_BITS_8, 0));
    for (int y = 0; y < 10; ++y) {
        // Rule values are 0 in the left half and 255 in the right half. With level 128, the left
        // half is below the level and shows the snapshot, which is retaken with green because
        // snapshotNeeded was set; the right half keeps the red shown page.
        for (int x = 0; x < 20; ++x) stage->ruleSurface->getLine(y)[x] = x < 10 ? 0 : 255;
    }
    stage->transitionMode = CStage::TRANSITION_RULE;
    stage->ruleVague = 1;
    stage->ruleLevel = 128;
    pf::headless::Frame frame = drawFrame();
    EXPECT_TRUE(closeColour(rgbAt(frame, 2, 5), kGreen));
    EXPECT_EQ(rgbAt(frame, 17, 5), kRed);

    stage->flip();
    // The flip ends the transition: it resets the mode, asks for a new snapshot and clears the
    // transition layer's mask and threshold.
    EXPECT_EQ(stage->transitionMode, CStage::TRANSITION_NONE);
    EXPECT_TRUE(stage->snapshotNeeded);
    EXPECT_EQ(stage->transitionLayer->getMask(), nullptr);
    int vague = 0, level = 0;
    stage->transitionLayer->getMaskThreshold(vague, level);
    EXPECT_EQ(vague, -1);
    frame = drawFrame();
    EXPECT_EQ(rgbAt(frame, 17, 5), kGreen);
    // Without a transition the update pass runs again, so the count goes from 1 to 2.
    EXPECT_EQ(ui->updates, 2);
}

TEST_F(StageTest, MessageLayersMoveBetweenTheTreeAndTheStage) {
    makeStage(20, 10, 20, 10);
    ASSERT_EQ(madeMessageLayers.size(), 1u);
    // The layer made at construction is current and is found under the empty name.
    EXPECT_EQ(stage->currentMessageLayer, madeMessageLayers[0]);
    EXPECT_EQ(stage->getMessageLayer(""), madeMessageLayers[0]);

    // Mode 0 on a new name makes it outside the tree; the stage runs its passes.
    stage->createLayer("msg", 0);
    ASSERT_EQ(madeMessageLayers.size(), 2u);
    auto outside = madeMessageLayers[1];
    EXPECT_EQ(stage->currentMessageLayer, outside);
    EXPECT_EQ(stage->rootLayer->findLayer("msg"), nullptr);
    drawFrame();
    EXPECT_EQ(outside->updates, 1);
    EXPECT_EQ(outside->draws, 1);

    // Mode 1 hangs it into the tree, which then runs its passes instead: once a frame, not twice.
    stage->createLayer("msg", 1);
    EXPECT_TRUE(stage->messageLayers["msg"].inTree);
    EXPECT_EQ(stage->currentMessageLayer, outside);
    EXPECT_NE(stage->rootLayer->findLayer("msg"), nullptr);
    stage->flip();
    drawFrame();
    // Two updates and two draws after two frames, not three, so in the tree the layer is not run
    // by the stage as well.
    EXPECT_EQ(outside->updates, 2);
    EXPECT_EQ(outside->draws, 2);

    // Mode 1 again replaces the tree entry by a wrapper around a deep clone.
    std::shared_ptr<CLayerSet> wrapper = stage->rootLayer->findLayer("msg");
    stage->createLayer("msg", 1);
    EXPECT_NE(stage->currentMessageLayer, outside);
    EXPECT_EQ(stage->currentMessageLayer, stage->getMessageLayer("msg"));
    EXPECT_NE(stage->rootLayer->findLayer("msg"), wrapper);

    // Mode -1 takes it out; the stage draws it above the tree again.
    stage->createLayer("msg", -1);
    EXPECT_FALSE(stage->messageLayers["msg"].inTree);
    EXPECT_EQ(stage->rootLayer->findLayer("msg"), nullptr);
    // The deep clone came from CCountingObject::clone, so it is a new counting object whose counts
    // start at zero.
    auto clone = std::dynamic_pointer_cast<CCountingObject>(stage->currentMessageLayer);
    ASSERT_NE(clone, nullptr);
    stage->flip();
    drawFrame();
    // Out of the tree again, the stage draws the clone once per frame.
    EXPECT_EQ(clone->draws, 1);

    // Mode 0 on a present name only selects it.
    stage->createLayer("", 0);
    EXPECT_EQ(stage->currentMessageLayer, madeMessageLayers[0]);
    // Selecting an existing name makes no new layer.
    EXPECT_EQ(madeMessageLayers.size(), 2u);
}

TEST_F(StageTest, DeleteLayersNamesEveryLayerRemoved) {
    makeStage(20, 10, 20, 10);
    stage->rootLayer->setLayer("a.b", colourLayer(2, 2, kRed));
    stage->rootLayer->setLayer("a.c", colourLayer(2, 2, kRed));
    stage->rootLayer->setLayer("d", colourLayer(2, 2, kRed));
    std::vector<std::string> names;
    // Removing "a" also removes the layers below it, and each removed name is reported. The order
    // is not relied on, so the names are sorted before comparing.
    stage->deleteLayers("a", &names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "a.b", "a.c"}));
    EXPECT_EQ(stage->rootLayer->findLayer("a"), nullptr);
    EXPECT_NE(stage->rootLayer->findLayer("d"), nullptr);

    names.clear();
    // An unknown name removes nothing, reports nothing and leaves other layers in place.
    stage->deleteLayers("nothing", &names);
    EXPECT_TRUE(names.empty());
    EXPECT_NE(stage->rootLayer->findLayer("d"), nullptr);
}

}  // namespace
}  // namespace velorin
