/*
 * Drives CMainWindow on the headless backend with a recording engine core put in through
 * setEngineCoreFactory. Each test creates a window, sends messages directly or injects them into
 * the queue and pumps them, then checks what the window asked of the core and what became of the
 * window. create returns true when creation or boot failed, so success is asserted with
 * ASSERT_FALSE. Ini settings go through CDynamicVariables, which is released around each test, so
 * a value has to be set after SetUp and before create.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/fps.h"
#include "foundation/dynamic_variables.h"
#include "platform/headless.h"
#include "support/headless_env.h"

namespace velorin {
namespace {

using namespace platform;

constexpr DWORD kFixedStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// An engine core that records what the window asks of it.
class FakeCore : public IEngineCore {
public:
    bool start() override {
        ++starts;
        // A true result reports a failed boot, the same sense as the window's create.
        return startFails;
    }
    void update(uint32_t ms) override {
        updateTimes.push_back(ms);
        // Zero never ends the run; with n, the nth update sets STATUS_END and the run loop stops.
        if (endAfterUpdates && updateTimes.size() >= endAfterUpdates) status = STATUS_END;
    }
    void draw() override { ++draws; }
    int getStatus() const override { return status; }
    bool isSkipping() const override { return skipping; }
    bool onWindowButton(int button) override {
        asked.push_back(button);
        // Index 0 is the close request, 1 maximise or Alt+Enter, 2 minimise; true means the game
        // handled it and the default action is skipped.
        return handledButtons[button];
    }
    void onScreenResized() override { ++resized; }
    void onDisplayModeChanged() override { ++displayModeChanges; }
    void showCursorOnMove() override { ++cursorShows; }
    void saveAutosave() override { ++autosaves; }
    void setWheel(bool up) override { wheel.push_back(up); }
    bool isSoftwareRenderer() const override { return softwareRenderer; }

    bool startFails = false;
    bool softwareRenderer = false;
    bool skipping = false;
    int status = 0;
    size_t endAfterUpdates = 0;
    bool handledButtons[3] = {false, false, false};
    int starts = 0, draws = 0, resized = 0, displayModeChanges = 0, cursorShows = 0, autosaves = 0;
    std::vector<uint32_t> updateTimes;
    std::vector<int> asked;
    std::vector<bool> wheel;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The 1280x1024 desktop is smaller than the 1920x1080 request in the software-renderer
        // test, and that test depends on it.
        ASSERT_TRUE(testing::startHeadless("1280x1024").ok());
        CDynamicVariables::releaseInstance();
        core_ = std::make_shared<FakeCore>();
        // The lambda reads core_ through this each time it runs, so tests that call SetUp again in
        // a loop hand each new window a fresh core.
        setEngineCoreFactory([this](CMainWindow&) { return core_; });
    }
    void TearDown() override {
        // The window is destroyed first, while the factory and the headless platform still exist.
        window_.reset();
        setEngineCoreFactory({});
        CDynamicVariables::releaseInstance();
        platform::shutdown();
    }

    bool create(int width = 640, int height = 480, DWORD style = kFixedStyle) {
        window_ = std::make_unique<CMainWindow>();
        // Both coordinates are CWindow::CENTERED.
        return window_->create(CWindow::CENTERED, CWindow::CENTERED, width, height, 1, "Velorin", "", style,
                               SW_SHOWNORMAL, nullptr);
    }

    // Delivers every queued message the way the main loop does; true when WM_QUIT came.
    static bool pump() {
        MSG msg;
        while (peekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
            // Stops at WM_QUIT and leaves any later messages queued.
            if (msg.message == WM_QUIT) return true;
            translateMessage(msg);
            dispatchMessage(msg);
        }
        return false;
    }

    HWND handle() const { return window_->getHandle(); }

    std::shared_ptr<FakeCore> core_;
    std::unique_ptr<CMainWindow> window_;
};

TEST_F(MainWindowTest, CreateMakesAndBootsTheCore) {
    CDynamicVariables::getInstance().set("ini.FixedAspectRatio", true);
    ASSERT_FALSE(create());
    EXPECT_EQ(window_->getCore(), core_);
    EXPECT_EQ(core_->starts, 1);
    EXPECT_TRUE(window_->isFixedAspectRatio());
    EXPECT_FALSE(window_->isScreenSaver());
    EXPECT_EQ(window_->getFps()->getFrameRate(), 60u);
}

TEST_F(MainWindowTest, FailedBootKeepsTheWindow) {
    core_->startFails = true;
    EXPECT_TRUE(create());
    EXPECT_NE(handle(), nullptr);
}

TEST_F(MainWindowTest, SoftwareRendererNeedsTheRequestedSize) {
    core_->softwareRenderer = true;
    // Too large for 1280x1024: the game window shrank it, which the software renderer cannot use.
    EXPECT_TRUE(create(1920, 1080));
    EXPECT_NE(handle(), nullptr);
    // The window is kept, but start is never called, so the core does not boot.
    EXPECT_EQ(core_->starts, 0);

    // A window that fits keeps its size but loses its sizing frame and maximise box.
    ASSERT_FALSE(create(800, 600, WS_OVERLAPPEDWINDOW));
    // Only the sizing frame and maximise box are removed; the client area stays 800x600.
    const DWORD style = static_cast<DWORD>(getWindowLong(handle(), GWL_STYLE));
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    RECT client;
    ASSERT_TRUE(getClientRect(handle(), client).ok());
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
}

TEST_F(MainWindowTest, CloseBoxAsksWindowButtonZero) {
    for (bool handled : {true, false}) {
        // Each case calls SetUp and TearDown itself, giving it a fresh platform, core and window;
        // the fixture's own calls still run around the whole test.
        SetUp();
        core_->handledButtons[0] = handled;
        ASSERT_FALSE(create());
        headless::injectSysCommand(SC_CLOSE);
        const bool quit = pump();
        SCOPED_TRACE(handled ? "handled" : "not handled");
        EXPECT_EQ(core_->asked, std::vector<int>{0});
        // Unhandled, the close destroys the window, posts WM_QUIT and writes the automatic save
        // exactly once; handled, none of these happen.
        EXPECT_EQ(isWindow(handle()), handled);
        EXPECT_EQ(quit, !handled);
        EXPECT_EQ(core_->autosaves, handled ? 0 : 1);
        TearDown();
    }
}

TEST_F(MainWindowTest, AltF4AsksWindowButtonZero) {
    for (bool handled : {true, false}) {
        SetUp();
        core_->handledButtons[0] = handled;
        ASSERT_FALSE(create());
        headless::injectKey(VK_MENU, true);
        headless::injectKey(VK_F4, true);
        const bool quit = pump();
        SCOPED_TRACE(handled ? "handled" : "not handled");
        EXPECT_EQ(isWindow(handle()), handled);
        EXPECT_EQ(quit, !handled);
        // Without a handler the default processing goes on to WM_CLOSE, which asks again.
        EXPECT_EQ(core_->asked, handled ? std::vector<int>{0} : (std::vector<int>{0, 0}));
        EXPECT_EQ(core_->autosaves, handled ? 0 : 1);
        TearDown();
    }
}

TEST_F(MainWindowTest, AltAndF10AloneAreConsumed) {
    ASSERT_FALSE(create());
    // A zero result shows the keystroke was consumed, so Alt or F10 pressed alone neither reaches
    // the window-button handler nor quits.
    EXPECT_EQ(sendMessage(handle(), WM_SYSKEYDOWN, VK_MENU, KEYDATA_ALTDOWN), 0);
    EXPECT_EQ(sendMessage(handle(), WM_SYSKEYDOWN, VK_F10, 0), 0);
    EXPECT_FALSE(pump());
    EXPECT_TRUE(isWindow(handle()));
    EXPECT_TRUE(core_->asked.empty());
}

TEST_F(MainWindowTest, AltEnterAndMaximiseAskWindowButtonOne) {
    ASSERT_FALSE(create(640, 480, WS_OVERLAPPEDWINDOW));
    core_->handledButtons[1] = true;
    sendMessage(handle(), WM_SYSKEYDOWN, VK_RETURN, KEYDATA_ALTDOWN);
    headless::injectSysCommand(SC_MAXIMIZE);
    pump();
    // Alt+Enter and the maximise box both ask button 1; handled, neither changes the display mode
    // nor maximises the window.
    EXPECT_EQ(core_->asked, (std::vector<int>{1, 1}));
    EXPECT_EQ(core_->displayModeChanges, 0);
    EXPECT_FALSE(isZoomed(handle()));

    core_->handledButtons[1] = false;
    sendMessage(handle(), WM_SYSKEYDOWN, VK_RETURN, KEYDATA_ALTDOWN);
    // sendMessage is synchronous, so the display mode has already switched without a pump.
    EXPECT_EQ(core_->displayModeChanges, 1);
    // An unhandled maximise box maximises; the resulting WM_SIZE switches the display mode.
    headless::injectSysCommand(SC_MAXIMIZE);
    pump();
    EXPECT_EQ(core_->displayModeChanges, 2);
}

TEST_F(MainWindowTest, MinimiseAsksWindowButtonTwo) {
    ASSERT_FALSE(create());
    core_->handledButtons[2] = true;
    headless::injectSysCommand(SC_MINIMIZE);
    pump();
    EXPECT_FALSE(isIconic(handle()));
    core_->handledButtons[2] = false;
    headless::injectSysCommand(SC_MINIMIZE);
    pump();
    EXPECT_TRUE(isIconic(handle()));
    EXPECT_EQ(core_->asked, (std::vector<int>{2, 2}));
}

// A restore while full screen is the window manager taking the window out of full screen: the game
// leaves full screen as at Alt+Enter, without asking the window-button handler. A restore from
// minimised stays a restore.
TEST_F(MainWindowTest, RestoreWhileFullScreenLeavesFullScreen) {
    ASSERT_FALSE(create());
    window_->toggleFullscreen();
    ASSERT_TRUE(window_->isFullscreen());
    headless::injectSysCommand(SC_RESTORE);
    pump();
    // Leaving full screen by restore counts as one display-mode change, and no button is asked.
    EXPECT_EQ(core_->displayModeChanges, 1);
    EXPECT_TRUE(core_->asked.empty());

    headless::injectSysCommand(SC_MINIMIZE);
    pump();
    ASSERT_TRUE(isIconic(handle()));
    headless::injectSysCommand(SC_RESTORE);
    pump();
    EXPECT_FALSE(isIconic(handle()));
    // Restoring from minimised does not change the display mode.
    EXPECT_EQ(core_->displayModeChanges, 1);

    // Not full screen, a restore changes nothing.
    window_->toggleFullscreen();
    headless::injectSysCommand(SC_RESTORE);
    pump();
    EXPECT_EQ(core_->displayModeChanges, 1);
}

TEST_F(MainWindowTest, RestoredSizeTellsTheCore) {
    ASSERT_FALSE(create(640, 480, WS_OVERLAPPEDWINDOW));
    const int before = core_->resized;
    sendMessage(handle(), WM_SIZE, SIZE_RESTORED, makeLParam(700, 500));
    // Only SIZE_RESTORED reaches onScreenResized; a minimise leaves the count as it was.
    EXPECT_EQ(core_->resized, before + 1);
    sendMessage(handle(), WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(core_->resized, before + 1);
}

TEST_F(MainWindowTest, WheelTakesSingleNotchesOnly) {
    ASSERT_FALSE(create());
    headless::injectWheel(1);
    headless::injectWheel(-1);
    pump();
    sendMessage(handle(), WM_MOUSEWHEEL, makeWParam(0, 240), 0);
    sendMessage(handle(), WM_MOUSEWHEEL, makeWParam(0, -60), 0);
    // Only the two injected single notches reach setWheel; the sent 240 (two notches) and -60
    // (half a notch) produce no call.
    EXPECT_EQ(core_->wheel, (std::vector<bool>{true, false}));
    EXPECT_TRUE(isWindow(handle()));
}

TEST_F(MainWindowTest, MouseMoveShowsTheCursor) {
    ASSERT_FALSE(create());
    sendMessage(handle(), WM_MOUSEMOVE, 0, makeLParam(5, 5));
    sendMessage(handle(), WM_MOUSEMOVE, 0, makeLParam(50, 5));
    EXPECT_EQ(core_->cursorShows, 2);
    EXPECT_FALSE(pump());
}

TEST_F(MainWindowTest, ScreenSaverEndsOnInput) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
    };
    const Case cases[] = {
        {"key", WM_KEYDOWN, 'A'},
        {"left button", WM_LBUTTONDOWN, 0},
        {"right button", WM_RBUTTONDOWN, 0},
        {"middle button", WM_MBUTTONDOWN, 0},
        {"system key", WM_SYSKEYDOWN, 'X'},
        {"wheel", WM_MOUSEWHEEL, makeWParam(0, 120)},
    };
    for (const Case& c : cases) {
        SetUp();
        // Set after SetUp, which releases the variables, and before create, which reads them.
        CDynamicVariables::getInstance().set("ini.ScreenSaver", true);
        ASSERT_FALSE(create());
        EXPECT_TRUE(window_->isScreenSaver());
        sendMessage(handle(), c.message, c.wParam, 0);
        EXPECT_TRUE(pump()) << c.name;
        TearDown();
    }
}

TEST_F(MainWindowTest, ScreenSaverEndsWhenTheMouseMovesAway) {
    CDynamicVariables::getInstance().set("ini.ScreenSaver", true);
    ASSERT_FALSE(create());
    // The first move sets the reference point; a move to the same place is not a move away.
    sendMessage(handle(), WM_MOUSEMOVE, 0, makeLParam(100, 80));  // only recorded
    EXPECT_FALSE(pump());
    sendMessage(handle(), WM_MOUSEMOVE, 0, makeLParam(100, 80));  // same place
    EXPECT_FALSE(pump());
    sendMessage(handle(), WM_MOUSEMOVE, 0, makeLParam(101, 80));
    EXPECT_TRUE(pump());
    // Ending the screen saver on movement writes the automatic save once.
    EXPECT_EQ(core_->autosaves, 1);
}

TEST_F(MainWindowTest, MovesAreIgnoredOutsideScreenSaverMode) {
    ASSERT_FALSE(create());
    sendMessage(handle(), WM_KEYDOWN, 'A', 0);
    sendMessage(handle(), WM_LBUTTONDOWN, 0, 0);
    sendMessage(handle(), WM_MOUSEMOVE, 0, makeLParam(1, 1));
    sendMessage(handle(), WM_MOUSEMOVE, 0, makeLParam(9, 9));
    // Without screen-saver mode, keys, clicks and moves post no WM_QUIT.
    EXPECT_FALSE(pump());
}

TEST_F(MainWindowTest, RunUpdatesAndDrawsUntilTheScriptEnds) {
    core_->endAfterUpdates = 30;
    ASSERT_FALSE(create());
    // run returns 0 when the core reports STATUS_END.
    EXPECT_EQ(window_->run(), 0);
    ASSERT_EQ(core_->updateTimes.size(), 30u);
    EXPECT_EQ(core_->draws, 30);
    // Frames are paced on the clock, one period apart.
    for (size_t i = 2; i < core_->updateTimes.size(); ++i) {
        // At 60 fps the period is 17066 units; whole milliseconds give steps of 16 or 17. The
        // first interval is left out of the check.
        const uint32_t step = core_->updateTimes[i] - core_->updateTimes[i - 1];
        EXPECT_TRUE(step == 16 || step == 17) << step;
    }
    // The end status closes without an automatic save; the window goes with the object.
    EXPECT_EQ(core_->autosaves, 0);
    EXPECT_TRUE(isWindow(handle()));
    const HWND hwnd = handle();
    window_.reset();
    EXPECT_FALSE(isWindow(hwnd));
}

TEST_F(MainWindowTest, SkippingEngineRunsUnpaced) {
    core_->skipping = true;
    core_->endAfterUpdates = 10;
    ASSERT_FALSE(create());
    window_->run();
    ASSERT_EQ(core_->updateTimes.size(), 10u);
    // No sleeping: only the platform's idle turn moves the virtual clock.
    for (size_t i = 2; i < core_->updateTimes.size(); ++i) {
        // Each gap between updates is at most one headless idle turn, kFrameMs.
        EXPECT_LE(core_->updateTimes[i] - core_->updateTimes[i - 1], headless::kFrameMs);
    }
}

TEST_F(MainWindowTest, MinimalCoreFailsWithoutBootScript) {
    // With the factory cleared, the window builds its own core; it cannot boot without the named
    // boot script, but the window stays.
    setEngineCoreFactory({});
    CDynamicVariables::getInstance().set("ini.Boot", "no-such-boot-script");
    EXPECT_TRUE(create());
    EXPECT_NE(handle(), nullptr);
}

}  // namespace
}  // namespace velorin
