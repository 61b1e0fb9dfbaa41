// The "video" tag on the real core and stage: full-window clips made at test time hold the script
// in status 7 until they end or the player skips them; frame movies (".mjv" files written here from
// JPEGs of our own) play in a layer.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include "graphics/image_fixtures.h"
#include "script/layer_tags_fixture.h"
#include "sound/mjv.h"
#include "support/headless_window.h"
#include "support/movie_clip.h"

namespace velorin::testing {
namespace {

constexpr int kEnter = 13;       // a key of the click role
constexpr int kRightButton = 2;  // a key of the right-click role

// An ".mjv" file: header, then per frame its JPEG and, with masks, the mask's JPEG.
struct MjvFrame {
    Bytes picture;
    Bytes mask;
};
void put32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}
Bytes makeMjv(uint32_t rate, const std::vector<MjvFrame>& frames, uint8_t flags = 0) {
    Bytes out = {'M', 'J', 'V', flags};
    put32(out, rate);
    for (const MjvFrame& frame : frames) {
        put32(out, uint32_t(frame.picture.size()));
        out.insert(out.end(), frame.picture.begin(), frame.picture.end());
        if (flags & 1) {
            put32(out, uint32_t(frame.mask.size()));
            out.insert(out.end(), frame.mask.begin(), frame.mask.end());
        }
    }
    return out;
}
// A JPEG of one colour (0xRRGGBB), or a greyscale one of one level.
Bytes colourJpeg(int w, int h, uint32_t rgb) {
    Bytes pixels;
    for (int i = 0; i < w * h; ++i) {
        pixels.push_back(uint8_t(rgb >> 16));
        pixels.push_back(uint8_t(rgb >> 8));
        pixels.push_back(uint8_t(rgb));
    }
    return encodeJpeg(w, h, 3, JCS_RGB, pixels);
}
Bytes greyJpeg(int w, int h, uint8_t level) {
    return encodeJpeg(w, h, 1, JCS_GRAYSCALE, Bytes(size_t(w) * h, level));
}

bool near(uint32_t pixel, uint32_t rgb, int tolerance = 12) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(int(pixel >> shift & 0xff) - int(rgb >> shift & 0xff)) > tolerance) return false;
    }
    return true;
}

constexpr uint32_t kRed = 0xE02010;
constexpr uint32_t kGreen = 0x10C020;
constexpr uint32_t kBlue = 0x1020E0;

class VideoTagTest : public LayerTagsTest {
protected:
    void SetUp() override {
        LayerTagsTest::SetUp();
        CDynamicVariables::getInstance().set("ini.Width", 128);
        CDynamicVariables::getInstance().set("ini.Height", 96);
        platform::WindowClass cls;
        cls.name = "VideoTagTest";
        cls.proc = test::defaultWindowProc;
        ASSERT_TRUE(platform::registerClass(cls).ok());
        window = test::makeClientWindow("VideoTagTest", 128, 96);
        ASSERT_NE(window, nullptr);
    }

    std::string clip(int seconds = 1) {
        test::MovieClip made;
        made.seconds = seconds;
        made.colour = [](int) { return kGreen; };
        EXPECT_FALSE(test::writeMovieClip(std::string("clip.avi"), made));
        return "clip.avi";
    }
    std::string file(const std::string& name, const Bytes& bytes) {
        std::ofstream((dir / name).string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return name;
    }
    // Frames until "after" is set (at most `limit`); the frames it took, or -1.
    int framesUntilAfter(int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            if (core->getVariables().getString("after") == "1") return i;
            frame();
        }
        return -1;
    }
    uint32_t shownPixel(int x, int y) {
        platform::headless::Frame shown;
        EXPECT_TRUE(platform::headless::lastFrame(shown).ok());
        return shown.pixels.empty() ? 0 : shown.pixels[size_t(y) * shown.width + x] & 0xffffff;
    }
    // Draws the stage and reads a pixel of the frame.
    uint32_t drawnPixel(int x, int y) {
        core->draw();
        return shownPixel(x, y);
    }
    CMjv* movieOf(const std::string& path) {
        std::shared_ptr<CVelorinLayer> found = layer(path);
        return found ? dynamic_cast<CMjv*>(found->getMedia().get()) : nullptr;
    }
};

