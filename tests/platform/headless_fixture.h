#pragma once
// A fresh headless backend per test, and a window class whose procedure records every message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/headless.h"
#include "platform/window/window.h"

namespace velorin::platform::testing {

struct Recorded {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages seen by the recording procedure; a handler may answer a message itself (returning
// true and setting the result) instead of passing it to defWindowProc.
struct Recorder {
    std::vector<Recorded> messages;
    std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> handler;

    std::vector<UINT> messageIds() const {
        std::vector<UINT> ids;
        for (const Recorded& r : messages) ids.push_back(r.message);
        return ids;
    }
    const Recorded* last(UINT message) const {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            if (it->message == message) return &*it;
        }
        return nullptr;
    }
};

inline Recorder*& currentRecorder() {
    static Recorder* recorder = nullptr;
    return recorder;
}

inline LRESULT recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Recorder* r = currentRecorder();
    if (r) {
        r->messages.push_back({hwnd, message, wParam, lParam});
        LRESULT result = 0;
        if (r->handler && r->handler(hwnd, message, wParam, lParam, result)) return result;
    }
    return defWindowProc(hwnd, message, wParam, lParam);
}

// Registers a class whose windows record into `recorder`; true on failure.
inline bool registerRecordingClass(const std::string& name, Recorder& recorder) {
    currentRecorder() = &recorder;
    WindowClass cls;
    cls.name = name;
    cls.proc = recordingProc;
    return registerClass(cls).failed();
}

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name :
             {"VELORIN_INPUT", "VELORIN_SCREENSHOT", "VELORIN_DESKTOP", "VELORIN_REALTIME"}) {
            unsetenv(name);
        }
        restart();
    }

    // A fresh backend that reads the environment again, with the test class registered.
    void restart() {
        shutdown();
        ASSERT_TRUE(startup(Backend::Headless).ok());
        ASSERT_FALSE(registerRecordingClass("TestWindow", recorder));
    }
    void TearDown() override {
        shutdown();
        currentRecorder() = nullptr;
    }

    // A visible top-level window of the given client size, framed by `style`.
    HWND makeWindow(int clientWidth = 640, int clientHeight = 480, DWORD style = WS_OVERLAPPEDWINDOW) {
        RECT r{0, 0, clientWidth, clientHeight};
        adjustWindowRect(r, style, false);
        HWND hwnd = createWindow("TestWindow", "test", style | WS_VISIBLE, 100, 50, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        return hwnd;
    }

    // Dispatches everything queued (as the main loop does between frames) without ending a turn.
    void drain() {
        MSG msg;
        while (peekMessage(msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT) {
            getMessage(msg, nullptr, 0, 0);
            translateMessage(msg);
            dispatchMessage(msg);
        }
    }

    // The shell's main loop for at most `turns` idle turns; `onTurn` runs as the frame update.
    // Returns WM_QUIT's exit code, or -1 when the turns ran out.
    int runLoop(int turns, const std::function<void()>& onTurn = {}) {
        MSG msg;
        while (turns > 0) {
            if (peekMessage(msg, nullptr, 0, 0, PM_NOREMOVE)) {
                if (getMessage(msg, nullptr, 0, 0) == 0) return static_cast<int>(msg.wParam);
                translateMessage(msg);
                dispatchMessage(msg);
            } else {
                --turns;
                if (onTurn) onTurn();
            }
        }
        return -1;
    }

    Recorder recorder;
};

}  // namespace velorin::platform::testing
