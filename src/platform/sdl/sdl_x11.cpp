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

namespace velorin::platform::detail {

#ifdef SDL_VIDEO_DRIVER_X11
namespace {

struct X11Window {
    ::Display* display = nullptr;
    ::Window window = 0;
};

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
    sync(x.display, False);
    XWindowAttributes a{};
    if (!attributes(x.display, x.window, &a)) return std::nullopt;
    return a.map_state;
}

Bool isMapNotifyOf(::Display*, XEvent* event, XPointer window) {
    return event->type == MapNotify && event->xmap.window == *reinterpret_cast<::Window*>(window);
}

}  // namespace
#endif

void* xlibFunction(const char* name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return nullptr;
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
    if (toProperty(info.info.x11.display, &text, 1, XStdICCTextStyle, &property) != Success) return;
    setName(info.info.x11.display, info.info.x11.window, &property);
    release(property.value);
#else
    (void)window;
#endif
}

namespace {

// Whether the window's _NET_WM_STATE holds either of the atoms `first` and `second`.
std::optional<bool> wmStateHas(SDL_Window* window, const char* first, const char* second) {
#ifdef SDL_VIDEO_DRIVER_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    using InternAtom = Atom (*)(::Display*, const char*, Bool);
    using GetProperty = int (*)(::Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                unsigned long*, unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    auto intern = reinterpret_cast<InternAtom>(xlibFunction("XInternAtom"));
    auto getProperty = reinterpret_cast<GetProperty>(xlibFunction("XGetWindowProperty"));
    auto release = reinterpret_cast<Free>(xlibFunction("XFree"));
    if (!intern || !getProperty || !release) return std::nullopt;
    ::Display* display = info.info.x11.display;
    const Atom state = intern(display, "_NET_WM_STATE", False);
    const Atom wanted[] = {intern(display, first, False), intern(display, second, False)};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (getProperty(display, info.info.x11.window, state, 0, 64, False, XA_ATOM, &type, &format, &count,
                    &after, &data) != Success)
        return std::nullopt;
    bool on = false;
    if (data && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) on = on || atoms[i] == wanted[0] || atoms[i] == wanted[1];
    }
    if (data) release(data);
    return on;
#else
    (void)window;
    (void)first;
    (void)second;
    return std::nullopt;
#endif
}

}  // namespace

std::optional<bool> wmFullscreen(SDL_Window* window) {
    return wmStateHas(window, "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_FULLSCREEN");
}

std::optional<bool> wmMaximized(SDL_Window* window) {
    return wmStateHas(window, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
}

}  // namespace velorin::platform::detail

namespace velorin::platform::detail {

std::optional<bool> x11Mapped(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
    const std::optional<X11Window> x = x11WindowOf(window);
    if (!x) return std::nullopt;
    const std::optional<int> state = mapState(*x);
    if (!state) return std::nullopt;
    return *state != IsUnmapped;
#else
    (void)window;
    return std::nullopt;
#endif
}

std::optional<bool> x11Viewable(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
    const std::optional<X11Window> x = x11WindowOf(window);
    if (!x) return std::nullopt;
    const std::optional<int> state = mapState(*x);
    if (!state) return std::nullopt;
    return *state == IsViewable;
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
    using InternAtom = Atom (*)(::Display*, const char*, Bool);
    using GetProperty = int (*)(::Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                unsigned long*, unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    auto intern = reinterpret_cast<InternAtom>(xlibFunction("XInternAtom"));
    auto getProperty = reinterpret_cast<GetProperty>(xlibFunction("XGetWindowProperty"));
    auto release = reinterpret_cast<Free>(xlibFunction("XFree"));
    if (!x || !intern || !getProperty || !release) return std::nullopt;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom check = intern(x->display, "_NET_SUPPORTING_WM_CHECK", False);
    if (getProperty(x->display, DefaultRootWindow(x->display), check, 0, 1, False, XA_WINDOW, &type, &format,
                    &count, &after, &data) != Success)
        return std::nullopt;
    const bool runs = data && format == 32 && count == 1;
    if (data) release(data);
    return runs;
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
    moveResize(x->display, x->window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    raise(x->display, x->window);
    flush(x->display);
#else
    (void)window;
    (void)width;
    (void)height;
#endif
}

}  // namespace velorin::platform::detail