TEST_F(VideoTagTest, AFullWindowMoviePlaysToItsEndAndTheScriptGoesOn) {
    run("[video file=\"" + clip() + "\"]\n[var name=after data=1]");
    EXPECT_EQ(status(), CVelorin::STATUS_VIDEO);
    // The movie draws in place of the stage: green, but for the last line of the 4:3 client that
    // the single-precision aspect leaves black.
    EXPECT_TRUE(near(drawnPixel(64, 48), kGreen, 30)) << std::hex << shownPixel(64, 48);
    EXPECT_TRUE(near(shownPixel(64, 94), kGreen, 30)) << std::hex << shownPixel(64, 94);
    EXPECT_EQ(shownPixel(64, 95), 0u);
    const int frames = framesUntilAfter();
    // One second at 16 ms a frame, and the few frames run() took.
    EXPECT_GE(frames, 50);
    EXPECT_LE(frames, 66);
    EXPECT_TRUE(complaints().empty());
    EXPECT_EQ(core->getVariables().getInt("s.clickskip"), 0);
}

TEST_F(VideoTagTest, ThePlayerSkipsByTheRoleTheSkipAttributeNames) {
    struct Case {
        std::string skip;  // the attribute; "-" for none
        int key;
        bool ends;
    };
    const Case cases[] = {
        {"-", kEnter, true},  {"1", kEnter, true},  {"1", kRightButton, false}, {"2", kRightButton, true},
        {"2", kEnter, false}, {"0", kEnter, false}, {"x", kEnter, false},
    };
    const std::string path = clip(3);
    for (const Case& c : cases) {
        SCOPED_TRACE("skip=" + c.skip + " key " + std::to_string(c.key));
        const std::string skip = c.skip == "-" ? "" : " skip=" + c.skip;
        run("[video file=\"" + path + "\"" + skip + "]\n[var name=after data=1]");
        ASSERT_EQ(status(), CVelorin::STATUS_VIDEO);
        input->decided = {c.key};
        frame();
        input->decided.clear();
        EXPECT_EQ(framesUntilAfter(3) >= 0, c.ends);
        EXPECT_EQ(core->getVariables().getInt("s.clickskip"), c.ends ? 1 : 0);
        EXPECT_EQ(display().movie->isPlaying(), !c.ends);
    }
}

TEST_F(VideoTagTest, AnUnplayableMovieEndsAtOnceWithItsLogLine) {
    const std::string text = file("text.avi", Bytes(100, 'x'));
    const std::string missing = std::string("missing.avi");
    for (const std::string& path : {text, missing}) {
        run("[video file=\"" + path + "\"]\n[var name=after data=1]");
        EXPECT_EQ(core->getVariables().getString("after"), "1");
        const std::vector<std::string> lines = complaints();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("[video file=\"" + path + "\"] "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(path == text ? "非対応形式です。" : "見つかりません。"), std::string::npos)
            << lines[0];
    }
}

TEST_F(VideoTagTest, ADebugSkipPlaysNoFullWindowMovie) {
    run("");
    core->setDebugSkipTarget(100);
    exec("video", {{"file", clip()}});
    EXPECT_NE(status(), CVelorin::STATUS_VIDEO);
    EXPECT_FALSE(display().movie->isPlaying());
    core->setDebugSkipTarget(0);
}

