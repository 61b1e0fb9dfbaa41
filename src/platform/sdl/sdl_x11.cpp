/*
 * Reads and adjusts the native X11 window behind an SDL window by calling Xlib functions looked up
 * at run time in the copy of libX11 that SDL's x11 driver already loaded, so the backend never
 * links Xlib. Each helper first gets the display and window from SDL's window-manager info, then
 * resolves the functions it needs through xlibFunction, and returns nothing when either step fails
 * or when SDL video is not on X11. The property reader and the map-state reader serve the queries
 * about full screen, maximise, mapping and the window manager. mapWithin replaces SDL's unbounded
 * wait for a show with a bounded poll.
 */
#include "platform/sdl/sdl_x11.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#endif

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace velorin::platform::detail {

#ifdef SDL_VIDEO_DRIVER_X11
namespace {

struct X11Window {
    ::Display* display = nullptr;
    ::Window window = 0;
};

// Empty for a null window or one whose SDL window-manager info is not X11's; SDL_VERSION must fill
// in the caller's SDL version before SDL_GetWindowWMInfo answers.
std::optional<X11Window> x11WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    return X11Window{info.info.x11.display, info.info.x11.window};
}

// The window's map state (IsUnmapped, IsUnviewable, IsViewable), or nothing.
std::optional<int> mapState(const X11Window& x) {
    using GetAttributes = Status (*)(::Display*, ::Window, XWindowAttributes*);
    using Sync = int (*)(::Display*, Bool);
    auto attributes = reinterpret_cast<GetAttributes>(xlibFunction("XGetWindowAttributes"));
    auto sync = reinterpret_cast<Sync>(xlibFunction("XSync"));
    if (!attributes || !sync) return std::nullopt;
    // XSync without discarding events makes the server finish every request sent so far, so a map
    // just asked for shows in the attributes read next.
    sync(x.display, False);
    XWindowAttributes a{};
    if (!attributes(x.display, x.window, &a)) return std::nullopt;
    return a.map_state;
}

Atom atomOf(::Display* display, const char* name) {
    using InternAtom = Atom (*)(::Display*, const char*, Bool);
    auto intern = reinterpret_cast<InternAtom>(xlibFunction("XInternAtom"));
    // XInternAtom with only_if_exists False creates the atom when the server lacks it, so None
    // here means only that Xlib could not be reached.
    return intern ? intern(display, name, False) : None;
}

// The 32-bit items (at most `most`) of `window`'s property `name` of type `type`; none when the
// property is absent, nothing when it cannot be read.
std::optional<std::vector<unsigned long>> property32(::Display* display, ::Window window, const char* name,
                                                     Atom type, long most) {
    using GetProperty = int (*)(::Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                unsigned long*, unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    auto getProperty = reinterpret_cast<GetProperty>(xlibFunction("XGetWindowProperty"));
    auto release = reinterpret_cast<Free>(xlibFunction("XFree"));
    const Atom property = atomOf(display, name);
    if (!getProperty || !release || property == None) return std::nullopt;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Asks for `most` 32-bit items from offset 0, with no delete, of the given type only. A
    // property of another type comes back with no data, and an absent one comes back with format
    // 0, so both yield an empty list rather than nothing.
    if (getProperty(display, window, property, 0, most, False, type, &actual, &format, &count, &after,
                    &data) != Success)
        return std::nullopt;
    std::vector<unsigned long> items;
    // With format 32, Xlib hands each item back as a C long, which is why the data is read as
    // unsigned long.
    if (data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    // The buffer is Xlib's and goes back through XFree, also when its items were not copied.
    if (data) release(data);
    return items;
}

// Predicate for XCheckIfEvent: matches only MapNotify events of the window whose id `window`
// points to.
Bool isMapNotifyOf(::Display*, XEvent* event, XPointer window) {
    return event->type == MapNotify && event->xmap.window == *reinterpret_cast<::Window*>(window);
}

}  // namespace
#endif

void* xlibFunction(const char* name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return nullptr;
    // RTLD_NOLOAD gives a handle only when the library is already in the process; it never loads
    // it.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return nullptr;
    void* function = dlsym(xlib, name);
    // SDL keeps the library loaded for as long as its video runs.
    dlclose(xlib);
    return function;
}

void writeLegacyWindowName(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
    const char* title = SDL_GetWindowTitle(window);
    if (!title) return;
    bool ascii = true;
    // The title is scanned whole; a single byte of 0x80 or more marks it as not ASCII.
    for (const char* c = title; *c; ++c) ascii = ascii && static_cast<unsigned char>(*c) < 0x80;
    if (ascii) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    using ToProperty = int (*)(::Display*, char**, int, XICCEncodingStyle, XTextProperty*);
    using SetName = void (*)(::Display*, ::Window, XTextProperty*);
    using Free = int (*)(void*);
    auto toProperty = reinterpret_cast<ToProperty>(xlibFunction("Xutf8TextListToTextProperty"));
    auto setName = reinterpret_cast<SetName>(xlibFunction("XSetWMName"));
    auto release = reinterpret_cast<Free>(xlibFunction("XFree"));
    if (!toProperty || !setName || !release) return;
    // Xlib's standard style is independent of the locale: it takes UTF-8 in and writes what the
    // ICCCM asks for.
    char* text = const_cast<char*>(title);
    XTextProperty property{};
    // Any result other than Success leaves WM_NAME as SDL wrote it.
    if (toProperty(info.info.x11.display, &text, 1, XStdICCTextStyle, &property) != Success) return;
    setName(info.info.x11.display, info.info.x11.window, &property);
    // The converted text was allocated by Xlib and is freed once WM_NAME holds it.
    release(property.value);
#else
    (void)window;
#endif
}

namespace {

// Whether the window's _NET_WM_STATE holds either of the atoms `first` and `second`.
std::optional<bool> wmStateHas(SDL_Window* window, const char* first, const char* second) {
#ifdef SDL_VIDEO_DRIVER_X11
    const std::optional<X11Window> x = x11WindowOf(window);
    if (!x) return std::nullopt;
    const std::optional<std::vector<unsigned long>> atoms =
        property32(x->display, x->window, "_NET_WM_STATE", XA_ATOM, 64);
    if (!atoms) return std::nullopt;
    const Atom wanted[] = {atomOf(x->display, first), atomOf(x->display, second)};
    for (unsigned long atom : *atoms)
        if (atom == wanted[0] || atom == wanted[1]) return true;
    return false;
#else
    (void)window;
    (void)first;
    (void)second;
    return std::nullopt;
#endif
}

}  // namespace

std::optional<bool> wmFullscreen(SDL_Window* window) {
    // Full screen has a single atom, so it is passed as both.
    return wmStateHas(window, "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_FULLSCREEN");
}

std::optional<bool> wmMaximized(SDL_Window* window) {
    return wmStateHas(window, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
}

}  // namespace velorin::platform::detail

namespace velorin::platform::detail {

std::optional<X11MapState> x11MapState(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
    const std::optional<X11Window> x = x11WindowOf(window);
    if (!x) return std::nullopt;
    const std::optional<int> state = mapState(*x);
    if (!state) return std::nullopt;
    // Every map state other than viewable or unmapped counts as unviewable.
    return *state == IsViewable   ? X11MapState::VIEWABLE
           : *state == IsUnmapped ? X11MapState::UNMAPPED
                                  : X11MapState::UNVIEWABLE;
#else
    (void)window;
    return std::nullopt;
#endif
}

std::optional<bool> mapWithin(SDL_Window* window, int ms) {
#ifdef SDL_VIDEO_DRIVER_X11
    const std::optional<X11Window> x = x11WindowOf(window);
    using MapRaised = int (*)(::Display*, ::Window);
    using CheckIfEvent = Bool (*)(::Display*, XEvent*, Bool(*)(::Display*, XEvent*, XPointer), XPointer);
    auto mapRaised = reinterpret_cast<MapRaised>(xlibFunction("XMapRaised"));
    auto checkIfEvent = reinterpret_cast<CheckIfEvent>(xlibFunction("XCheckIfEvent"));
    if (!x || !mapRaised || !checkIfEvent) return std::nullopt;
    std::optional<int> state = mapState(*x);
    if (!state) return std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    bool askedAgain = false;
    // Polls every 5 ms until the server has the window mapped. With ms 1000, the first pass asks
    // for the map. A pass at 500 ms or later asks once more, which sets askedAgain. The first pass
    // at 1000 ms or later returns false. A window already mapped skips the loop, and no request is
    // sent.
    for (bool first = true; *state == IsUnmapped; first = false) {
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= std::chrono::milliseconds(ms)) return false;
        // A window manager that got the first request while it still managed the window may have
        // dropped it; a second one, once it has let the window go, maps it.
        if (first || (!askedAgain && waited >= std::chrono::milliseconds(ms / 2))) {
            askedAgain = !first;
            mapRaised(x->display, x->window);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state = mapState(*x);
        if (!state) return std::nullopt;
    }
    XEvent event;
    ::Window id = x->window;
    // Removes every MapNotify of this window already in Xlib's queue without blocking.
    while (checkIfEvent(x->display, &event, isMapNotifyOf, reinterpret_cast<XPointer>(&id))) {
    }
    return true;
#else
    (void)window;
    (void)ms;
    return std::nullopt;
#endif
}

std::optional<bool> windowManagerRuns(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
    const std::optional<X11Window> x = x11WindowOf(window);
    if (!x) return std::nullopt;
    const std::optional<std::vector<unsigned long>> check =
        property32(x->display, DefaultRootWindow(x->display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
    if (!check) return std::nullopt;
    return check->size() == 1;
#else
    (void)window;
    return std::nullopt;
#endif
}

void coverScreen(SDL_Window* window, int width, int height) {
#ifdef SDL_VIDEO_DRIVER_X11
    const std::optional<X11Window> x = x11WindowOf(window);
    using MoveResize = int (*)(::Display*, ::Window, int, int, unsigned, unsigned);
    using Raise = int (*)(::Display*, ::Window);
    using Flush = int (*)(::Display*);
    auto moveResize = reinterpret_cast<MoveResize>(xlibFunction("XMoveResizeWindow"));
    auto raise = reinterpret_cast<Raise>(xlibFunction("XRaiseWindow"));
    auto flush = reinterpret_cast<Flush>(xlibFunction("XFlush"));
    if (!x || !moveResize || !raise || !flush) return;
    // Width and height are cast to unsigned as they stand; the window is put at the screen's
    // top-left corner.
    moveResize(x->display, x->window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    raise(x->display, x->window);
    // Flushing sends the move and raise at once rather than with the next request Xlib happens to
    // send.
    flush(x->display);
#else
    (void)window;
    (void)width;
    (void)height;
#endif
}

}  // namespace velorin::platform::detail
