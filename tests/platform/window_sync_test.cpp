// The sync of a window record to its native window, over a window manager of the test's own that
// changes the native window first and reports afterwards, as a real one does.
#include "platform/sdl/window_sync.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace velorin::platform::detail {
namespace {

constexpr int kDesktopWidth = 1280;
constexpr int kDesktopHeight = 1024;

// The native window as a window manager keeps it, with every call the sync made.
class FakeWindowManager final : public NativeWindowCalls {
public:
    NativeState state() override { return native; }
    void setFullscreen(bool on) override {
        calls.push_back(on ? "fullscreen" : "windowed");
        if (on && !native.fullscreen) windowed = native;
        if (!on && native.fullscreen) {
            native.origin = windowed.origin;
            native.width = windowed.width;
            native.height = windowed.height;
        }
        if (on)
            native =
                NativeState{native.shown, false, false, true, POINT{0, 0}, kDesktopWidth, kDesktopHeight};
        native.fullscreen = on;
    }
    void setFrame(bool, bool) override {}
    void minimize() override {
        calls.push_back("minimize");
        playerMinimizes();
    }
    void maximize() override {
        calls.push_back("maximize");
        native.maximized = true;
    }
    void restore() override {
        calls.push_back("restore");
        playerRestores();
    }
    bool show() override {
        calls.push_back("show");
        if (refusesMap) return false;
        // Mapping an iconified window brings it back.
        native.shown = true;
        native.minimized = false;
        return true;
    }
    void hide() override {
        calls.push_back("hide");
        native.shown = false;
    }
    void setClientSize(int width, int height) override {
        calls.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
        native.width = width;
        native.height = height;
    }
    void setClientOrigin(int x, int y) override {
        calls.push_back("move");
        native.origin = POINT{x, y};
    }
    void setTopmost(bool) override {}

    // The window manager lets no map through (it is still withdrawing the window).
    bool refusesMap = false;

    // What the player does through the window manager's own buttons and keys.
    void playerMinimizes() {
        native.minimized = true;
        native.shown = false;
    }
    void playerRestores() {
        native.minimized = false;
        native.maximized = false;
        native.shown = true;
    }
    void playerLeavesFullscreen() {
        native.fullscreen = false;
        native.origin = POINT{0, 0};
        native.width = windowed.width;
        native.height = windowed.height;
    }

    NativeState native;
    NativeState windowed;
    std::vector<std::string> calls;
};

// A top-level record of a 640 x 480 client area, the window sync over the fake window manager, and
// the engine's side: it follows each report as the default processing of the system command does.
class WindowSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        record = Window();
        wm = FakeWindowManager();
        sync = WindowSync();
        pending.clear();
        record.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        RECT frame{100, 100, 740, 580};
        adjustWindowRect(frame, record.style, false);
        record.frame = frame;
        record.restoreFrame = frame;
        engineSyncs();
        wm.calls.clear();
    }

    void engineSyncs() { sync.sync(record, wm, true, kDesktopWidth, kDesktopHeight); }

    void report(WPARAM command) {
        if (command) pending.push_back(command);
    }
    void playerMinimizes() {
        wm.playerMinimizes();
        report(sync.nativeMinimized());
    }
    void playerRestores() {
        wm.playerRestores();
        report(sync.nativeRestored());
    }

    // The engine takes the reported commands, as showWindow does with a command that follows the
    // native window.
    void engineFollows() {
        for (WPARAM command : pending) {
            if (command == SC_MINIMIZE) {
                record.restoreFrame = record.frame;
                record.style |= WS_MINIMIZE;
            } else if (command == SC_RESTORE) {
                record.style &= ~WS_MINIMIZE;
                record.frame = record.restoreFrame;
            }
            record.followsNative = true;
            engineSyncs();
            record.followsNative = false;
        }
        pending.clear();
    }

    // The engine's own change of its show state (a script's minimise, say).
    void engineShows(bool minimized) {
        if (minimized) {
            record.restoreFrame = record.frame;
            record.style |= WS_MINIMIZE;
        } else {
            record.style &= ~WS_MINIMIZE;
            record.frame = record.restoreFrame;
        }
        engineSyncs();
    }

    bool called(const std::string& call) const {
        for (const std::string& c : wm.calls) {
            if (c == call) return true;
        }
        return false;
    }

    Window record;
    FakeWindowManager wm;
    WindowSync sync;
    std::vector<WPARAM> pending;
};

