#include "x11_connection.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xutil.h>
#endif

namespace velorin::platform::testing {

int x11ConnectionOf(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
    return -1;
#endif
}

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
    dlclose(xlib);
    if (!getName || !toList || !freeList || !release) return std::nullopt;
    XTextProperty property{};
    if (!getName(info.info.x11.display, info.info.x11.window, &property)) return std::nullopt;
    std::optional<std::string> name;
    char** list = nullptr;
    int count = 0;
    if (toList(info.info.x11.display, &property, &list, &count) == Success) {
        name = std::string();
        for (int i = 0; i < count; ++i) *name += list[i];
        freeList(list);
    }
    release(property.value);
    return name;
#else
    (void)window;
    return std::nullopt;
#endif
}

}  // namespace velorin::platform::testing
