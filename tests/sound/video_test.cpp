// The full-window movie on the headless backend: clips made at test time play to their end by the
// sound's clock, their pictures fitted into the client area; files that cannot play end at once.
#include "sound/video.h"

#include <gtest/gtest.h>

#include <fstream>

#include "display/layer.h"
#include "foundation/timer.h"
#include "graphics/renderer_factory.h"
#include "platform/headless.h"
#include "support/headless_window.h"
#include "support/movie_clip.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

namespace pf = platform;

// Compared with the low 24 bits of presented pixels. Their red and blue channels differ by 160,
// far beyond near()'s default tolerance of 24.
constexpr uint32_t kRed = 0xC02020;
constexpr uint32_t kBlue = 0x2020C0;

// The check goes channel by channel within a tolerance, and any bits above the low 24 are ignored.
// For example, 0xB82A1C is near kRed: it differs by 8, 10 and 4.
bool near(uint32_t pixel, uint32_t rgb, int tolerance = 24) {
    for (int shift : {0, 8, 16}) {
        const int a = int(pixel >> shift & 0xff);
        const int b = int(rgb >> shift & 0xff);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

TEST(VideoFitTest, KeepsTheAspectCentredInTheClientArea) {
    struct Case {
        int width, height, clientWidth, clientHeight;
        CVideo::CFit fit;
    };
    // Each picture fills one client dimension and is centred along the other. For example, 640x480
    // in 1280x720 scales by 720 / 480 = 1.5 to 960 wide, leaving (1280 - 960) / 2 = 160 on each
    // side.
    const Case cases[] = {
        // The single-precision 4:3 is a little above 800 / 600: letterboxed by one line.
        {640, 480, 800, 600, {0, 0, 800, 599}},
        {1280, 720, 800, 600, {0, 75, 800, 524}},
        {640, 480, 1280, 720, {160, 0, 1120, 720}},
        {64, 48, 128, 48, {32, 0, 96, 48}},
        {64, 48, 64, 100, {0, 26, 64, 73}},
        {1920, 1080, 1280, 720, {0, 0, 1280, 719}},
        // No picture size: the whole client area.
        {0, 0, 320, 240, {0, 0, 320, 240}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVideo::fit(c.width, c.height, c.clientWidth, c.clientHeight), c.fit)
            << c.width << "x" << c.height << " in " << c.clientWidth << "x" << c.clientHeight;
    }
}

// Every test gets a fresh headless backend, a 128x48 client window and a renderer. TearDown
// releases the video, then the renderer, then the backend, so nothing made on the backend outlives
// it.
class VideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::startHeadlessWithClass("VideoTest").ok());
        // A 64x48 clip in this 128x48 area is pillarboxed to 32..96, the fit checked below.
        window = test::makeClientWindow("VideoTest", 128, 48);
        ASSERT_NE(window, nullptr);
        renderer = createRenderer(window, true, &CLayer::create).renderer;
        ASSERT_TRUE(renderer);
    }
    void TearDown() override {
        video.reset();
        renderer.reset();
        pf::shutdown();
    }

    // writeMovieClip returns false on success. The path is returned even on failure, so the test
    // goes on and fails where it plays.
    std::string clip(const std::string& name, test::MovieClip clip) {
        const std::string path = (dir.path() / name).string();
        EXPECT_FALSE(test::writeMovieClip(path, clip));
        return path;
    }

    // One engine frame: the movie moves on and draws, then the clock moves on.
    void frame() {
        // update comes before draw, so the drawn picture belongs to the current time. The clock
        // advances only afterwards, by one frame.
        video->update();
        video->draw();
        pf::headless::advanceTime(pf::headless::kFrameMs);
    }

    // The colour at (x, y) of the last presented frame.
    uint32_t pixel(int x, int y) {
        pf::headless::Frame shown;
        EXPECT_TRUE(pf::headless::lastFrame(shown).ok());
        if (shown.pixels.empty()) return 0;
        // Frames are stored row by row, width pixels per row, and alpha is masked off.
        return shown.pixels[size_t(y) * shown.width + x] & 0xffffff;
    }

    testing::TempDir dir;
    pf::HWND window = nullptr;
    std::shared_ptr<IGraphicsRenderer> renderer;
    std::unique_ptr<CVideo> video;
};

