// The sdl backend's windows under a real window manager, driven as a player drives them: its
// buttons and commands, sent from an X connection of the test's own. The entries platform_sdl_openbox,
// platform_sdl_xfwm4 and platform_sdl_icewm run these on a virtual display under each of those
// window managers; elsewhere they skip themselves.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/gl/gl_context.h"
#include "platform/sdl/sdl_probe.h"
#include "platform/window/window.h"
#include "sdl_fixture.h"
#include "x11_connection.h"

using namespace velorin::platform;
namespace outside = velorin::platform::testing::outside;

namespace {

class SdlWindowManager : public velorin::platform::testing::SdlWindow {
protected:
    void SetUp() override {
        SdlWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (std::string(SDL_GetCurrentVideoDriver()) != "x11") GTEST_SKIP() << "not on an X display";
        // The entry names the window manager it started (empty: none); on another display, one that
        // announces itself within a few seconds counts.
        const char* started = std::getenv("UNDER_X_SERVER_WM");
        if (started && !*started) GTEST_SKIP() << "no window manager runs on this display";
        if (!outside::windowManagerRuns(started ? 20000 : 3000)) {
            if (started) FAIL() << started << " did not start";
            GTEST_SKIP() << "no window manager runs on this display (the platform_sdl_openbox, _xfwm4 "
                            "and _icewm entries start one)";
        }
    }
    void TearDown() override {
        if (gl_) destroyGlContext(gl_);
        gl_ = nullptr;
        SdlWindow::TearDown();
    }

    // A window of the renderer's kind, shown with its first frame.
    HWND openWindow(bool hardware) {
        HWND hwnd = makeWindow(320, 240);
        if (hardware) {
            gl_ = createGlContext(hwnd);
            if (!gl_ || makeGlContextCurrent(hwnd, gl_).failed()) return nullptr;
        }
        window_ = hwnd;
        return hwnd;
    }

    // One turn of a game's main loop: its messages, then a frame, then its title set again (a sync
    // of the window that changes nothing).
    void turn() {
        pumpFor(1);
        if (!isWindow(window_)) return;
        if (gl_) {
            swapGlBuffers(window_);
        } else {
            std::vector<uint32_t> frame(320 * 240, 0xFF336699);
            presentFrame(window_, frame.data(), 320, 240, 320 * 4);
        }
        (void)setWindowText(window_, "Velorin");
    }

    // Runs the loop until `done` or `ms` have passed; true when done. The bound is long, as a window
    // manager on a loaded machine may take seconds.
    bool until(const std::function<bool()>& done, int ms = 10000) {
        for (uint32_t start = SDL_GetTicks(); SDL_GetTicks() - start < static_cast<uint32_t>(ms);) {
            turn();
            if (done()) return true;
        }
        return done();
    }

    SDL_Window* native() const { return SDL_GetWindowFromID(detail::sdlWindowId(window_)); }