TEST_F(WindowSyncTest, TheFirstSyncMapsTheWindowWithItsFirstFrameOnly) {
    WindowSync fresh;
    FakeWindowManager native;
    native.native.width = 640;
    native.native.height = 480;
    fresh.sync(record, native, false, kDesktopWidth, kDesktopHeight);
    EXPECT_FALSE(native.native.shown);
    fresh.sync(record, native, true, kDesktopWidth, kDesktopHeight);
    EXPECT_TRUE(native.native.shown);
}

// A window manager that has not let a map through (it was still withdrawing the window as the game
// left full screen) leaves the window to be shown: the syncs that follow ask again until it is.
TEST_F(WindowSyncTest, AMapTheWindowManagerDidNotLetThroughIsAskedAgain) {
    record.style &= ~WS_VISIBLE;
    engineSyncs();
    ASSERT_FALSE(wm.native.shown);
    record.style |= WS_VISIBLE;
    wm.refusesMap = true;
    engineSyncs();
    EXPECT_FALSE(wm.native.shown);
    EXPECT_TRUE(sync.showPending(record));
    wm.refusesMap = false;
    wm.calls.clear();
    engineSyncs();
    EXPECT_EQ(wm.calls, (std::vector<std::string>{"show"}));
    EXPECT_TRUE(wm.native.shown);
    EXPECT_FALSE(sync.showPending(record));
}

// Each order of the window manager's reports and the engine's syncs ends with the native window as
// the player left it, and the record agreeing with it once the engine has followed.
TEST_F(WindowSyncTest, WhatThePlayerDidThroughTheWindowManagerStays) {
    enum Step { PlayerMinimizes, PlayerRestores, EngineSyncs, EngineFollows };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool minimized;  // as the player left it
    };
    const Case cases[] = {
        {"minimise, a sync before the engine hears of it, then the engine follows",
         {PlayerMinimizes, EngineSyncs, EngineFollows, EngineSyncs},
         true},
        {"the engine follows first, then syncs", {PlayerMinimizes, EngineFollows, EngineSyncs}, true},
        {"minimise and restore before the engine hears of either",
         {PlayerMinimizes, PlayerRestores, EngineSyncs, EngineFollows, EngineSyncs},
         false},
        {"restore after a minimise the engine followed",
         {PlayerMinimizes, EngineFollows, PlayerRestores, EngineSyncs, EngineFollows, EngineSyncs},
         false},
        {"eight minimises and restores, each heard late",
         {PlayerMinimizes, EngineSyncs, EngineFollows, PlayerRestores, EngineSyncs, EngineFollows,
          PlayerMinimizes, EngineSyncs, EngineFollows, PlayerRestores, EngineSyncs, EngineFollows,
          PlayerMinimizes, EngineSyncs, EngineFollows, PlayerRestores, EngineSyncs, EngineFollows,
          PlayerMinimizes, EngineSyncs, EngineFollows, PlayerRestores, EngineSyncs, EngineFollows,
          PlayerMinimizes, EngineSyncs, EngineFollows, PlayerRestores, EngineSyncs, EngineFollows,
          PlayerMinimizes, EngineSyncs, EngineFollows, PlayerRestores, EngineSyncs, EngineFollows,
          PlayerMinimizes, EngineSyncs, EngineFollows, PlayerRestores, EngineSyncs, EngineFollows,
          PlayerMinimizes, EngineSyncs, EngineFollows},
         true},
        // A window-button handler that keeps the button: the engine never follows.
        {"a minimise the program does not take", {PlayerMinimizes, EngineSyncs, EngineSyncs}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (Step step : c.steps) {
            switch (step) {
                case PlayerMinimizes:
                    playerMinimizes();
                    break;
                case PlayerRestores:
                    playerRestores();
                    break;
                case EngineSyncs:
                    engineSyncs();
                    break;
                case EngineFollows:
                    engineFollows();
                    break;
            }
        }
        EXPECT_TRUE(wm.calls.empty()) << wm.calls.front();
        EXPECT_EQ(wm.native.minimized, c.minimized);
        EXPECT_EQ(wm.native.shown, !c.minimized);
        if (pending.empty()) {
            EXPECT_EQ((record.style & WS_MINIMIZE) != 0, c.minimized);
        }
    }
}

