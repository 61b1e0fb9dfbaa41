// The headless backend: virtual clock, input script and replay, frames and the screenshot.
#include "platform/headless.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "headless_fixture.h"
#include "platform/gl/gl_context.h"
#include "platform/system/clock.h"

using namespace velorin::platform;
using velorin::platform::testing::HeadlessTest;
using Kind = headless::ScriptEvent::Kind;
using When = headless::ScriptEvent::When;

namespace {

// The process id in the name keeps concurrently running test processes from sharing files.
std::filesystem::path tempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("velorin_platform_" + std::to_string(getpid()) + "_" + name);
}

// Reads an 8-bit RGB PNG; false when it is not one.
bool readRgbPng(const std::filesystem::path& path, int& width, int& height, std::vector<uint8_t>& rgb) {
    // libpng reports errors by jumping back to the setjmp below with a nonzero value, so ok stays
    // false; both the read structs and the file are released on either path.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_info(png, info);
        width = static_cast<int>(png_get_image_width(png, info));
        height = static_cast<int>(png_get_image_height(png, info));
        // Only 8-bit RGB is accepted; RGBA, grey or palette images return false, though width and
        // height have already been set.
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8) {
            // The size_t cast comes before the multiplication so a large image cannot overflow
            // int; each row is width times 3 bytes.
            rgb.resize(static_cast<size_t>(width) * height * 3);
            for (int y = 0; y < height; ++y)
                png_read_row(png, rgb.data() + static_cast<size_t>(y) * width * 3, nullptr);
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}

}  // namespace

using Headless = HeadlessTest;