    HWND window_ = nullptr;
    GlContext* gl_ = nullptr;
};

// Minimised by the window manager again and again, on each renderer: the native window stays down
// (and is not drawn, as nothing of it is seen) while the game runs on, and a restore brings back a
// window that draws and takes clicks.
TEST_F(SdlWindowManager, MinimisesFromOutsideStayDownOnBothRenderers) {
    for (bool hardware : {false, true}) {
        SCOPED_TRACE(hardware ? "hardware renderer" : "software renderer");
        HWND hwnd = openWindow(hardware);
        if (!hwnd && hardware) GTEST_SKIP() << "no GL 3.3 core context on this display";
        ASSERT_NE(hwnd, nullptr);
        ASSERT_TRUE(until([&] { return outside::viewable(native()); }));
        for (int i = 1; i <= 8; ++i) {
            SCOPED_TRACE("minimise " + std::to_string(i));
            ASSERT_FALSE(outside::iconify(native()));
            ASSERT_TRUE(until([&] { return isIconic(hwnd); }));
            // The game goes on for a while, syncing its window every frame.
            until([] { return false; }, 250);
            EXPECT_FALSE(outside::viewable(native()));
            EXPECT_TRUE(isIconic(hwnd));
            EXPECT_FALSE(isWindowSeen(hwnd));

            ASSERT_FALSE(outside::activate(native()));
            ASSERT_TRUE(until([&] { return !isIconic(hwnd) && outside::viewable(native()); }));
            RECT client;
            ASSERT_TRUE(getClientRect(hwnd, client).ok());
            EXPECT_EQ(client.right, 320);
            EXPECT_EQ(client.bottom, 240);
            EXPECT_TRUE(isWindowSeen(hwnd));
        }
        // A click lands on the window shown again.
        recorder.messages.clear();
        SDL_Event click{};
        click.type = SDL_MOUSEBUTTONDOWN;
        click.button.windowID = detail::sdlWindowId(hwnd);
        click.button.button = SDL_BUTTON_LEFT;
        click.button.state = SDL_PRESSED;
        click.button.x = 100;
        click.button.y = 50;
        SDL_PushEvent(&click);
        until([&] { return recorder.last(WM_LBUTTONDOWN) != nullptr; }, 500);
        ASSERT_NE(recorder.last(WM_LBUTTONDOWN), nullptr);
        EXPECT_EQ(recorder.last(WM_LBUTTONDOWN)->lParam, makeLParam(100, 50));

        if (gl_) destroyGlContext(gl_);
        gl_ = nullptr;
        EXPECT_TRUE(destroyWindow(hwnd).ok());
    }
}

// The window manager takes the window out of full screen: the program hears it (SC_RESTORE), its
// syncs until it follows leave the window as it is, and its next full screen goes through at once.
TEST_F(SdlWindowManager, FullScreenLeftByTheWindowManagerIsHeardAndTheNextOneWorks) {
    HWND hwnd = openWindow(false);
    ASSERT_TRUE(until([&] { return outside::viewable(native()); }));
    RECT first;
    ASSERT_TRUE(getWindowRect(hwnd, first).ok());
    const LONG style = getWindowLong(hwnd, GWL_STYLE);
    // As the game goes full screen and back.
    auto fullscreen = [&](bool on) {
        const UINT flags = SWP_FRAMECHANGED | SWP_SHOWWINDOW;
        if (on) {
            setWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(WS_POPUP));
            ASSERT_TRUE(setWindowPos(hwnd, HWND_TOPMOST, 0, 0, getSystemMetrics(SM_CXSCREEN),
                                     getSystemMetrics(SM_CYSCREEN), flags)
                            .ok());
        } else {
            setWindowLong(hwnd, GWL_STYLE, style);
            ASSERT_TRUE(setWindowPos(hwnd, HWND_NOTOPMOST, first.left, first.top, first.right - first.left,
                                     first.bottom - first.top, flags)
                            .ok());
        }
    };
    fullscreen(true);
    ASSERT_TRUE(until([&] { return outside::managedFullscreen(native()); }));

    recorder.messages.clear();
    ASSERT_FALSE(outside::leaveFullscreen(native()));
    ASSERT_TRUE(until([&] {
        const auto* command = recorder.last(WM_SYSCOMMAND);
        return command && command->wParam == SC_RESTORE;
    }));
    until([] { return false; }, 250);
    EXPECT_FALSE(outside::managedFullscreen(native()));

    fullscreen(false);
    ASSERT_TRUE(until([&] {
        int width = 0;
        int height = 0;
        return detail::sdlClientSize(hwnd, width, height).ok() && width == 320 && height == 240;
    }));
    fullscreen(true);
    EXPECT_TRUE(until([&] { return outside::managedFullscreen(native()); }));
}

