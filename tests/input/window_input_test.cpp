// The engine's input in a real window: SDL events on the sdl backend (the display, or SDL's
// offscreen driver without one), read by the frame update as a player's keys and clicks.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "display/layer.h"
#include "display/layer_test_support.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_probe.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"
#include "script/core/velorin_input.h"
#include "support/sdl_env.h"

namespace velorin::testing {
namespace {

using namespace platform;

LRESULT windowInputProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return defWindowProc(hwnd, message, wParam, lParam);
}

class WindowInput : public ::testing::Test {
protected:
    void SetUp() override {
        ::testing::internal::CaptureStderr();
        const bool failed = startSdl().failed();
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (failed) GTEST_SKIP() << "SDL video cannot start: " << err;
        WindowClass windowClass;
        windowClass.name = "WindowInputTest";
        windowClass.proc = windowInputProc;
        ASSERT_TRUE(registerClass(windowClass).ok());
        RECT frame{0, 0, 320, 240};
        adjustWindowRect(frame, WS_OVERLAPPEDWINDOW, false);
        window = createWindow("WindowInputTest", "input", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(setForegroundWindow(window).ok());
        id = platform::detail::sdlWindowId(window);
        ASSERT_NE(id, 0u);
        pump();
    }
    void TearDown() override { shutdown(); }

    // What the main loop does between two frames.
    static void pump() {
        MSG msg;
        while (peekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
            translateMessage(msg);
            dispatchMessage(msg);
        }
    }

    void pushKey(SDL_Keycode sym, SDL_Scancode scancode, bool down) const {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = id;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scancode;
        SDL_PushEvent(&e);
    }

    void pushButton(bool down, int x, int y) const {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = id;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }

    // The pointer comes over the window, as SDL tells it, and moves to x, y.
    void pushEnter() const {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id;
        e.window.event = SDL_WINDOWEVENT_ENTER;
        SDL_PushEvent(&e);
    }

    void pushMotion(int x, int y) const {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = id;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }

    HWND window = nullptr;
    Uint32 id = 0;
};

// A tap of Enter, and a click, whose press and release both arrive before one frame reads the
// input: that frame's click role decides (the click wait moves on), and the next frame's does not.
TEST_F(WindowInput, APressAndReleaseBeforeOneFrameAdvanceTheClickWait) {
    auto input = std::make_shared<CVelorin::CVelorinInput>(window);
    CVelorin::CVelorinKeyConfig keys(input);
    constexpr int kClickRole = 0;
    input->update(timeGetTime());
    ASSERT_FALSE(keys.isDecide(kClickRole));

    struct Case {
        const char* name;
        std::function<void()> push;
    };
    const Case cases[] = {
        {"Enter",
         [&] {
             pushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, true);
             pushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, false);
         }},
        {"left button",
         [&] {
             pushEnter();
             pushMotion(100, 80);
             pushButton(true, 100, 80);
             pushButton(false, 100, 80);
         }},
    };
    for (const Case& c : cases) {
        c.push();
        pump();
        input->update(timeGetTime());
        EXPECT_TRUE(keys.isDecide(kClickRole)) << c.name;
        input->update(timeGetTime());
        EXPECT_FALSE(keys.isDecide(kClickRole)) << c.name;
    }
}

// An image layer lights under the pointer in a window as it does headless: the pointer's place comes
// from the window's motion events, not from a desktop-wide position that synthetic input (or a
// remote desktop) may never move.
TEST_F(WindowInput, ALayerUnderThePointerIsHovered) {
    auto input = std::make_shared<CVelorin::CVelorinInput>(window);
    auto renderer = test::makeRenderer(320, 240);
    auto layer =
        test::makeLayer(renderer, test::makeFilled(40, 40, ISurface::PIXEL_BITS_32, 0xFF000000), 90, 60);
    int rollovers = 0;
    layer->setEventHandler(ILayer::EVENT_ROLLOVER, [&rollovers] { ++rollovers; });
    auto frame = [&] {
        pump();
        input->update(timeGetTime());
        layer->update(test::kIdentity, 255.0f);
    };
    frame();
    ASSERT_FALSE(layer->isHovered());

    pushEnter();
    pushMotion(100, 80);
    frame();
    EXPECT_TRUE(layer->isHovered());
    EXPECT_EQ(rollovers, 1);
    EXPECT_EQ(input->getRawMousePoint(), CPoint(100, 80));

    pushMotion(200, 200);
    frame();
    EXPECT_FALSE(layer->isHovered());
}

}  // namespace
}  // namespace velorin::testing
