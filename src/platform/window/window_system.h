#pragma once
// Internal to the platform layer: the state the window system keeps between calls.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/window/window.h"

namespace velorin::platform::detail {

struct WindowSystem {
    std::map<std::string, WindowClass> classes;  // by lower-case name
    // By handle value; handles grow, so this is also creation order.
    std::map<uintptr_t, std::unique_ptr<Window>> windows;
    uintptr_t nextHandle = 0x10000;
    std::deque<MSG> queue;
    bool quitPending = false;
    int quitCode = 0;
    HWND foreground = nullptr;
};

WindowSystem& windowSystem();
// Makes the most recent visible, not minimised top-level window the foreground one when the
// foreground window is gone (destroyed, hidden, minimised). A window that merely lost the focus to
// another program leaves no foreground window.
void chooseForeground();
// Closes every top-level window as the default processing of WM_CLOSE does, without asking its
// procedure (each still gets its WM_DESTROY, where a program writes its data), and leaves the
// message loop.
void closeWithoutAsking();
// The foreground window, or nullptr.
HWND currentForeground();
bool matchesFilter(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax);
// The cursor position that messages carry (screen).
POINT trackedCursor();
// A message was retrieved: the key state that getKeyState reports follows it.
void noteRetrieved(const MSG& msg);

}  // namespace velorin::platform::detail
