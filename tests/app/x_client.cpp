/*
 * Lets a test act as a second X client: it opens its own connection, finds a process's window,
 * reads what the X server and window manager report about it, and sends requests or fake input.
 * Xlib and XTest functions are looked up by name through dlopen/dlsym when called, and each member
 * returns false, 0 or nothing when the connection or a function is missing. The connection is
 * opened in the constructor, held as an untyped pointer and closed in the destructor. Queries read
 * EWMH and ICCCM properties through one helper that keeps only 32-bit items. Requests go to the
 * root window as client messages or through XTest, and each ends with XSync so the server has
 * handled it before the test goes on.
 */
#include "x_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <chrono>
#include <thread>
#include <vector>

namespace velorin::testing {
namespace {

// An Xlib (or XTest) function by name, from the libraries loaded for the test alone.
template <typename F>
F xlib(const char* name) {
    // The handle is a function-local static, so each instantiation (each distinct F) opens the
    // library on its first call. If that open fails the handle stays null, and every later lookup
    // of that type returns nullptr.
    static void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}
template <typename F>
F xtest(const char* name) {
    // Same scheme for XTest: a missing libXtst makes every fake-input call below return false.
    static void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

::Display* dpy(void* display) { return static_cast<::Display*>(display); }

// only_if_exists is False, so an unknown name is interned rather than refused; 0 (None) comes back
// only when XInternAtom itself cannot be found.
Atom atom(void* display, const char* name) {
    auto intern = xlib<Atom (*)(::Display*, const char*, Bool)>("XInternAtom");
    return intern ? intern(dpy(display), name, False) : 0;
}

// The 32-bit items of a property of type `type`.
std::vector<unsigned long> property(void* display, Window window, const char* name, Atom type) {
    using GetProperty = int (*)(::Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                unsigned long*, unsigned char**);
    // Asks for at most 64 items from offset 0, without deleting the property, and filtered by
    // `type`.
    auto get = xlib<GetProperty>("XGetWindowProperty");
    auto release = xlib<int (*)(void*)>("XFree");
    std::vector<unsigned long> values;
    if (!get || !release) return values;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (get(dpy(display), window, atom(display, name), 0, 64, False, type, &actual, &format, &count, &after,
            &data) == Success &&
        data && format == 32) {
        // With format 32, Xlib hands the items back as C longs, so the buffer is read as unsigned
        // long, not as 32-bit words.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    // Freed whenever Xlib returned a buffer, including when the format check rejected it.
    if (data) release(data);
    return values;
}

// For example, a _NET_WM_STATE list holding the fullscreen atom makes hasState(...,
// "_NET_WM_STATE_FULLSCREEN") true.
bool hasState(void* display, Window window, const char* state) {
    const Atom wanted = atom(display, state);
    for (unsigned long a : property(display, window, "_NET_WM_STATE", XA_ATOM)) {
        if (a == wanted) return true;
    }
    return false;
}

// Discard is False: XSync only waits until the server has processed every request sent so far.
void flush(void* display) {
    if (auto sync = xlib<int (*)(::Display*, Bool)>("XSync")) sync(dpy(display), False);
}

}  // namespace

XClient::XClient() {
    // A null name makes Xlib use the DISPLAY environment variable; on failure display_ stays null
    // and connected() is false.
    if (auto open = xlib<::Display* (*)(const char*)>("XOpenDisplay")) display_ = open(nullptr);
}

XClient::~XClient() {
    if (!display_) return;
    if (auto close = xlib<int (*)(::Display*)>("XCloseDisplay")) close(dpy(display_));
}

XClient::XID XClient::windowOf(pid_t pid) const {
    auto tree = xlib<Status (*)(::Display*, Window, Window*, Window*, Window**, unsigned*)>("XQueryTree");
    auto release = xlib<int (*)(void*)>("XFree");
    if (!display_ || !tree || !release) return 0;
    // Depth first from the root: a window manager puts each client inside a frame of its own.
    std::vector<Window> pending{DefaultRootWindow(dpy(display_))};
    while (!pending.empty()) {
        const Window w = pending.back();
        pending.pop_back();
        std::vector<unsigned long> owner = property(display_, w, "_NET_WM_PID", XA_CARDINAL);
        // A match needs exactly one _NET_WM_PID item equal to pid plus a non-empty WM_PROTOCOLS,
        // so a window carrying only the pid is passed over.
        if (owner.size() == 1 && owner[0] == static_cast<unsigned long>(pid) &&
            !property(display_, w, "WM_PROTOCOLS", XA_ATOM).empty())
            return w;
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        // A window whose tree cannot be queried is skipped along with its subtree.
        if (!tree(dpy(display_), w, &root, &parent, &children, &count)) continue;
        // XQueryTree lists children bottom to top, so popping from the back visits the topmost
        // child first.
        pending.insert(pending.end(), children, children + count);
        if (children) release(children);
    }
    return 0;
}

bool XClient::windowManagerRuns(int ms) const {
    if (!display_) return false;
    // Polls every 50 ms and checks once more after the limit. With ms = 120 it checks at 0, 50,
    // 100 and 150 ms, then returns false. With ms = 0 it checks once and never sleeps.
    for (int waited = 0;; waited += 50) {
        if (!property(display_, DefaultRootWindow(dpy(display_)), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)
                 .empty())
            return true;
        if (waited >= ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void XClient::screenSize(int& width, int& height) const {
    // Without a connection both come back as 0.
    width = display_ ? DisplayWidth(dpy(display_), DefaultScreen(dpy(display_))) : 0;
    height = display_ ? DisplayHeight(dpy(display_), DefaultScreen(dpy(display_))) : 0;
}

bool XClient::viewable(XID window) const {
    auto attributes = xlib<Status (*)(::Display*, Window, XWindowAttributes*)>("XGetWindowAttributes");
    XWindowAttributes a{};
    // The connection and the function are checked before the call. IsViewable also requires every
    // ancestor to be mapped.
    return display_ && attributes && attributes(dpy(display_), window, &a) && a.map_state == IsViewable;
}

bool XClient::managed(XID window) const {
    if (!display_) return false;
    // The WM_STATE property's type is the WM_STATE atom itself, and its first item is the state,
    // compared here against WithdrawnState.
    std::vector<unsigned long> state = property(display_, window, "WM_STATE", atom(display_, "WM_STATE"));
    return !state.empty() && state[0] != WithdrawnState;
}

bool XClient::fullscreen(XID window) const {
    return display_ && hasState(display_, window, "_NET_WM_STATE_FULLSCREEN");
}

bool XClient::maximized(XID window) const {
    // Both directions are required: a window maximised only vertically counts as not maximised.
    return display_ && hasState(display_, window, "_NET_WM_STATE_MAXIMIZED_VERT") &&
           hasState(display_, window, "_NET_WM_STATE_MAXIMIZED_HORZ");
}

bool XClient::clientRect(XID window, Rect& rect) const {
    auto attributes = xlib<Status (*)(::Display*, Window, XWindowAttributes*)>("XGetWindowAttributes");
    auto translate =
        xlib<Bool (*)(::Display*, Window, Window, int, int, int*, int*, Window*)>("XTranslateCoordinates");
    if (!display_ || !attributes || !translate) return false;
    XWindowAttributes a{};
    Window child = 0;
    // Translating the window's origin into root coordinates gives the client area's screen
    // position beneath any frame. The size comes from the window's own attributes.
    if (!attributes(dpy(display_), window, &a) ||
        !translate(dpy(display_), window, DefaultRootWindow(dpy(display_)), 0, 0, &rect.x, &rect.y, &child))
        return false;
    rect.width = a.width;
    rect.height = a.height;
    return true;
}

bool XClient::pixel(XID window, int x, int y, uint32_t& rgb) const {
    auto getImage = xlib<XImage* (*)(::Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>(
        "XGetImage");
    if (!display_ || !getImage) return false;
    // Reads a 1×1 ZPixmap at (x, y), relative to the window.
    XImage* image = getImage(dpy(display_), window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    // Keeps the low 24 bits, e.g. 0xFF336699 becomes 0x336699.
    rgb = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
    XDestroyImage(image);
    return true;
}

void XClient::activate(XID window) const {
    auto sendEvent = xlib<Status (*)(::Display*, Window, Bool, long, XEvent*)>("XSendEvent");
    auto focus = xlib<int (*)(::Display*, Window, int, Time)>("XSetInputFocus");
    if (!display_ || !sendEvent || !focus) return;
    // Checks once without waiting. With no window manager, focus is set directly and falls back to
    // the parent if the window goes.
    if (!windowManagerRuns(0)) {
        focus(dpy(display_), window, RevertToParent, CurrentTime);
        flush(display_);
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display_, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager or task bar
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the root with the substructure masks, where a window manager listens for such
    // requests.
    sendEvent(dpy(display_), DefaultRootWindow(dpy(display_)), False,
              SubstructureRedirectMask | SubstructureNotifyMask, &event);
    flush(display_);
}

void XClient::changeState(XID window, bool add, const char* state, const char* second) const {
    auto sendEvent = xlib<Status (*)(::Display*, Window, Bool, long, XEvent*)>("XSendEvent");
    if (!display_ || !sendEvent) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display_, "_NET_WM_STATE");
    event.xclient.format = 32;
    // 1 asks to add the states and 0 to remove them; the third slot is 0 when there is no second
    // state.
    event.xclient.data.l[0] = add ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(atom(display_, state));
    event.xclient.data.l[2] = second ? static_cast<long>(atom(display_, second)) : 0;
    // Source indication 2, the same as in activate.
    event.xclient.data.l[3] = 2;
    sendEvent(dpy(display_), DefaultRootWindow(dpy(display_)), False,
              SubstructureRedirectMask | SubstructureNotifyMask, &event);
    flush(display_);
}

void XClient::resize(XID window, int width, int height) const {
    auto resizeWindow = xlib<int (*)(::Display*, Window, unsigned, unsigned)>("XResizeWindow");
    if (!display_ || !resizeWindow) return;
    // Resizes the client window itself; a managing window manager may intercept the request.
    resizeWindow(dpy(display_), window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    flush(display_);
}

bool XClient::pressAltEnter() const {
    auto key = xtest<int (*)(::Display*, unsigned, Bool, unsigned long)>("XTestFakeKeyEvent");
    auto keycode = xlib<KeyCode (*)(::Display*, KeySym)>("XKeysymToKeycode");
    if (!display_ || !key || !keycode) return false;
    const KeyCode alt = keycode(dpy(display_), XK_Alt_L);
    const KeyCode enter = keycode(dpy(display_), XK_Return);
    // XKeysymToKeycode gives 0 for a keysym absent from the keymap, and then nothing is sent.
    if (!alt || !enter) return false;
    // The order is press Alt, press and release Enter, release Alt, so Enter arrives while Alt is
    // held; delay 0 sends each at once.
    key(dpy(display_), alt, True, 0);
    key(dpy(display_), enter, True, 0);
    key(dpy(display_), enter, False, 0);
    key(dpy(display_), alt, False, 0);
    flush(display_);
    return true;
}

bool XClient::click(int x, int y) const {
    auto motion = xtest<int (*)(::Display*, int, int, int, unsigned long)>("XTestFakeMotionEvent");
    auto button = xtest<int (*)(::Display*, unsigned, Bool, unsigned long)>("XTestFakeButtonEvent");
    if (!display_ || !motion || !button) return false;
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
    // Screen -1 means the current screen. Each step is synced and then paused for 50 ms, so the
    // move, press and release reach the server separately in time.
    motion(dpy(display_), -1, x, y, 0);
    flush(display_);
    pause();
    button(dpy(display_), 1, True, 0);
    flush(display_);
    pause();
    button(dpy(display_), 1, False, 0);
    flush(display_);
    return true;
}

void XClient::killClientOf(XID resource) const {
    auto kill = xlib<int (*)(::Display*, XID)>("XKillClient");
    if (!display_ || !kill) return;
    // The server closes the connection of whichever client created `resource`.
    kill(dpy(display_), resource);
    flush(display_);
}

}  // namespace velorin::testing
