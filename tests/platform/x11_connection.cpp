/*
 * Lets tests inspect and act on an SDL window under X11, both through SDL's own display connection
 * and as a separate program would. The first two functions read SDL's connection number and the
 * window's legacy title. The outside functions each open a private Connection and resolve every
 * Xlib and XTest function by name with dlopen and dlsym, so the tests link no X library. Through
 * that connection they send window-manager requests, inject input or read properties and frame
 * geometry. Action functions return true when they could not act and false once the request went
 * out, query functions return their answer, and without the X11 video driver each reduces to its
 * failure value.
 */
#include "x11_connection.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#endif

#include <chrono>
#include <thread>
#include <vector>

namespace velorin::platform::testing {

// Returns the file descriptor of SDL's X11 display connection. It returns -1 when the window is
// not on X11 or SDL lacks the X11 driver.
int x11ConnectionOf(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // SDL_GetWindowWMInfo requires info.version to be filled in first, which SDL_VERSION does.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
    return -1;
#endif
}

// Reads the window's WM_NAME, converts it to UTF-8 and joins the pieces of the text list. The
// result is nullopt when a function is missing, the property cannot be read or the conversion
// fails, so an empty string means a name that is present but empty.
std::optional<std::string> legacyWindowNameOf(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    // Xlib as SDL loaded it: the tests link no Xlib of their own.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return std::nullopt;
    auto getName =
        reinterpret_cast<Status (*)(::Display*, ::Window, XTextProperty*)>(dlsym(xlib, "XGetWMName"));
    auto toList = reinterpret_cast<int (*)(::Display*, const XTextProperty*, char***, int*)>(
        dlsym(xlib, "Xutf8TextPropertyToTextList"));
    auto freeList = reinterpret_cast<void (*)(char**)>(dlsym(xlib, "XFreeStringList"));
    auto release = reinterpret_cast<int (*)(void*)>(dlsym(xlib, "XFree"));
    // dlclose only drops the reference this NOLOAD open added, and the library stays loaded for
    // SDL, so the resolved pointers remain usable.
    dlclose(xlib);
    if (!getName || !toList || !freeList || !release) return std::nullopt;
    XTextProperty property{};
    if (!getName(info.info.x11.display, info.info.x11.window, &property)) return std::nullopt;
    std::optional<std::string> name;
    char** list = nullptr;
    int count = 0;
    // name stays nullopt unless the conversion reports Success.
    if (toList(info.info.x11.display, &property, &list, &count) == Success) {
        name = std::string();
        for (int i = 0; i < count; ++i) *name += list[i];
        freeList(list);
    }
    // property.value is freed whether or not the conversion succeeded.
    release(property.value);
    return name;
#else
    (void)window;
    return std::nullopt;
#endif
}

}  // namespace velorin::platform::testing

