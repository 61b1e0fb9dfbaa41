#pragma once
// A fresh headless backend with one game window in the foreground, and frames on its virtual clock.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/system/clock.h"
#include "platform/window/joystick.h"
#include "platform/window/window.h"
#include "support/headless_env.h"

namespace velorin::testing {

inline platform::LRESULT inputTestProc(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                                       platform::LPARAM lParam) {
    return platform::defWindowProc(hwnd, message, wParam, lParam);
}

class HeadlessInputTest : public ::testing::Test {
protected:
    static constexpr int kClientWidth = 640;
    static constexpr int kClientHeight = 480;

    void SetUp() override {
        platform::shutdown();
        platform::headless::detachJoystick();
        ASSERT_TRUE(testing::startHeadless().ok());
        platform::WindowClass windowClass;
        windowClass.name = "InputTestWindow";
        windowClass.proc = inputTestProc;
        ASSERT_TRUE(platform::registerClass(windowClass).ok());
        window = makeWindow();
    }

    void TearDown() override {
        platform::headless::detachJoystick();
        platform::shutdown();
    }

    // A visible top-level window (it takes the foreground) with the test's client size.
    platform::HWND makeWindow() {
        platform::RECT frame{0, 0, kClientWidth, kClientHeight};
        platform::adjustWindowRect(frame, platform::WS_OVERLAPPEDWINDOW, false);
        platform::HWND hwnd = platform::createWindow(
            "InputTestWindow", "input", platform::WS_OVERLAPPEDWINDOW | platform::WS_VISIBLE, 100, 50,
            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        return hwnd;
    }

    // Moves the virtual clock on by `ms` and returns the time a frame samples then.
    uint32_t later(uint32_t ms = platform::headless::kFrameMs) {
        platform::headless::advanceTime(ms);
        return platform::timeGetTime();
    }

    // The state as the five queries tell it, as one word: "P" push, "D" down, "E" down edge, "U" up
    // edge, "-" for none.
    template <class Input>
    static std::string answers(Input& input, int key) {
        std::string word;
        if (input.isPush(key)) word += 'P';
        if (input.isDown(key)) word += 'D';
        if (input.isDownEdge(key)) word += 'E';
        if (input.isUpEdge(key)) word += 'U';
        return word.empty() ? "-" : word;
    }

    platform::HWND window = nullptr;
};

}  // namespace velorin::testing
