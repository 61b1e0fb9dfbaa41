#include "platform/sdl/sdl_x11.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#endif

#include <cstring>

namespace velorin::platform::detail {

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

std::optional<bool> wmFullscreen(SDL_Window* window) {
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
    static const Atom state = intern(display, "_NET_WM_STATE", False);
    static const Atom fullscreen = intern(display, "_NET_WM_STATE_FULLSCREEN", False);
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
        for (unsigned long i = 0; i < count; ++i) on = on || atoms[i] == fullscreen;
    }
    if (data) release(data);
    return on;
#else
    (void)window;
    return std::nullopt;
#endif
}

}  // namespace velorin::platform::detail
