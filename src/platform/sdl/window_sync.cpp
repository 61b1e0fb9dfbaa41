/*
 * Keeps one native window in line with its window record and turns what the window system reports
 * into the system commands the program expects. sync compares the record's show state with what
 * was last pushed (pushed_) and changes the native window only where the record moved on. The
 * native* handlers compare reports with what the program was last told (reported_), so each change
 * is reported once. Drag and return-from-full-screen tracking hold back frame pushes and treat
 * moves as the window manager's until the timestamps handed in show the frame has kept still long
 * enough.
 */
#include "platform/sdl/window_sync.h"

#include <algorithm>

namespace velorin::platform::detail {

ShowState showStateOf(const Window& record, int desktopWidth, int desktopHeight) {
    int width = 0;
    int height = 0;
    clientSize(record, width, height);
    const POINT origin = clientOrigin(record);
    // WS_CAPTION has two style bits, and both must be set to count as a caption; a resizing frame
    // alone also counts as framed.
    const bool framed = (record.style & WS_CAPTION) == WS_CAPTION || (record.style & WS_THICKFRAME);
    ShowState s;
    s.visible = (record.style & WS_VISIBLE) != 0;
    s.minimized = (record.style & WS_MINIMIZE) != 0;
    s.maximized = (record.style & WS_MAXIMIZE) != 0;
    // On a 1920x1080 desktop, a borderless record with its client area at 0,0 measuring 1920x1080
    // counts as full screen. With WS_THICKFRAME, or placed at 0,1, it does not.
    s.fullscreen = !framed && !s.minimized && origin.x == 0 && origin.y == 0 && width == desktopWidth &&
                   height == desktopHeight;
    return s;
}

void WindowSync::sync(const Window& record, NativeWindowCalls& native, bool mayMap, int desktopWidth,
                      int desktopHeight) {
    const ShowState wanted = showStateOf(record, desktopWidth, desktopHeight);
    const NativeState before = native.state();
    // Visibility is left out: it is pushed separately below.
    const bool changed = wanted.minimized != pushed_.minimized || wanted.maximized != pushed_.maximized ||
                         wanted.fullscreen != pushed_.fullscreen;
    // A record that follows what the native window did has nothing to push; the native window may
    // even have moved on since (restored again before the minimise was heard).
    if (!record.followsNative) {
        if (wanted.fullscreen) {
            // Skipped when already pushed, or when the window manager already has it in full
            // screen.
            if (!pushed_.fullscreen && !before.fullscreen) native.setFullscreen(true);
        } else {
            if (pushed_.fullscreen) native.setFullscreen(false);
            // The frame is set on every sync that is not full screen, changed or not.
            native.setFrame((record.style & WS_CAPTION) == WS_CAPTION, (record.style & WS_THICKFRAME) != 0);
            bool restored = false;
            if (changed) {
                if (wanted.minimized) {
                    if (!before.minimized) native.minimize();
                } else if (wanted.maximized) {
                    if (!before.maximized) native.maximize();
                } else if (before.minimized || before.maximized) {
                    native.restore();
                    restored = true;
                }
            }
            // The frame goes where the record has it, unless the player has the native window
            // elsewhere (minimised, maximised or full screen by the window manager, or a drag).
            const bool playerHolds = ((before.minimized || before.maximized) && !restored) ||
                                     (before.fullscreen && !pushed_.fullscreen);
            if (!wanted.minimized && !wanted.maximized && !dragging_ && !playerHolds) {
                int width = 0;
                int height = 0;
                clientSize(record, width, height);
                const POINT origin = clientOrigin(record);
                const NativeState now = native.state();
                // Only differences are pushed, and the size is clamped to at least 1x1.
                if (now.width != width || now.height != height)
                    native.setClientSize(std::max(1, width), std::max(1, height));
                if (now.origin.x != origin.x || now.origin.y != origin.y)
                    native.setClientOrigin(origin.x, origin.y);
            }
        }
        // The program already knows the state it set, so native reports that match it return no
        // command.
        reported_.minimized = wanted.minimized;
        reported_.maximized = wanted.maximized;
        reported_.fullscreen = wanted.fullscreen;
    }
    // Recorded even for a record that follows the native window, so a later change by the program
    // compares against it.
    pushed_.minimized = wanted.minimized;
    pushed_.maximized = wanted.maximized;
    pushed_.fullscreen = wanted.fullscreen;
    native.setTopmost((record.exStyle & WS_EX_TOPMOST) != 0);
    // A window is mapped with its first frame; until then its record may say visible.
    if (wanted.visible != pushed_.visible) {
        if (!wanted.visible) {
            native.hide();
            pushed_.visible = false;
        } else if (mayMap) {
            // A window that is shown or minimised counts as mapped. Otherwise a failed show()
            // leaves pushed_.visible false, and a later sync tries again.
            pushed_.visible = before.shown || before.minimized || native.show();
        }
    }
}

WPARAM WindowSync::nativeMinimized() {
    // A second minimise report before any restore returns 0.
    if (reported_.minimized) return 0;
    reported_.minimized = true;
    return SC_MINIMIZE;
}

WPARAM WindowSync::nativeRestored() {
    if (!reported_.minimized && !reported_.maximized) return 0;
    reported_.minimized = false;
    reported_.maximized = false;
    return SC_RESTORE;
}

bool WindowSync::nativeLeftFullscreen(const NativeState& state) {
    if (!reported_.fullscreen) {
        seenFullscreen_ = false;
        return false;
    }
    // The first report with full screen set arms the detection, so reports made before the window
    // manager applied full screen do not count as leaving it.
    if (state.fullscreen) {
        seenFullscreen_ = true;
        return false;
    }
    if (!seenFullscreen_) return false;
    seenFullscreen_ = false;
    reported_.fullscreen = false;
    return true;
}

WPARAM WindowSync::nativeMaximized(bool maximizedNow, bool& undo) {
    undo = maximizedNow;
    if (!maximizedNow) return 0;
    // Set after the echo test, so every report until nativeMaximizedNow(false) counts as an echo.
    const bool echo = pushed_.fullscreen || undoingMaximize_;
    undoingMaximize_ = true;
    return echo ? 0 : SC_MAXIMIZE;
}

WPARAM WindowSync::nativeSized(const Window& record, int width, int height, uint32_t now) {
    int fromWidth = dragWidth_;
    int fromHeight = dragHeight_;
    // At the start of a drag the size is compared with the record's; later steps compare with the
    // last step. With a record of 800x600, a step to 820x600 gives WMSZ_RIGHT. A following step to
    // 820x640 gives WMSZ_BOTTOM. A step where both or neither change gives WMSZ_BOTTOMRIGHT.
    if (!dragging_) clientSize(record, fromWidth, fromHeight);
    dragging_ = true;
    lastStepMs_ = now;
    dragWidth_ = width;
    dragHeight_ = height;
    const bool wider = width != fromWidth;
    const bool higher = height != fromHeight;
    if (wider && !higher) return WMSZ_RIGHT;
    if (higher && !wider) return WMSZ_BOTTOM;
    return WMSZ_BOTTOMRIGHT;
}

bool WindowSync::dragSettled(uint32_t now, bool buttonHeld) {
    // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps.
    if (!dragging_ || buttonHeld || now - lastStepMs_ < kDragSettleMs) return false;
    dragging_ = false;
    return true;
}

void WindowSync::returningFromFullscreen(uint32_t now) {
    returning_ = true;
    lastReturnStepMs_ = now;
}

bool WindowSync::nativeMoved(uint32_t now) {
    if (!returning_) return true;
    // Each move during the return restarts the settle wait.
    lastReturnStepMs_ = now;
    return false;
}

bool WindowSync::returnSettled(uint32_t now) {
    // The return settles only once 200 ms pass with no move.
    if (!returning_ || now - lastReturnStepMs_ < kReturnSettleMs) return false;
    returning_ = false;
    return true;
}

}  // namespace velorin::platform::detail