// Only the clock's movement is checked, never wall time: sleepMs adds exactly its argument, and an
// unfiltered peek adds kFrameMs only when nothing moved the clock since the previous turn.
TEST_F(Headless, VirtualClockMovesBySleepsAndByStalledTurns) {
    EXPECT_FALSE(headless::isRealtime());
    const uint32_t start = headless::kClockStart;
    EXPECT_EQ(timeGetTime(), start);
    sleepMs(5);
    EXPECT_EQ(timeGetTime(), start + 5);

    MSG msg;
    uint64_t turns = headless::turnCount();
    EXPECT_FALSE(peekMessage(msg, nullptr, 0, 0, PM_NOREMOVE));  // the clock moved: no extra step
    EXPECT_EQ(timeGetTime(), start + 5);
    EXPECT_FALSE(peekMessage(msg, nullptr, 0, 0, PM_NOREMOVE));  // a turn without sleeping
    EXPECT_EQ(timeGetTime(), start + 5 + headless::kFrameMs);
    sleepMs(3);
    EXPECT_FALSE(peekMessage(msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(timeGetTime(), start + 8 + headless::kFrameMs);
    // Three unfiltered peeks ran since turns was read, each counting one turn whether or not it
    // stepped the clock.
    EXPECT_EQ(headless::turnCount(), turns + 3);

    // Filtered peeks are no main-loop turns.
    EXPECT_FALSE(peekMessage(msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE));
    EXPECT_EQ(headless::turnCount(), turns + 3);

    // 5 + 3 from the sleeps plus these 100 gives the 108 checked next.
    headless::advanceTime(100);
    EXPECT_EQ(timeGetTime(), start + 108 + headless::kFrameMs);

    // A loop that only reads the clock still sees time pass; the turn after it steps a full frame.
    const uint32_t before = timeGetTime();
    int reads = 0;
    while (timeGetTime() - before < 3) ++reads;
    // Reading alone moves the clock, so this loop ends; covering 3 ms needs at least 2000 reads.
    EXPECT_GE(reads, 2000);
    EXPECT_FALSE(peekMessage(msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_FALSE(peekMessage(msg, nullptr, 0, 0, PM_NOREMOVE));
    // The first peek after the reading loop does not step because the clock moved; the second,
    // with nothing moved since, steps a full kFrameMs.
    EXPECT_EQ(timeGetTime(), before + 3 + headless::kFrameMs);
    headless::setTime(0xFFFFFFF0u);
    sleepMs(0x20);
    // 0xFFFFFFF0 + 0x20 is 0x1_00000010, and only the low 32 bits remain.
    EXPECT_EQ(timeGetTime(), 0x10u);  // wraps at 2^32
}

TEST_F(Headless, FramePacingAtSixtyFramesIsNeverLateOnTheVirtualClock) {
    // The shell's pacer: it sleeps whatever remains of a 1/60 s frame (in 1/1024 ms).
    const uint32_t period = 1024000 / 60;
    uint32_t frameStart = 0;
    int32_t carry = 0;
    int late = 0;
    runLoop(120, [&] {
        uint32_t now = timeGetTime() << 10;
        // The first idle turn only starts the first frame.
        if (frameStart == 0) {
            frameStart = now;
            return;
        }
        // rest is what remains of this frame plus what earlier frames left over; negative means
        // the frame overran, and the period is added to carry so the next frame is shorter.
        int32_t rest = static_cast<int32_t>(period) + carry - static_cast<int32_t>(now - frameStart);
        if (rest < 0) {
            carry += period;
            ++late;
            return;
        }
        // Under one millisecond left is too little for sleepMs, so the remainder moves into carry
        // instead.
        if (rest < 1024) {
            frameStart = now;
            carry = rest;
            return;
        }
        // Example: carry 0 and no time elapsed give rest 17066, a 16 ms sleep (17066 >> 10); if it
        // took exactly 16 ms (16384 units), carry becomes 682 for the next frame.
        sleepMs(static_cast<uint32_t>(rest >> 10));
        uint32_t after = timeGetTime() << 10;
        frameStart = after;
        carry = rest - static_cast<int32_t>(after - now);
    });
    // On the virtual clock a sleep takes exactly its length, so no frame should run late.
    EXPECT_EQ(late, 0);
    // Two seconds of frames took about two seconds of virtual time.
    EXPECT_NEAR(static_cast<double>(timeGetTime() - headless::kClockStart), 2000.0, 40.0);
}

TEST_F(Headless, RealTimeOnRequest) {
    // The environment is read at startup, so the backend is restarted; SetUp unsets the variable
    // again before the next test.
    setenv("VELORIN_REALTIME", "1", 1);
    shutdown();
    ASSERT_TRUE(startup(Backend::Headless).ok());
    EXPECT_TRUE(headless::isRealtime());
    uint32_t before = timeGetTime();
    sleepMs(20);
    // Real time only guarantees at least the slept 20 ms, so the check is a lower bound.
    EXPECT_GE(timeGetTime() - before, 20u);
}

TEST(InputScript, ParsesEveryAction) {
    const std::string text =
        "# a comment, then a blank line\n"
        "\n"
        "0f key press VK_RETURN\n"
        "500ms key down a   # trailing comment\n"
        "+2f key up 0x41\n"
        "+100ms mouse move 10 -20\n"
        "30f mouse click right 5 6\n"
        "31f mouse down\n"
        "32f mouse up middle\n"
        "40f wheel -3\n"
        "41f text \"say \\\"hi\\\"\"\r\n"
        "42f close\n"
        "43f maximize\n"
        "44f resize 800 600\n"
        "45f screenshot shots/a.png\n"
        "+1f screenshot \"two words.PNG\"\n"
        "46f compose \"kan ji\"\n"
        "47f compose \"\" 0\n"
        "48f compose \"kanji\" 2 3\n"
        "49f candidates 1 \"a b\" c\n"
        "50f candidates -1 d\n"
        "51f candidates close\n";
    // Twenty action lines give 23 events: a press expands to two, a click to three.
    std::vector<headless::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(headless::parseInputScript(text, events, error).ok()) << error;
    struct Expected {
        Kind kind;
        When when;
        uint64_t at;
        bool relative;
        int a;
        int b;
    };
    // A click becomes a move at the click's time, a button down relative by 0 ms and an up one
    // frame later; "mouse down" with no button gives button 0, "right" 1 and "middle" 2.
    const Expected expected[] = {
        {Kind::KeyDown, When::Frame, 0, false, VK_RETURN, 0},
        {Kind::KeyUp, When::Frame, 1, true, VK_RETURN, 0},  // a press spans one frame
        {Kind::KeyDown, When::Ms, 500, false, 'A', 0},
        {Kind::KeyUp, When::Frame, 2, true, 'A', 0},
        {Kind::MouseMove, When::Ms, 100, true, 10, -20},
        {Kind::MouseMove, When::Frame, 30, false, 5, 6},
        {Kind::MouseDown, When::Ms, 0, true, 1, 0},
        {Kind::MouseUp, When::Frame, 1, true, 1, 0},
        {Kind::MouseDown, When::Frame, 31, false, 0, 0},
        {Kind::MouseUp, When::Frame, 32, false, 2, 0},
        {Kind::Wheel, When::Frame, 40, false, -3, 0},
        {Kind::Text, When::Frame, 41, false, 0, 0},
        {Kind::SysCommand, When::Frame, 42, false, static_cast<int>(SC_CLOSE), 0},
        {Kind::SysCommand, When::Frame, 43, false, static_cast<int>(SC_MAXIMIZE), 0},
        {Kind::Resize, When::Frame, 44, false, 800, 600},
        {Kind::Screenshot, When::Frame, 45, false, 0, 0},
        {Kind::Screenshot, When::Frame, 1, true, 0, 0},
        {Kind::Compose, When::Frame, 46, false, -1, 0},  // the caret at the end
        {Kind::Compose, When::Frame, 47, false, 0, 0},
        {Kind::Compose, When::Frame, 48, false, 2, 3},
        {Kind::Candidates, When::Frame, 49, false, 1, 0},
        {Kind::Candidates, When::Frame, 50, false, -1, 0},
        {Kind::Candidates, When::Frame, 51, false, -1, 0},
    };
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, expected[i].kind) << i;
        EXPECT_EQ(events[i].when, expected[i].when) << i;
        EXPECT_EQ(events[i].at, expected[i].at) << i;
        EXPECT_EQ(events[i].relative, expected[i].relative) << i;
        EXPECT_EQ(events[i].a, expected[i].a) << i;
        EXPECT_EQ(events[i].b, expected[i].b) << i;
    }
    // Index 11 is the text event; its line is 11 because the comment and the blank line are
    // counted too, starting from 1.
    EXPECT_EQ(events[11].text, "say \"hi\"");
    EXPECT_EQ(events[11].line, 11);
    EXPECT_EQ(events[15].text, "shots/a.png");
    EXPECT_EQ(events[16].text, "two words.PNG");
    EXPECT_EQ(events[17].text, "kan ji");
    EXPECT_EQ(events[18].text, "");
    // Index 20 is "candidates 1 ..." and 21 is "candidates -1 d"; "candidates close" leaves the
    // list empty with index -1.
    EXPECT_EQ(events[20].candidates, (std::vector<std::string>{"a b", "c"}));
    EXPECT_EQ(events[21].candidates, std::vector<std::string>{"d"});
    EXPECT_TRUE(events[22].candidates.empty());
}

TEST(InputScript, ReportsTheLineOfAnError) {
    struct Case {
        const char* text;
        const char* error;
    };
    // A bare number lacks a unit, so it is no time; an omitted compose caret means the end, but an
    // explicit -1 is refused, and a candidate index must lie inside its list.
    const Case cases[] = {
        {"10 key down A", "line 1: \"10\" is not a time"},
        {"\n-5ms key down A", "line 2: \"-5ms\" is not a time"},
        {"5ms", "line 1: no action"},
        {"5ms key down NOSUCHKEY", "line 1: unknown key \"NOSUCHKEY\""},
        {"5ms key hold A", "line 1: key needs down, up or press"},
        {"5ms mouse move 1", "line 1: mouse move needs X and Y"},
        {"5ms mouse click left 1 2 3", "line 1: mouse click takes"},
        {"5ms mouse move 99999 0", "line 1: mouse move needs X and Y"},
        {"5ms wheel 0", "line 1: wheel needs"},
        {"5ms text hi", "line 1: text needs"},
        {"5ms text \"open", "line 1: unterminated quotation"},
        {"5ms close now", "line 1: close takes nothing more"},
        {"5ms resize 0 10", "line 1: resize needs"},
        {"5ms jump", "line 1: unknown action \"jump\""},
        {"99999999999ms close", "line 1: \"99999999999ms\" is not a time"},
        {"5ms screenshot", "line 1: screenshot needs one FILE ending in .png"},
        {"5ms screenshot a.jpg", "line 1: screenshot needs"},
        {"5ms screenshot .png", "line 1: screenshot needs"},
        {"5ms screenshot \"\"", "line 1: screenshot needs"},
        {"5ms screenshot a.png b.png", "line 1: screenshot needs"},
        {"5ms compose kana", "line 1: compose needs"},
        {"5ms compose \"kana\" -1", "line 1: compose needs"},
        {"5ms compose \"kana\" 1 2 3", "line 1: compose needs"},
        {"5ms candidates", "line 1: candidates needs"},
        {"5ms candidates 0", "line 1: candidates needs"},
        {"5ms candidates 2 a b", "line 1: candidates needs"},
        {"5ms candidates -2 a", "line 1: candidates needs"},
    };
    for (const Case& c : cases) {
        std::vector<headless::ScriptEvent> events;
        std::string error;
        EXPECT_TRUE(headless::parseInputScript(c.text, events, error).failed()) << c.text;
        // rfind at position 0 is a prefix test, so the real message may go on past the expected
        // text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
}

TEST(InputScript, KeyNames) {
    struct Case {
        const char* name;
        int vk;
    };
    // Names match regardless of case, with or without the VK_ prefix, and as hex or decimal
    // numbers up to 255; F25, 0x100, 256, an empty name and a bare prefix give -1.
    const Case cases[] = {{"A", 'A'},
                          {"z", 'Z'},
                          {"7", '7'},
                          {"VK_F12", VK_F12},
                          {"f1", VK_F1},
                          {"F24", VK_F24},
                          {"ALT", VK_MENU},
                          {"ctrl", VK_CONTROL},
                          {"ENTER", VK_RETURN},
                          {"PAGEDOWN", VK_NEXT},
                          {"NUMPAD3", VK_NUMPAD3},
                          {"0x1B", VK_ESCAPE},
                          {"65", 'A'},
                          {"OEM_PLUS", VK_OEM_PLUS},
                          {"F25", -1},
                          {"0x100", -1},
                          {"256", -1},
                          {"", -1},
                          {"VK_", -1}};
    for (const Case& c : cases) EXPECT_EQ(headless::keyCodeFromName(c.name), c.vk) << c.name;
}

TEST_F(Headless, ScriptReplaysInOrderAndAPressSpansOneFrame) {
    HWND hwnd = makeWindow();
    std::vector<headless::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(headless::parseInputScript("0f key press A\n"
                                           "+2f mouse click right 5 6\n"
                                           "200ms wheel -1\n"
                                           "+1f text \"hi\"\n"
                                           "300ms close\n",
                                           events, error)
                    .ok())
        << error;
    // Eight events: a press gives two, the click three, and the wheel, text and close one each.
    headless::setInputScript(events);
    EXPECT_EQ(headless::pendingScriptEvents(), 8u);

    // Only user messages are kept; WM_DESTROY and WM_SIZE are left out, and the window's
    // WM_DESTROY ends the loop with exit code 3.
    std::vector<std::pair<UINT, uint64_t>> seen;  // message and the turn it arrived in
    recorder.handler = [&](HWND h, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_DESTROY && message != WM_SIZE) seen.emplace_back(message, headless::turnCount());
        // Exit code 4 would mean some other window was destroyed, which the check for 3 would
        // catch.
        if (message == WM_DESTROY) postQuitMessage(h == hwnd ? 3 : 4);
        return false;
    };
    std::vector<bool> aDownInFrame;
    std::vector<bool> rightDownInFrame;
    int code = runLoop(100, [&] {
        aDownInFrame.push_back(getAsyncKeyState('A') & 0x8000);
        rightDownInFrame.push_back(getAsyncKeyState(VK_RBUTTON) & 0x8000);
    });
    EXPECT_EQ(code, 3);
    EXPECT_FALSE(isWindow(hwnd));
    EXPECT_EQ(headless::pendingScriptEvents(), 0u);

    EXPECT_EQ(std::count(aDownInFrame.begin(), aDownInFrame.end(), true), 1);
    EXPECT_TRUE(aDownInFrame[0]);
    EXPECT_EQ(std::count(rightDownInFrame.begin(), rightDownInFrame.end(), true), 1);
    // The key is seen down on the first frame only, and the right button only on turn 3, its click
    // turn, since each up comes one frame after its down.
    EXPECT_TRUE(rightDownInFrame[3]);

    // "+2f" counts from the key up at frame 1, so the click lands on turn 3 and its release on
    // turn 4.
    std::vector<std::pair<UINT, uint64_t>> expected{
        {WM_KEYDOWN, 0},   {WM_CHAR, 0},        {WM_KEYUP, 1},
        {WM_MOUSEMOVE, 3}, {WM_RBUTTONDOWN, 3}, {WM_RBUTTONUP, 4},
    };
    ASSERT_EQ(seen.size(), expected.size() + 5);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(seen[i], expected[i]) << i;
    // The wheel waits for 200 ms of virtual time: 16 ms a turn from the second turn on.
    EXPECT_EQ(seen[6].first, WM_MOUSEWHEEL);
    // Taking the comment above to mean turn n is at (n - 1) x 16 ms, turn 13 is at 192 ms and turn
    // 14 at 208 ms, the first at or past 200.
    EXPECT_EQ(seen[6].second, 14u);
    // The text "+1f" after the wheel gives one WM_CHAR per character on turn 15.
    EXPECT_EQ(seen[7], (std::pair<UINT, uint64_t>{WM_CHAR, 15}));
    EXPECT_EQ(seen[8], (std::pair<UINT, uint64_t>{WM_CHAR, 15}));
    EXPECT_EQ(seen[9].first, WM_SYSCOMMAND);
    // By the same count, 300 ms falls on turn 20 (304 ms); the system command's default handling
    // produces WM_CLOSE, then the destruction.
    EXPECT_EQ(seen[9].second, 20u);
    EXPECT_EQ(seen[10].first, WM_CLOSE);
}

TEST_F(Headless, InputScriptFileFromTheEnvironment) {
    auto good = tempPath("input_good.txt");
    auto bad = tempPath("input_bad.txt");
    std::ofstream(good) << "10f key press SPACE\n20f close\n";
    std::ofstream(bad) << "10f key press SPACE\n20f explode\n";

    setenv("VELORIN_INPUT", good.c_str(), 1);
    shutdown();
    ASSERT_TRUE(startup(Backend::Headless).ok());
    // The good script yields three events: two from the press, one from the close.
    EXPECT_EQ(headless::pendingScriptEvents(), 3u);

    setenv("VELORIN_INPUT", bad.c_str(), 1);
    shutdown();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(startup(Backend::Headless).ok());
    std::string err = ::testing::internal::GetCapturedStderr();
    // A script with one bad line is dropped whole, even its valid first line, and startup still
    // succeeds after reporting the error.
    EXPECT_EQ(headless::pendingScriptEvents(), 0u);
    EXPECT_NE(err.find("velorin: input script "), std::string::npos);
    EXPECT_NE(err.find("line 2: unknown action \"explode\""), std::string::npos);

    setenv("VELORIN_INPUT", tempPath("missing.txt").c_str(), 1);
    shutdown();
    ::testing::internal::CaptureStderr();
    // An unreadable script file is also reported, not fatal.
    ASSERT_TRUE(startup(Backend::Headless).ok());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot read the input script"),
              std::string::npos);
    std::filesystem::remove(good);
    std::filesystem::remove(bad);
}

TEST_F(Headless, LastFrameIsKeptAndWrittenAsPngAtShutdown) {
    auto shot = tempPath("shot.png");
    std::filesystem::remove(shot);
    setenv("VELORIN_SCREENSHOT", shot.c_str(), 1);
    restart();
    HWND hwnd = makeWindow(3, 2);

    headless::Frame frame;
    // Before any presentation there is no last frame to return.
    EXPECT_TRUE(headless::lastFrame(frame).failed());
    // 3 x 2 pixels in rows of 4 (the fourth pixel is padding that must not show).
    const uint32_t rows[8] = {0xFF0000FF, 0x0000FF00, 0x12FF0000, 0xDEADBEEF,
                              0x00102030, 0xFFFFFFFF, 0x00000000, 0xDEADBEEF};
    // A pitch of 16 bytes is 4 pixels a row; the frame keeps only the first 3 of each row.
    presentFrame(hwnd, rows, 3, 2, 16);
    // Pitch 8 is under the 12 bytes that 3 pixels need; this call and the one with no window are
    // refused, leaving the count at 1.
    presentFrame(hwnd, rows, 3, 2, 8);  // a pitch below the width is refused
    presentFrame(nullptr, rows, 3, 2, 16);
    EXPECT_EQ(headless::presentedFrameCount(), 1u);
    ASSERT_TRUE(headless::lastFrame(frame).ok());
    EXPECT_EQ(frame.hwnd, hwnd);
    EXPECT_EQ(frame.width, 3);
    EXPECT_EQ(frame.height, 2);
    // Row 0 gives elements 0..2, row 1 elements 4..6; the padding 0xDEADBEEF values are gone.
    EXPECT_EQ(frame.pixels,
              (std::vector<uint32_t>{0xFF0000FF, 0x0000FF00, 0x12FF0000, 0x00102030, 0xFFFFFFFF, 0}));

    // Shutdown writes the screenshot named by VELORIN_SCREENSHOT, still set from above.
    shutdown();
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(readRgbPng(shot, width, height, rgb));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    // B, G, R, A in memory (little-endian 0xAARRGGBB) become R, G, B.
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0x10, 0x20, 0x30, 0xFF, 0xFF,
                                         0xFF, 0, 0, 0}));
    std::filesystem::remove(shot);

    // Without a frame nothing is written, and the run says why.
    ASSERT_TRUE(startup(Backend::Headless).ok());
    ::testing::internal::CaptureStderr();
    // VELORIN_SCREENSHOT is still set, so this shutdown tries to write and must report the missing
    // frame instead.
    shutdown();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no frame was presented"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(shot));
}