TEST_F(VideoTest, PlaysAClipToItsEndByTheSoundClockPillarboxed) {
    // The clip is played once with a 44100 Hz sound track and once with sample rate 0. Pictures 0
    // to 12 are red and later ones blue.
    for (int sampleRate : {44100, 0}) {
        SCOPED_TRACE(sampleRate ? "with sound" : "without sound");
        const std::string path =
            clip("clip.avi", {64, 48, 25, 1, sampleRate, [](int i) { return i < 13 ? kRed : kBlue; }});
        video = std::make_unique<CVideo>(window, renderer, false);
        ASSERT_FALSE(video->play(path, 1000)) << video->getError();
        EXPECT_TRUE(video->isPlaying());
        // A 64-pixel-wide picture centred in 128 leaves (128 - 64) / 2 = 32 on each side, so it
        // spans 32..96 at full height.
        EXPECT_EQ(video->getFit(), (CVideo::CFit{32, 0, 96, 48}));

        const uint32_t start = CTimer::getInstance()->getTime();
        uint32_t ended = 0;
        bool sawRed = false;
        bool sawBlue = false;
        // The cap of 200 frames ends the loop even if the movie never stops.
        for (int i = 0; i < 200 && video->isPlaying(); ++i) {
            frame();
            const uint32_t elapsed = CTimer::getInstance()->getTime() - start;
            // The sampling windows lie either side of the change from red to blue, and (64, 24) is
            // the centre of the picture.
            if (elapsed > 150 && elapsed < 400) sawRed = sawRed || near(pixel(64, 24), kRed);
            if (elapsed > 650 && elapsed < 900) sawBlue = sawBlue || near(pixel(64, 24), kBlue);
            // The bars stay black.
            if (elapsed > 100 && elapsed < 900) {
                // x = 5 and x = 120 lie outside 32..96, in the bars.
                ASSERT_EQ(pixel(5, 24), 0u);
                ASSERT_EQ(pixel(120, 24), 0u);
            }
            // After the loop this holds the elapsed time of the frame in which playing stopped.
            ended = elapsed;
        }
        EXPECT_FALSE(video->isPlaying());
        EXPECT_TRUE(sawRed);
        EXPECT_TRUE(sawBlue);
        // One second of movie, ended within a few frames of its end.
        EXPECT_GE(ended, 950u);
        EXPECT_LE(ended, 1150u);
        EXPECT_GE(video->getShownFrames(), 24u);
        EXPECT_EQ(video->getDroppedFrames(), 0u);
    }
}

TEST_F(VideoTest, AStopEndsTheMovieAndASecondStopDoesNothing) {
    // stop and fitToWindow before any play must leave the video idle.
    video = std::make_unique<CVideo>(window, renderer);
    video->stop();
    video->fitToWindow();
    EXPECT_FALSE(video->isPlaying());
    ASSERT_FALSE(video->play(clip("clip.avi", {}), 500));
    frame();
    video->stop();
    video->stop();
    EXPECT_FALSE(video->isPlaying());
}

TEST_F(VideoTest, AFileThatCannotPlayPostsItsCompletionAtOnce) {
    std::ofstream(dir.path() / "text.avi") << "not a movie at all";
    // The cases are text that is no movie, a file that does not exist, and a 300-character file
    // name.
    const std::string cases[] = {
        (dir.path() / "text.avi").string(),
        (dir.path() / "missing.avi").string(),
        (dir.path() / std::string(300, 'a')).string(),
    };
    for (const std::string& path : cases) {
        // Cut to 80 characters so the long name does not flood the output.
        SCOPED_TRACE(path.substr(0, 80));
        video = std::make_unique<CVideo>(window, renderer);
        // play returns true on failure, but the end is reported only through the message already
        // posted to the window.
        EXPECT_TRUE(video->play(path, 1000));
        EXPECT_FALSE(video->getError().empty());
        // Still playing until the window hands it the posted completion.
        EXPECT_TRUE(video->isPlaying());
        pf::MSG message{};
        ASSERT_TRUE(
            pf::peekMessage(message, window, CVideo::WM_GRAPHNOTIFY, CVideo::WM_GRAPHNOTIFY, pf::PM_REMOVE));
        pf::LRESULT result = 0;
        // Other messages pass the hook untouched.
        EXPECT_TRUE(video->onGraphEvent(window, pf::WM_PAINT, 0, 0, &result));
        EXPECT_TRUE(video->isPlaying());
        EXPECT_FALSE(video->onGraphEvent(window, message.message, message.wParam, message.lParam, &result));
        EXPECT_FALSE(video->isPlaying());
    }
}

TEST_F(VideoTest, WithoutAWindowItEndsWithoutAMessage) {
    // With no window to post to, a failed play ends at once.
    video = std::make_unique<CVideo>(nullptr, renderer);
    EXPECT_TRUE(video->play((dir.path() / "missing.avi").string(), 1000));
    EXPECT_FALSE(video->isPlaying());
}

}  // namespace
}  // namespace velorin
