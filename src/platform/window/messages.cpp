// The message queue, dispatch and the default window procedure.
#include "platform/backend.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"

namespace velorin::platform {
namespace detail {
namespace {

// Takes the first live message that matches, or WM_QUIT once nothing else is queued. Messages of
// windows destroyed since they were posted are dropped on the way.
bool takeMessage(MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove) {
    WindowSystem& ws = windowSystem();
    for (auto it = ws.queue.begin(); it != ws.queue.end();) {
        if (it->hwnd && !findWindow(it->hwnd)) {
            it = ws.queue.erase(it);
            continue;
        }
        if (matchesFilter(*it, hwnd, filterMin, filterMax)) {
            msg = *it;
            if (remove) {
                ws.queue.erase(it);
                noteRetrieved(msg);
            }
            return true;
        }
        ++it;
    }
    if (ws.quitPending && ws.queue.empty()) {
        msg = MSG{};
        msg.message = WM_QUIT;
        msg.wParam = static_cast<WPARAM>(ws.quitCode);
        msg.time = timeGetTime();
        msg.pt = trackedCursor();
        if (remove) ws.quitPending = false;
        return true;
    }
    return false;
}

// A system command's show change; one that reports what the native window did already only brings
// the record there.
void showFollowing(HWND hwnd, int command, LPARAM lParam) {
    Window* w = findWindow(hwnd);
    if (!w) return;
    w->followsNative = lParam == kNativeCommand;
    showWindow(hwnd, command);
}

}  // namespace
}  // namespace detail

using namespace detail;

Outcome postMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    backend();
    if (hwnd && !findWindow(hwnd)) return Outcome::failure();
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = timeGetTime();
    msg.pt = trackedCursor();
    windowSystem().queue.push_back(msg);
    return Outcome::success();
}

LRESULT sendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = findWindow(hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(hwnd, message, wParam, lParam);
}

void postQuitMessage(int exitCode) {
    WindowSystem& ws = windowSystem();
    ws.quitPending = true;
    ws.quitCode = exitCode;
}

bool peekMessage(MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT flags) {
    BackendImpl& b = backend();
    bool remove = (flags & PM_REMOVE) != 0;
    pollStopSignals();
    b.pump();
    if (takeMessage(msg, hwnd, filterMin, filterMax, remove)) return true;
    // An unfiltered peek that finds nothing ends one turn of the main loop. Input that becomes due
    // with the turn waits for the next peek, so the frame that follows still sees the state that
    // the messages so far left (a key pressed and released in consecutive turns is seen down once).
    if (!hwnd && filterMin == 0 && filterMax == 0) b.idleTurn();
    return false;
}

int getMessage(MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    BackendImpl& b = backend();
    if (hwnd && !findWindow(hwnd)) return -1;
    for (;;) {
        pollStopSignals();
        b.pump();
        if (takeMessage(msg, hwnd, filterMin, filterMax, true)) return msg.message == WM_QUIT ? 0 : 1;
        if (!b.wait()) {
            diagnostic("waiting for a message that no input can bring; ending the wait as WM_QUIT");
            msg = MSG{};
            msg.message = WM_QUIT;
            msg.time = timeGetTime();
            return 0;
        }
    }
}

LRESULT dispatchMessage(const MSG& msg) {
    return msg.hwnd ? sendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam) : 0;
}

LRESULT defWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (!findWindow(hwnd)) return 0;
    switch (message) {
        case WM_CLOSE:
            // Fails only for a window already being destroyed, which is what WM_CLOSE asks for.
            (void)destroyWindow(hwnd);
            return 0;
        case WM_SYSKEYDOWN:
            if (wParam == static_cast<WPARAM>(VK_F4)) sendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    sendMessage(hwnd, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    showFollowing(hwnd, SW_MINIMIZE, lParam);
                    break;
                case SC_MAXIMIZE:
                    showFollowing(hwnd, SW_MAXIMIZE, lParam);
                    break;
                case SC_RESTORE:
                    showFollowing(hwnd, SW_RESTORE, lParam);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_SIZING:
            return 1;
        default:
            return 0;
    }
}

}  // namespace velorin::platform