TEST_F(Headless, AScreenshotReplacesTheOldFileOnlyWhenWhole) {
    const auto dir = tempPath("whole");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto shot = dir / "shot.png";
    std::ofstream(shot, std::ios::binary) << "the old picture";
    const auto onlyTheShot = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename());
        // Any leftover temporary file beside the shot would make this false.
        return names == std::vector<std::string>{"shot.png"};
    };
    headless::Frame frame;
    frame.width = 64;
    frame.height = 64;
    // 0xFF102030 has red 0x10, which the check of rgb[0] below relies on.
    frame.pixels.assign(64 * 64, 0xFF102030);

    // A write that fails half-way (here: the file size limit) leaves the old file as it was.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // 32 bytes is below the PNG signature and header chunk alone, 33 bytes, so the write must fail
    // part-way.
    small.rlim_cur = 32;
    // Writing past the size limit raises SIGXFSZ, which would end the process; ignored, the write
    // fails with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool failed = headless::writePng(frame, shot.string()).failed();
    // The limit and handler are restored before any expectation, so a failed check does not leave
    // them in place.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(failed);
    std::ifstream in(shot, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old picture");
    EXPECT_TRUE(onlyTheShot());

    EXPECT_TRUE(headless::writePng(frame, shot.string()).ok());
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(readRgbPng(shot, width, height, rgb));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(rgb[0], 0x10);
    EXPECT_TRUE(onlyTheShot());

    // A target that cannot be replaced stays, and nothing is left beside it.
    std::filesystem::remove(shot);
    // A directory at the target path cannot be replaced by a file, so the write fails and the
    // directory stays.
    std::filesystem::create_directory(shot);
    EXPECT_TRUE(headless::writePng(frame, shot.string()).failed());
    EXPECT_TRUE(std::filesystem::is_directory(shot));
    EXPECT_TRUE(onlyTheShot());
    std::filesystem::remove_all(dir);
}