// Alt+Enter again and again on the hardware renderer, the window's procedure switching full screen
// as a game does, and now and then the window manager ending the full screen by itself (the game
// then leaves it as at Alt+Enter). The window manager replaces the window's frame on every return,
// and requests about the old one fail: the game runs on, and each return puts the window back at
// its first place.
TEST_F(SdlWindowManager, AltEnterRoundTripsKeepTheGameAndItsPlace) {
    bool fullscreen = false;
    LONG style = 0;
    RECT first{};
    auto toggle = [&](HWND hwnd, bool on) {
        fullscreen = on;
        const UINT flags = SWP_FRAMECHANGED | SWP_SHOWWINDOW;
        if (on) {
            setWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(WS_POPUP));
            (void)setWindowPos(hwnd, HWND_TOPMOST, 0, 0, getSystemMetrics(SM_CXSCREEN),
                               getSystemMetrics(SM_CYSCREEN), flags);
        } else {
            setWindowLong(hwnd, GWL_STYLE, style);
            (void)setWindowPos(hwnd, HWND_NOTOPMOST, first.left, first.top, first.right - first.left,
                               first.bottom - first.top, flags);
        }
    };
    recorder.handler = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT&) {
        if (message == WM_SYSKEYDOWN && wParam == VK_RETURN) {
            toggle(hwnd, !fullscreen);
            return true;
        }
        if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_RESTORE && fullscreen && !isIconic(hwnd)) {
            toggle(hwnd, false);
            return true;
        }
        return false;
    };
    HWND hwnd = openWindow(true);
    if (!hwnd) GTEST_SKIP() << "no GL 3.3 core context on this display";
    ASSERT_TRUE(until([&] { return outside::viewable(native()); }));
    ASSERT_FALSE(outside::activate(native()));
    until([] { return false; }, 200);
    ASSERT_TRUE(getWindowRect(hwnd, first).ok());
    style = getWindowLong(hwnd, GWL_STYLE);
    RECT place{};
    if (outside::managedFrame(native(), place.left, place.top, place.right, place.bottom))
        GTEST_SKIP() << "the window manager tells no frame extents";
    auto inPlace = [&] {
        RECT now{};
        return !outside::managedFrame(native(), now.left, now.top, now.right, now.bottom) &&
               now.left == place.left && now.top == place.top && now.right == place.right &&
               now.bottom == place.bottom && !outside::managedFullscreen(native());
    };
    for (int i = 1; i <= 30; ++i) {
        SCOPED_TRACE("round trip " + std::to_string(i));
        if (outside::pressAltEnter()) GTEST_SKIP() << "no XTest to press keys";
        ASSERT_TRUE(until([&] { return outside::managedFullscreen(native()); }));
        if (i % 5 == 0) {
            ASSERT_FALSE(outside::leaveFullscreen(native()));
        } else {
            ASSERT_FALSE(outside::pressAltEnter());
        }
        // The game has left full screen, and its window stays where it was first.
        until([&] { return !fullscreen && inPlace(); });
        until([] { return false; }, 100);
        ASSERT_TRUE(isWindow(hwnd));
        ASSERT_FALSE(fullscreen);
        if (!inPlace()) {
            RECT now{};
            (void)outside::managedFrame(native(), now.left, now.top, now.right, now.bottom);
            FAIL() << "the frame is at " << now.left << "," << now.top << " to " << now.right << ","
                   << now.bottom << " instead of " << place.left << "," << place.top << " to " << place.right
                   << "," << place.bottom;
        }
    }
}

// A drag of the frame's corner through the window manager, with the window keeping its client area
// at 4:3 as a game of fixed proportions does: the drag ends at a size of those proportions, within a
// pixel, and a drag back ends where the window began.
TEST_F(SdlWindowManager, AFrameDragEndsAtTheProportionsTheProgramKeeps) {
    recorder.handler = [](HWND hwnd, UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (message != WM_SIZING) return false;
        RECT insets{0, 0, 0, 0};
        adjustWindowRect(insets, static_cast<DWORD>(getWindowLong(hwnd, GWL_STYLE)), false);
        auto* r = reinterpret_cast<RECT*>(lParam);
        const int clientWidth = r->right - r->left - (insets.right - insets.left);
        r->bottom = r->top + clientWidth * 3 / 4 + (insets.bottom - insets.top);
        result = 1;
        return true;
    };
    HWND hwnd = openWindow(false);
    ASSERT_TRUE(until([&] { return outside::viewable(native()); }));
    auto nativeSize = [&](int& width, int& height) {
        return detail::sdlClientSize(hwnd, width, height).ok();
    };
    struct Drag {
        int dx, dy;
    };
    for (Drag d : {Drag{80, 10}, Drag{-80, -10}, Drag{40, 90}, Drag{-40, -90}}) {
        SCOPED_TRACE(::testing::Message() << "drag by " << d.dx << ", " << d.dy);
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        if (outside::managedFrame(native(), left, top, right, bottom))
            GTEST_SKIP() << "the window manager tells no frame extents";
        int width = 0;
        int height = 0;
        ASSERT_TRUE(nativeSize(width, height));
        // The frame's bottom-right corner.
        const int x = right - 2;
        const int y = bottom - 2;
        if (outside::drag(x, y, x + d.dx, y + d.dy, 8)) GTEST_SKIP() << "no XTest to move the pointer";
        // The drag settles; the program's size then reaches the native window.
        until([] { return false; }, 600);
        int newWidth = 0;
        int newHeight = 0;
        ASSERT_TRUE(nativeSize(newWidth, newHeight));
        EXPECT_NE(newWidth, width);
        EXPECT_LE(std::abs(newWidth * 3 - newHeight * 4), 4) << newWidth << "x" << newHeight;
        RECT client;
        ASSERT_TRUE(getClientRect(hwnd, client).ok());
        EXPECT_EQ(client.right, newWidth);
        EXPECT_EQ(client.bottom, newHeight);
        if (d.dx < 0) {
            EXPECT_EQ(newWidth, 320);
            EXPECT_EQ(newHeight, 240);
        }
    }
}

}  // namespace