// The engine shown again after a minimise it followed draws and takes clicks: its record has the
// client area back, and a second report of the same restore asks nothing more.
TEST_F(WindowSyncTest, AWindowRestoredFromOutsideHasItsClientAreaBack) {
    playerMinimizes();
    engineFollows();
    int width = -1;
    int height = -1;
    clientSize(record, width, height);
    EXPECT_EQ(width, 0);
    playerRestores();
    EXPECT_EQ(sync.nativeRestored(), 0u);
    engineFollows();
    clientSize(record, width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_TRUE(wm.calls.empty());
}

TEST_F(WindowSyncTest, TheEnginesOwnChangesStillReachTheNativeWindow) {
    engineShows(true);
    EXPECT_TRUE(wm.native.minimized);
    // The window manager's report of the engine's own minimise asks nothing.
    EXPECT_EQ(sync.nativeMinimized(), 0u);
    engineShows(false);
    EXPECT_FALSE(wm.native.minimized);
    EXPECT_TRUE(wm.native.shown);
    EXPECT_EQ(wm.calls, (std::vector<std::string>{"minimize", "restore"}));
    EXPECT_EQ(sync.nativeRestored(), 0u);

    // Hidden and shown by the engine: hide and show, nothing else.
    wm.calls.clear();
    record.style &= ~WS_VISIBLE;
    engineSyncs();
    record.style |= WS_VISIBLE;
    engineSyncs();
    EXPECT_EQ(wm.calls, (std::vector<std::string>{"hide", "show"}));
}

// Full screen as the engine asks for it (a frameless record over the desktop), left by the window
// manager: the engine's syncs until it follows do not put it back, the leaving is reported once, and
// the engine's leaving then gives the window its first size and place.
TEST_F(WindowSyncTest, FullScreenLeftByTheWindowManagerIsReportedOnceAndNotUndone) {
    const RECT windowedFrame = record.frame;
    const DWORD windowedStyle = record.style;
    record.style = WS_POPUP | WS_VISIBLE;
    record.frame = RECT{0, 0, kDesktopWidth, kDesktopHeight};
    engineSyncs();
    EXPECT_EQ(wm.calls, (std::vector<std::string>{"fullscreen"}));
    EXPECT_TRUE(sync.fullscreenReported());
    // Before the window manager has it in full screen, nothing has been left.
    wm.native.fullscreen = false;
    EXPECT_FALSE(sync.nativeLeftFullscreen(wm.state()));
    wm.native.fullscreen = true;
    EXPECT_FALSE(sync.nativeLeftFullscreen(wm.state()));

    wm.calls.clear();
    wm.playerLeavesFullscreen();
    engineSyncs();
    EXPECT_TRUE(wm.calls.empty());
    EXPECT_TRUE(sync.nativeLeftFullscreen(wm.state()));
    EXPECT_FALSE(sync.nativeLeftFullscreen(wm.state()));

    // The engine leaves full screen: its first frame comes back.
    record.style = windowedStyle;
    record.frame = windowedFrame;
    engineSyncs();
    EXPECT_FALSE(wm.native.fullscreen);
    EXPECT_EQ(wm.native.width, 640);
    EXPECT_EQ(wm.native.height, 480);
    EXPECT_EQ(wm.native.origin.x, clientOrigin(record).x);
    EXPECT_FALSE(sync.fullscreenReported());

    // The next full screen of the engine's goes through at once.
    wm.calls.clear();
    record.style = WS_POPUP | WS_VISIBLE;
    record.frame = RECT{0, 0, kDesktopWidth, kDesktopHeight};
    engineSyncs();
    EXPECT_EQ(wm.calls, (std::vector<std::string>{"fullscreen"}));
}

// One maximise of the window manager's, reported again before and after the window manager did the
// undo (the window system reads the state late), asks the program once; once the window is seen not
// maximised, the player's next maximise asks it again, every time. A maximise in full screen, or one
// the window manager kept under full screen and reports as the window leaves, asks nothing.
TEST_F(WindowSyncTest, OneMaximiseOfTheWindowManagersAsksTheProgramOnce) {
    bool undo = false;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(sync.nativeMaximized(true, undo), static_cast<WPARAM>(SC_MAXIMIZE));
        EXPECT_TRUE(undo);
        // Reported again while the window manager has not done the undo yet, and after it has.
        EXPECT_EQ(sync.nativeMaximized(true, undo), 0u);
        EXPECT_TRUE(undo);
        sync.nativeMaximizedNow(true);
        EXPECT_EQ(sync.nativeMaximized(true, undo), 0u);
        EXPECT_EQ(sync.nativeMaximized(false, undo), 0u);
        EXPECT_FALSE(undo);
        sync.nativeMaximizedNow(false);
        EXPECT_FALSE(sync.maximizeBeingUndone());
    }

    const RECT windowedFrame = record.frame;
    const DWORD windowedStyle = record.style;
    record.style = WS_POPUP | WS_VISIBLE;
    record.frame = RECT{0, 0, kDesktopWidth, kDesktopHeight};
    engineSyncs();
    EXPECT_EQ(sync.nativeMaximized(true, undo), 0u);
    EXPECT_TRUE(undo);
    sync.nativeMaximizedNow(false);
    // The window manager kept a maximise under full screen and reports it as the window leaves.
    record.style = windowedStyle;
    record.frame = windowedFrame;
    engineSyncs();
    sync.leavingFullscreen(true);
    EXPECT_EQ(sync.nativeMaximized(true, undo), 0u);
    EXPECT_TRUE(undo);
    sync.nativeMaximizedNow(false);
    EXPECT_EQ(sync.nativeMaximized(true, undo), static_cast<WPARAM>(SC_MAXIMIZE));
}