namespace velorin::platform::testing::outside {

#ifdef SDL_VIDEO_DRIVER_X11
namespace {

// An Xlib function of the library SDL loaded (or of libX11 loaded here for the test), by name.
template <typename F>
F xlib(const char* name) {
    // The library is opened on the first call and kept for the life of the process. A null handle
    // makes every lookup return null, which callers check before using the function.
    static void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

::Window xWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // 0 is returned for a null window or a non-X11 one, and callers treat 0 as no window.
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

// A connection of the test's own, as another program has; closed with the scope.
class Connection {
public:
    Connection() {
        // open(nullptr) uses the DISPLAY environment variable. display_ stays null if XOpenDisplay
        // is missing or fails.
        if (auto open = xlib<::Display* (*)(const char*)>("XOpenDisplay")) display_ = open(nullptr);
    }
    ~Connection() {
        if (!display_) return;
        // XSync waits until the server has processed every request sent, so their effects are in
        // place before the connection closes.
        if (auto sync = xlib<int (*)(::Display*, Bool)>("XSync")) sync(display_, False);
        if (auto close = xlib<int (*)(::Display*)>("XCloseDisplay")) close(display_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ::Display* display() const { return display_; }
    ::Window root() const { return DefaultRootWindow(display_); }
    Atom atom(const char* name) const {
        auto intern = xlib<Atom (*)(::Display*, const char*, Bool)>("XInternAtom");
        // With only_if_exists False, the atom is created when absent. It is 0 when XInternAtom
        // cannot be found.
        return intern ? intern(display_, name, False) : 0;
    }
    // A request to the window manager about `window`, as pagers and task bars send them.
    bool send(::Window window, const char* type, long a, long b, long c) const {
        // Returns true on failure: when XSendEvent cannot be found or returns 0. EWMH requires
        // client messages to the window manager to go to the root with these two masks.
        auto sendEvent = xlib<Status (*)(::Display*, ::Window, Bool, long, XEvent*)>("XSendEvent");
        if (!sendEvent) return true;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom(type);
        event.xclient.format = 32;
        event.xclient.data.l[0] = a;
        event.xclient.data.l[1] = b;
        event.xclient.data.l[2] = c;
        return sendEvent(display_, root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
                         &event) == 0;
    }
    // The atoms of a property of type ATOM or WINDOW.
    std::vector<unsigned long> property(::Window window, const char* name, Atom type) const {
        using GetProperty = int (*)(::Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                    unsigned long*, unsigned long*, unsigned char**);
        // Reads at most 64 items. Format-32 data arrives from Xlib as an array of unsigned long,
        // and values stay empty when the property is missing, of another type or of another
        // format.
        auto get = xlib<GetProperty>("XGetWindowProperty");
        auto release = xlib<int (*)(void*)>("XFree");
        std::vector<unsigned long> values;
        if (!get || !release) return values;
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (get(display_, window, atom(name), 0, 64, False, type, &actual, &format, &count, &after, &data) ==
                Success &&
            data && format == 32) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values.assign(items, items + count);
        }
        if (data) release(data);
        return values;
    }

private:
    ::Display* display_ = nullptr;
};

}  // namespace

// Polls every 50 ms for _NET_SUPPORTING_WM_CHECK on the root, which an EWMH window manager sets.
// For ms = 120 it checks at 0, 50, 100 and 150 and then gives up.
bool windowManagerRuns(int ms) {
    Connection x;
    if (!x.display()) return false;
    for (int waited = 0;; waited += 50) {
        if (!x.property(x.root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty()) return true;
        if (waited >= ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool iconify(SDL_Window* window) {
    Connection x;
    ::Window id = xWindowOf(window);
    if (!x.display() || !id) return true;
    // A WM_CHANGE_STATE message with IconicState is the ICCCM request to iconify.
    return x.send(id, "WM_CHANGE_STATE", IconicState, 0, 0);
}

bool activate(SDL_Window* window) {
    Connection x;
    ::Window id = xWindowOf(window);
    if (!x.display() || !id) return true;
    // Source indication 2 marks the request as coming from a pager, and CurrentTime stands in for
    // the timestamp.
    return x.send(id, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0);
}

bool leaveFullscreen(SDL_Window* window) {
    Connection x;
    ::Window id = xWindowOf(window);
    if (!x.display() || !id) return true;
    // _NET_WM_STATE action 0 removes the named state, here fullscreen.
    return x.send(id, "_NET_WM_STATE", 0, static_cast<long>(x.atom("_NET_WM_STATE_FULLSCREEN")), 0);
}

bool destroy(SDL_Window* window) {
    Connection x;
    ::Window id = xWindowOf(window);
    auto destroyWindow = xlib<int (*)(::Display*, ::Window)>("XDestroyWindow");
    // The destroy goes through this separate connection. The destructor's XSync makes sure the
    // server has handled it before returning false.
    if (!x.display() || !id || !destroyWindow) return true;
    destroyWindow(x.display(), id);
    return false;
}

// Makes a window id that surely no longer exists, then has SDL's own connection ask
// XTranslateCoordinates about it. The error for that id arrives on SDL's connection, and the sync
// makes it be handled before returning.
bool requestAboutAGoneWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    auto create = xlib<::Window (*)(::Display*, ::Window, int, int, unsigned, unsigned, unsigned,
                                    unsigned long, unsigned long)>("XCreateSimpleWindow");
    auto destroyWindow = xlib<int (*)(::Display*, ::Window)>("XDestroyWindow");
    auto sync = xlib<int (*)(::Display*, Bool)>("XSync");
    auto translate = xlib<Bool (*)(::Display*, ::Window, ::Window, int, int, int*, int*, ::Window*)>(
        "XTranslateCoordinates");
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !create ||
        !destroyWindow || !sync || !translate)
        return true;
    ::Window gone = 0;
    {
        // The scope closes this connection, and its destructor syncs, so the window is gone on the
        // server before SDL's connection asks about it.
        Connection other;
        if (!other.display()) return true;
        gone = create(other.display(), other.root(), 0, 0, 8, 8, 0, 0, 0);
        destroyWindow(other.display(), gone);
    }
    // As SDL asks where a window manager's frame is, after the window manager replaced it.
    ::Display* display = info.info.x11.display;
    int x = 0;
    int y = 0;
    ::Window child = 0;
    translate(display, gone, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    sync(display, False);
    return false;
}

bool killClient(SDL_Window* window) {
    Connection x;
    ::Window id = xWindowOf(window);
    auto kill = xlib<int (*)(::Display*, XID)>("XKillClient");
    if (!x.display() || !id || !kill) return true;
    // XKillClient closes the connection of the client that created the resource, here SDL's
    // connection.
    kill(x.display(), id);
    return false;
}

bool pressAltEnter() {
    // libXtst is opened once on the first call and kept for the process.
    static void* xtest = dlopen("libXtst.so.6", RTLD_NOW);
    if (!xtest) return true;
    auto key = reinterpret_cast<int (*)(::Display*, unsigned, Bool, unsigned long)>(
        dlsym(xtest, "XTestFakeKeyEvent"));
    auto keycode = xlib<KeyCode (*)(::Display*, KeySym)>("XKeysymToKeycode");
    auto flush = xlib<int (*)(::Display*)>("XFlush");
    Connection c;
    if (!c.display() || !key || !keycode || !flush) return true;
    const KeyCode alt = keycode(c.display(), XK_Alt_L);
    const KeyCode enter = keycode(c.display(), XK_Return);
    // A keycode of 0 means the keysym has no key in the current keyboard map.
    if (!alt || !enter) return true;
    // Alt goes down before Return and comes up after it, so Return is seen with Alt held. Delay 0
    // sends each event without waiting.
    key(c.display(), alt, True, 0);
    key(c.display(), enter, True, 0);
    key(c.display(), enter, False, 0);
    key(c.display(), alt, False, 0);
    // The flush sends the queued fake events before the connection closes.
    flush(c.display());
    return false;
}

bool viewable(SDL_Window* window) {
    Connection x;
    ::Window id = xWindowOf(window);
    auto attributes = xlib<Status (*)(::Display*, ::Window, XWindowAttributes*)>("XGetWindowAttributes");
    XWindowAttributes a{};
    // IsViewable means the window is mapped and all its ancestors are mapped too.
    return x.display() && id && attributes && attributes(x.display(), id, &a) && a.map_state == IsViewable;
}

bool managedFullscreen(SDL_Window* window) {
    Connection x;
    ::Window id = xWindowOf(window);
    if (!x.display() || !id) return false;
    const Atom fullscreen = x.atom("_NET_WM_STATE_FULLSCREEN");
    for (unsigned long a : x.property(id, "_NET_WM_STATE", XA_ATOM)) {
        if (a == fullscreen) return true;
    }
    return false;
}

// Computes the outer frame on the root from the window's root position and size plus the window
// manager's _NET_FRAME_EXTENTS. A window at (100, 50) sized 640 x 480 with extents 2, 2, 30, 2
// gives left 98, top 20, right 742 and bottom 532. On failure it returns true and leaves the
// outputs untouched.
bool managedFrame(SDL_Window* window, int& left, int& top, int& right, int& bottom) {
    Connection x;
    ::Window id = xWindowOf(window);
    auto translate = xlib<Bool (*)(::Display*, ::Window, ::Window, int, int, int*, int*, ::Window*)>(
        "XTranslateCoordinates");
    auto attributes = xlib<Status (*)(::Display*, ::Window, XWindowAttributes*)>("XGetWindowAttributes");
    if (!x.display() || !id || !translate || !attributes) return true;
    XWindowAttributes a{};
    ::Window child = 0;
    int x0 = 0;
    int y0 = 0;
    if (!attributes(x.display(), id, &a) || !translate(x.display(), id, x.root(), 0, 0, &x0, &y0, &child))
        return true;
    // _NET_FRAME_EXTENTS: left, right, top, bottom.
    std::vector<unsigned long> extents = x.property(id, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() != 4) return true;
    left = x0 - static_cast<int>(extents[0]);
    right = x0 + a.width + static_cast<int>(extents[1]);
    top = y0 - static_cast<int>(extents[2]);
    bottom = y0 + a.height + static_cast<int>(extents[3]);
    return false;
}

// Moves the pointer to (x, y), holds button 1 and moves in steps equal slices to (toX, toY),
// pausing 20 ms after each event. From (0, 0) to (100, 50) in 4 steps it visits (25, 12), (50,
// 25), (75, 37) and (100, 50).
bool drag(int x, int y, int toX, int toY, int steps) {
    static void* xtest = dlopen("libXtst.so.6", RTLD_NOW);
    if (!xtest) return true;
    auto motion = reinterpret_cast<int (*)(::Display*, int, int, int, unsigned long)>(
        dlsym(xtest, "XTestFakeMotionEvent"));
    auto button = reinterpret_cast<int (*)(::Display*, unsigned, Bool, unsigned long)>(
        dlsym(xtest, "XTestFakeButtonEvent"));
    auto flush = xlib<int (*)(::Display*)>("XFlush");
    Connection c;
    if (!c.display() || !motion || !button || !flush) return true;
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    // Screen -1 tells XTest to use the screen the pointer is currently on.
    motion(c.display(), -1, x, y, 0);
    flush(c.display());
    pause();
    button(c.display(), 1, True, 0);
    flush(c.display());
    pause();
    for (int i = 1; i <= steps; ++i) {
        motion(c.display(), -1, x + (toX - x) * i / steps, y + (toY - y) * i / steps, 0);
        flush(c.display());
        pause();
    }
    button(c.display(), 1, False, 0);
    flush(c.display());
    return false;
}

#else

// Without the X11 driver, every action reports that it could not act and every query answers
// false.
bool windowManagerRuns(int) { return false; }
bool iconify(SDL_Window*) { return true; }
bool activate(SDL_Window*) { return true; }
bool leaveFullscreen(SDL_Window*) { return true; }
bool destroy(SDL_Window*) { return true; }
bool requestAboutAGoneWindow(SDL_Window*) { return true; }
bool killClient(SDL_Window*) { return true; }
bool pressAltEnter() { return true; }
bool viewable(SDL_Window*) { return false; }
bool managedFullscreen(SDL_Window*) { return false; }
bool managedFrame(SDL_Window*, int&, int&, int&, int&) { return true; }
bool drag(int, int, int, int, int) { return true; }

#endif

}  // namespace velorin::platform::testing::outside