TEST_F(VideoTagTest, AFrameMovieShowsItsFramesByTheClockInALayer) {
    const int w = 16;
    const int h = 8;
    file("three.mjv", makeMjv(10, {{colourJpeg(w, h, kRed), {}},
                                   {colourJpeg(w, h, kGreen), {}},
                                   {colourJpeg(w, h, kBlue), {}}}));
    run("[video id=m file=\"" + std::string("three") + "\"]\n[lyprop id=m left=40 top=20]\n[flip]");
    ASSERT_NE(movieOf("m"), nullptr);
    EXPECT_EQ(recordsOf("m"), "video,lyprop");
    // The anchor is the centre of frame 0.
    EXPECT_EQ(layer("m")->getAnchorX(), w / 2);
    EXPECT_EQ(layer("m")->getAnchorY(), h / 2);

    // run() let a few frames pass; from the clock's start frame 1 is due at 100 ms, frame 2 at 200 ms.
    std::vector<uint32_t> colours;
    for (int i = 0; i < 20; ++i) {
        frame();
        colours.push_back(drawnPixel(40, 20));
    }
    EXPECT_TRUE(near(colours.front(), kRed)) << std::hex << colours.front();
    EXPECT_TRUE(std::any_of(colours.begin(), colours.end(), [](uint32_t c) { return near(c, kGreen); }));
    EXPECT_TRUE(near(colours.back(), kBlue)) << std::hex << colours.back();
    // Stopped on its last frame, which stays.
    EXPECT_FALSE(movieOf("m")->isPlaying());
    EXPECT_FALSE(layer("m")->isMediaPlaying());
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(near(drawnPixel(40, 20), kBlue));
}

TEST_F(VideoTagTest, ALoopingFrameMovieReturnsToItsFirstFrame) {
    file("two.mjv", makeMjv(10, {{colourJpeg(8, 8, kRed), {}}, {colourJpeg(8, 8, kBlue), {}}}));
    for (const std::string& loop :
         {std::string(" loop=\"\""), std::string(" loop=1"), std::string(" loop=0"), std::string()}) {
        SCOPED_TRACE("[video" + loop + "]");
        run("[video id=m file=\"" + std::string("two.mjv") + "\"" + loop + "]\n[flip]");
        const bool loops = loop == " loop=\"\"" || loop == " loop=1";
        int redAfterBlue = 0;
        bool blue = false;
        for (int i = 0; i < 40; ++i) {
            frame();
            const uint32_t c = drawnPixel(0, 0);
            if (near(c, kBlue)) blue = true;
            if (blue && near(c, kRed)) ++redAfterBlue;
        }
        EXPECT_TRUE(blue);
        EXPECT_EQ(redAfterBlue > 0, loops);
        EXPECT_EQ(movieOf("m")->isPlaying(), loops);
    }
}

TEST_F(VideoTagTest, MasksBecomeTheFramesOpacity) {
    file("masked.mjv",
         makeMjv(10,
                 {{colourJpeg(8, 8, kRed), greyJpeg(8, 8, 0)}, {colourJpeg(8, 8, kRed), greyJpeg(8, 8, 255)}},
                 1));
    file("nomask.mjv", makeMjv(10, {{colourJpeg(8, 8, kRed), {}}}, 1 | 0x80));
    run("[lyc id=0 width=128 height=96 color=0000FF]\n"
        "[video id=a file=\"" +
        std::string("masked.mjv") +
        "\"]\n"
        "[video id=b file=\"" +
        std::string("nomask.mjv") + "\"]\n[lyprop id=b left=64]\n[flip]");
    // Frame 0's mask is 0: the blue background shows through; frame 1's is opaque.
    EXPECT_TRUE(near(drawnPixel(2, 2), 0x0000FF)) << std::hex << drawnPixel(2, 2);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_TRUE(near(drawnPixel(2, 2), kRed)) << std::hex << drawnPixel(2, 2);
    // Flag bit 0 with mask sizes 0 (and other flag bits set): no alpha.
    EXPECT_TRUE(near(drawnPixel(66, 2), kRed)) << std::hex << drawnPixel(66, 2);
}