// A drag of the frame as the window manager runs it: each step puts the frame where the pointer is
// and reports it; the program keeps its client area at 4:3 (WM_SIZING) and syncs. Nothing is pushed
// while the drag goes on; once it settles, the program's size is pushed once, within a pixel of the
// ratio, and drags that end where they began leave the window as it was.
TEST_F(WindowSyncTest, AFrameDragEndsAtTheProgramsSizeOnceItSettles) {
    auto keepRatio = [&](int width, int height, WPARAM edge) {
        if (edge == WMSZ_BOTTOM) {
            width = height * 4 / 3;
        } else {
            height = width * 3 / 4;
        }
        RECT frame{0, 0, width, height};
        adjustWindowRect(frame, record.style, false);
        const POINT origin = clientOrigin(record);
        record.frame = RECT{origin.x + frame.left, origin.y + frame.top, origin.x + frame.right,
                            origin.y + frame.bottom};
        record.restoreFrame = record.frame;
        engineSyncs();
    };
    struct Drag {
        std::vector<std::pair<int, int>> steps;  // client sizes under the pointer
        int width, height;                       // where the drag ends
    };
    const Drag drags[] = {
        {{{660, 480}, {700, 482}, {733, 481}}, 733, 549},
        {{{733, 560}, {733, 600}}, 800, 600},
        {{{700, 600}, {640, 600}}, 640, 480},
        {{{640, 480}}, 640, 480},
    };
    uint32_t now = 1000;
    for (const Drag& drag : drags) {
        wm.calls.clear();
        for (auto [width, height] : drag.steps) {
            wm.native.width = width;
            wm.native.height = height;
            keepRatio(width, height, sync.nativeSized(record, width, height, now));
            now += 16;
            EXPECT_FALSE(sync.dragSettled(now, false));
        }
        EXPECT_TRUE(wm.calls.empty()) << wm.calls.front();
        // The button is still held: the drag goes on however long the pointer rests.
        EXPECT_FALSE(sync.dragSettled(now + 1000, true));
        now += 1000;
        ASSERT_TRUE(sync.dragSettled(now, false));
        EXPECT_FALSE(sync.dragSettled(now + 1000, false));
        engineSyncs();
        EXPECT_EQ(wm.native.width, drag.width);
        EXPECT_EQ(wm.native.height, drag.height);
        EXPECT_LE(std::abs(wm.native.width * 3 - wm.native.height * 4), 4);
    }
}

}  // namespace
}  // namespace velorin::platform::detail
