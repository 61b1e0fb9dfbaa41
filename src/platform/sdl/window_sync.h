#pragma once
// Internal to the sdl backend: how it keeps a native window as its window record says.
//
// A window manager changes the native window first and tells the program afterwards: the player's
// minimise, restore or leaving full screen has happened before the record hears of it through the
// window's system commands. So the show state is pushed only where the program itself changed the
// record since the last sync; a native window that merely differs from a record that has not caught
// up yet is left as the player left it. A size the player is dragging is pushed back (as the program
// corrected it) only once the drag has settled, so the window manager and the program never take
// turns at the frame.
#include <cstdint>

#include "platform/backend.h"

namespace velorin::platform::detail {

// A native window's state as its window system last reported it.
struct NativeState {
    bool shown = false;  // mapped (a minimised window is not)
    bool minimized = false;
    bool maximized = false;
    bool fullscreen = false;
    POINT origin;   // the client area's top-left corner on the desktop
    int width = 0;  // the client area
    int height = 0;
};

// The calls a sync makes on one native window. A backend implements them over its window system;
// tests implement them over a window manager of their own.
class NativeWindowCalls {
public:
    virtual ~NativeWindowCalls() = default;
    virtual NativeState state() = 0;
    virtual void setFullscreen(bool on) = 0;
    virtual void setFrame(bool bordered, bool resizable) = 0;
    virtual void minimize() = 0;
    virtual void maximize() = 0;
    virtual void restore() = 0;
    // Maps the window; false when it is not mapped yet (the window manager has not let it be, within
    // a bounded wait): a later sync asks again.
    virtual bool show() = 0;
    virtual void hide() = 0;
    virtual void setClientSize(int width, int height) = 0;
    virtual void setClientOrigin(int x, int y) = 0;
    virtual void setTopmost(bool on) = 0;
};

// The show state of a record, or of what was pushed or reported.
struct ShowState {
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool fullscreen = false;
    bool operator==(const ShowState&) const = default;
};

// A frameless top-level record that covers the desktop is how the window system asks for full screen.
ShowState showStateOf(const Window& record, int desktopWidth, int desktopHeight);

// One native window's sync: what the program last pushed to it, what it was last told of it, and a
// drag of its frame that is going on.
class WindowSync {
public:
    // Makes the native window follow what the program changed in the record since the last call. A
    // window that may not be mapped yet (it has shown no frame) is shown at a later call.
    void sync(const Window& record, NativeWindowCalls& native, bool mayMap, int desktopWidth,
              int desktopHeight);

    // What the window system reports the player did; each returns the system command to ask the
    // program (SC_MINIMIZE, SC_RESTORE), or 0 when the program has been told already.
    WPARAM nativeMinimized();
    WPARAM nativeRestored();
    // True once when the window manager took the window out of full screen while the program has it
    // there (the native window was seen in full screen since the program asked for it).
    bool nativeLeftFullscreen(const NativeState& state);
    bool fullscreenReported() const { return reported_.fullscreen; }
    // Whether the record's window is shown, or to be shown once it may be mapped, but the native
    // window is not mapped yet.
    bool showPending(const Window& record) const {
        return (record.style & WS_VISIBLE) && !(record.style & WS_MINIMIZE) && !pushed_.visible;
    }

    // The player resized the native frame to a client area of width x height at `now` (ms). Returns
    // the edge being dragged (WMSZ_*) from the change since the last step, for WM_SIZING.
    WPARAM nativeSized(const Window& record, int width, int height, uint32_t now);
    // True once when a drag has settled: no size step for a while and no button held. The program's
    // corrected size is then pushed by the next sync.
    bool dragSettled(uint32_t now, bool buttonHeld);
    bool dragging() const { return dragging_; }

    // How long a frame keeps still before its drag counts as ended, when no button tells.
    static constexpr uint32_t kDragSettleMs = 150;

    // Whether the program had the native window in full screen at the last sync.
    bool fullscreenPushed() const { return pushed_.fullscreen; }
    // The native window left full screen at `now` (ms). For a while the window manager puts its frame
    // back, in steps that may start from a place it kept from before (and it tells where the frame's
    // edges are only afterwards), so its moves are not the player's.
    void returningFromFullscreen(uint32_t now);
    // The window system reports that the native window moved at `now`; false when the move is the
    // window manager's putting back of the frame, which the record does not follow.
    bool nativeMoved(uint32_t now);
    // True once when a return from full screen has settled: no move for a while. The next sync then
    // puts the window where the record has it.
    bool returnSettled(uint32_t now);
    static constexpr uint32_t kReturnSettleMs = 200;

    // The window system reports that the window manager maximised the native window, which it has
    // maximised now or not. The maximise is undone (`undo`) whenever the window manager has it: the
    // program is asked first. Returns SC_MAXIMIZE to ask the program, or 0 when the maximise is no
    // request of the player's: one in full screen (a window manager may keep one there and report
    // it as the window leaves), or one reported again before the window was seen not maximised
    // since the last undo (a report the state no longer bears out is such an echo). Asked twice, the
    // program would undo its answer to the first.
    WPARAM nativeMaximized(bool maximizedNow, bool& undo);
    // The native window leaves full screen, maximised or not by the window manager.
    void leavingFullscreen(bool maximized) { undoingMaximize_ = undoingMaximize_ || maximized; }
    // What the window manager has of the native window's maximise now: once it is seen not
    // maximised, the next maximise is the player's.
    void nativeMaximizedNow(bool maximized) { undoingMaximize_ = undoingMaximize_ && maximized; }
    bool maximizeBeingUndone() const { return undoingMaximize_; }

private:
    ShowState pushed_;
    ShowState reported_;
    bool seenFullscreen_ = false;
    bool dragging_ = false;
    bool returning_ = false;
    bool undoingMaximize_ = false;
    uint32_t lastReturnStepMs_ = 0;
    uint32_t lastStepMs_ = 0;
    int dragWidth_ = 0;
    int dragHeight_ = 0;
};

}  // namespace velorin::platform::detail