TEST_F(VideoTagTest, BadFrameMoviesAreRefusedAndTheOldLayerStays) {
    const Bytes jpeg = colourJpeg(8, 8, kRed);
    Bytes truncated = makeMjv(10, {{jpeg, {}}});
    truncated.resize(truncated.size() - 1);
    Bytes maskPastEnd = makeMjv(10, {{jpeg, jpeg}}, 1);
    maskPastEnd.resize(maskPastEnd.size() - 3);
    Bytes strayBytes = makeMjv(10, {{jpeg, {}}});
    strayBytes.insert(strayBytes.end(), {1, 2, 3});
    const struct {
        const char* name;
        Bytes bytes;
        bool plays;
    } cases[] = {
        {"magic", Bytes{'M', 'J', 'X', 0, 10, 0, 0, 0}, false},
        {"short", Bytes{'M', 'J', 'V', 0, 10}, false},
        {"rate0", makeMjv(0, {{jpeg, {}}}), false},
        {"empty", makeMjv(10, {}), false},
        {"truncated", truncated, false},
        {"maskpastend", maskPastEnd, false},
        {"huge",
         [] {
             Bytes b = makeMjv(10, {});
             put32(b, 0xFFFFFFF0u);
             return b;
         }(),
         false},
        // 1 to 3 stray bytes after the last record end the table.
        {"stray", strayBytes, true},
    };
    const std::string old = image("old.png", 4, 4, 0xff00ff00);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(std::string(c.name) + ".mjv", c.bytes);
        run("[lyc id=m file=\"" + old + "\"]\n[video id=m file=\"" + path + "\"]");
        const std::vector<std::string> lines = complaints();
        if (c.plays) {
            EXPECT_TRUE(lines.empty());
            ASSERT_NE(movieOf("m"), nullptr);
            EXPECT_EQ(movieOf("m")->getFrames().size(), 1u);
            EXPECT_EQ(recordsOf("m"), "video");
            continue;
        }
        EXPECT_EQ(movieOf("m"), nullptr);
        EXPECT_EQ(recordsOf("m"), "lyc");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("非対応形式です。"), std::string::npos) << lines[0];
    }
    run("[lyc id=m file=\"" + old + "\"]\n[video id=m file=\"" + std::string("none") + "\"]");
    const std::vector<std::string> lines = complaints();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("見つかりません。"), std::string::npos) << lines[0];
    EXPECT_EQ(recordsOf("m"), "lyc");
}

TEST_F(VideoTagTest, ASecondVideoAtTheSameIdReplacesTheLayerAndItsRecord) {
    const std::string a = file("a.mjv", makeMjv(10, {{colourJpeg(8, 8, kRed), {}}}));
    const std::string b = file("b.mjv", makeMjv(10, {{colourJpeg(8, 8, kBlue), {}}}));
    run("[video id=p.m file=\"" + a + "\"]\n[video id=p.m file=\"" + b + "\" loop=1]\n[flip]");
    EXPECT_EQ(recordsOf("p.m"), "video");
    EXPECT_EQ(layerRecords().find("p.m")->front().getAttribute("file"), b);
    EXPECT_TRUE(near(drawnPixel(0, 0), kBlue));
    // A replayed tag (a load) records nothing.
    exec("video", {{"id", "q"}, {"file", a}}, true);
    frame();
    EXPECT_NE(movieOf("q"), nullptr);
    EXPECT_EQ(recordsOf("q"), "-");
}

// A frame movie stored under a picture is not stored, as a picture there would not be, and the one
// line that says so for "lyc" says so for it.
TEST_F(VideoTagTest, AFrameMovieUnderAPictureIsNotStoredAndTheLogSaysSo) {
    const std::string movie = file("a.mjv", makeMjv(10, {{colourJpeg(8, 8, kRed), {}}}));
    const std::string picture = image("pic.png", 4, 4, 0xffffffff);
    run("[lyc id=pic file=\"" + picture + "\"]");
    core->getEngineLog().debugLevel = 1;
    takeLog();
    exec("video", {{"id", "pic.m"}, {"file", movie}});
    EXPECT_FALSE(layer("pic.m"));
    EXPECT_EQ(takeLog(),
              std::vector<std::string>{"main.iet(7): [video id=\"pic.m\"] \"pic\" is a picture and holds "
                                       "no layers; nothing is stored"});
}

}  // namespace
}  // namespace velorin::testing
