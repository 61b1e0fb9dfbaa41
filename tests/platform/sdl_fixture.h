#pragma once
// The sdl backend for one test, on the display when there is one, else on SDL's offscreen driver
// (the test skips itself when neither starts), with a window class whose procedure records every
// message.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "headless_fixture.h"
#include "platform/window/window.h"
#include "support/sdl_env.h"

namespace velorin::platform::testing {

class SdlWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ::testing::internal::CaptureStderr();
        bool failed = velorin::testing::startSdl().failed();
        std::string err = ::testing::internal::GetCapturedStderr();
        if (failed) GTEST_SKIP() << "the display cannot be opened: " << err;
        ASSERT_FALSE(registerRecordingClass("SdlTestWindow", recorder));
    }
    void TearDown() override {
        shutdown();
        currentRecorder() = nullptr;
    }

    HWND makeWindow(int width, int height) {
        RECT r{0, 0, width, height};
        adjustWindowRect(r, WS_OVERLAPPEDWINDOW, false);
        HWND hwnd = createWindow("SdlTestWindow", "Velorin \x83\x65\x83\x58\x83\x67", WS_OVERLAPPEDWINDOW, 20,
                                 20, r.right - r.left, r.bottom - r.top, nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        showWindow(hwnd, SW_SHOW);
        return hwnd;
    }

    void pumpFor(int rounds) {
        MSG msg;
        for (int i = 0; i < rounds; ++i) {
            while (peekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
                translateMessage(msg);
                dispatchMessage(msg);
            }
            SDL_Delay(5);
        }
    }

    Recorder recorder;
};

}  // namespace velorin::platform::testing