TEST_F(Headless, ScreenshotActionWritesTheFrameShownAtThatMoment) {
    const auto dir = tempPath("shots");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto previous = std::filesystem::current_path();
    // The previous directory is restored right after the loop, before the file checks.
    std::filesystem::current_path(dir);  // names are relative to the working directory
    HWND hwnd = makeWindow(2, 1);
    std::vector<headless::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(headless::parseInputScript("0f screenshot early.png\n"
                                           "2f screenshot first.png\n"
                                           "4f screenshot second.png\n"
                                           "4f screenshot no/such/dir.png\n",
                                           events, error)
                    .ok())
        << error;
    headless::setInputScript(events);
    const uint32_t red[2] = {0xFFFF0000, 0xFFFF0000};
    const uint32_t blue[2] = {0xFF0000FF, 0x000000FF};
    int turn = 0;
    ::testing::internal::CaptureStderr();
    // Red is presented in the second onTurn call and blue in the fourth, so frame 2's shot must
    // hold red and frame 4's blue, per the checks below.
    runLoop(6, [&] {
        // Turn 1 shows red; turn 3 shows blue.
        if (turn == 1) presentFrame(hwnd, red, 2, 1, 8);
        if (turn == 3) presentFrame(hwnd, blue, 2, 1, 8);
        ++turn;
    });
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::filesystem::current_path(previous);

    EXPECT_EQ(headless::pendingScriptEvents(), 0u);
    // The frame-0 shot comes before any presentation, so it is reported and no file appears.
    EXPECT_NE(err.find("no frame was presented; no screenshot written to early.png"), std::string::npos)
        << err;
    // The second frame-4 shot fails for a missing folder without stopping the one beside it.
    EXPECT_NE(err.find("cannot write the screenshot no/such/dir.png"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "early.png"));
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(readRgbPng(dir / "first.png", width, height, rgb));
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0xFF, 0, 0, 0xFF, 0, 0}));
    ASSERT_TRUE(readRgbPng(dir / "second.png", width, height, rgb));
    // Blue's second pixel has alpha 0 but is still written blue, since alpha is dropped.
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0, 0, 0xFF, 0, 0, 0xFF}));
    std::filesystem::remove_all(dir);
}

TEST_F(Headless, HasNoGlContextYet) {
    HWND hwnd = makeWindow(4, 4);
    // Context creation fails for a real window and for none alike.
    EXPECT_EQ(createGlContext(hwnd), nullptr);
    EXPECT_EQ(createGlContext(nullptr), nullptr);
    EXPECT_TRUE(makeGlContextCurrent(hwnd, nullptr).failed());
    EXPECT_EQ(getGlProcAddress("glClear"), nullptr);
    // Nothing to do, and nothing fails.
    swapGlBuffers(hwnd);
    destroyGlContext(nullptr);
}
