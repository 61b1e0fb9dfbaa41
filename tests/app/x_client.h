#pragma once
// Another X client beside the program under test, as a player's desktop has them: it finds the
// game's window, reads what the X server and the window manager say of it, and presses keys and
// buttons through XTest. Xlib is loaded for the test alone (its headers clash with GoogleTest's),
// so everything here speaks of windows by their X ids.
#include <sys/types.h>

#include <cstdint>

namespace velorin::testing {

class XClient {
public:
    using XID = unsigned long;

    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const { return display_ != nullptr; }

    // The window of the process `pid` (its _NET_WM_PID), wherever a window manager put it; 0 when it
    // has none.
    XID windowOf(pid_t pid) const;
    // Whether a window manager has announced itself, waiting up to `ms` for one that is starting.
    bool windowManagerRuns(int ms) const;
    // The screen's size.
    void screenSize(int& width, int& height) const;

    // Mapped and viewable, as the X server has it.
    bool viewable(XID window) const;
    // Whether a window manager manages the window (it has a WM_STATE that is not Withdrawn).
    bool managed(XID window) const;
    // Whether the window manager has the window in full screen, or maximised both ways
    // (its _NET_WM_STATE).
    bool fullscreen(XID window) const;
    bool maximized(XID window) const;
    // The client area on the screen; false when the window cannot be read.
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Rect&) const = default;
    };
    bool clientRect(XID window, Rect& rect) const;
    // The colour shown at (x, y) of the window's client area, 0xRRGGBB; false when it cannot be read.
    bool pixel(XID window, int x, int y, uint32_t& rgb) const;

    // A task bar's click on the window: the window manager raises it and gives it the keys; without
    // a window manager the window takes the keys itself.
    void activate(XID window) const;
    // A request to the window manager about the window's _NET_WM_STATE, as pagers and the window
    // manager's own buttons send it: add (true) or remove both states named (the second may be null).
    void changeState(XID window, bool add, const char* state, const char* second) const;
    // Another program (a tiling rule, a script) asks for the window's client area at this size; a
    // window manager may refuse a window of fixed size.
    void resize(XID window, int width, int height) const;
    // The player presses Alt+Enter (XTest) into the window that has the keys.
    bool pressAltEnter() const;
    // The player clicks the first button at (x, y) of the screen (XTest).
    bool click(int x, int y) const;
    // Ends the connection of the client that made `resource`, as xkill does.
    void killClientOf(XID resource) const;

private:
    void* display_ = nullptr;
};

}  // namespace velorin::testing
