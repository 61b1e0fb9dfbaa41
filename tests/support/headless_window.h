#pragma once
// Test windows on the headless backend: a fresh backend with a window class that only does
// default processing, and visible windows of a given client size.
#include "platform/platform.h"
#include "platform/window/window.h"
#include "support/headless_env.h"

namespace velorin::test {

inline platform::LRESULT defaultWindowProc(platform::HWND hwnd, platform::UINT message,
                                           platform::WPARAM wParam, platform::LPARAM lParam) {
    return platform::defWindowProc(hwnd, message, wParam, lParam);
}

// Restarts the headless backend and registers `className`.
inline Outcome startHeadlessWithClass(const char* className) {
    if (testing::startHeadless().failed()) return Outcome::failure();
    platform::WindowClass cls;
    cls.name = className;
    cls.proc = defaultWindowProc;
    return platform::registerClass(cls);
}

// A visible overlapped window of `className` whose client area is clientWidth x clientHeight;
// null when it cannot be made.
inline platform::HWND makeClientWindow(const char* className, int clientWidth, int clientHeight, int x = 10,
                                       int y = 10) {
    platform::RECT r{0, 0, clientWidth, clientHeight};
    platform::adjustWindowRect(r, platform::WS_OVERLAPPEDWINDOW, false);
    return platform::createWindow(className, "test", platform::WS_OVERLAPPEDWINDOW | platform::WS_VISIBLE, x,
                                  y, r.right - r.left, r.bottom - r.top, nullptr, nullptr);
}

}  // namespace velorin::test
