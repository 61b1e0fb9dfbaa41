#include "platform/sdl/sdl_lost_window.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <map>

#include "platform/sdl/sdl_x11.h"

namespace velorin::platform::detail {
namespace {

#ifdef SDL_VIDEO_DRIVER_X11
using ErrorHandler = int (*)(::Display*, XErrorEvent*);

struct Watch {
    std::map<::Window, SDL_Window*> windows;  // by X window
    std::vector<SDL_Window*> lost;
    ErrorHandler previous = nullptr;
    bool installed = false;
};

Watch& watch() {
    static Watch* w = new Watch;  // Xlib may call the handler during static destruction
    return *w;
}

::Window xWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

void markLost(::Window id) {
    Watch& w = watch();
    auto it = w.windows.find(id);
    if (it == w.windows.end() || !it->second) return;
    w.lost.push_back(it->second);
    // Kept with no window: its later errors (the program's own clean-up) are taken too.
    it->second = nullptr;
}

// Runs inside whatever Xlib call read the error; it only takes note.
int onXError(::Display* display, XErrorEvent* error) {
    Watch& w = watch();
    auto it = w.windows.find(error->resourceid);
    // A live window's other errors (a BadMatch, say) are no sign of its loss.
    const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (it != w.windows.end() && (gone || !it->second)) {
        markLost(error->resourceid);
        return 0;
    }
    // Windows of other clients come and go between a request and its answer: a window manager
    // replaces a frame on every return from full screen while SDL still asks about the old one.
    // Such a request simply had nothing to act on.
    if (gone) return 0;
    return w.previous ? w.previous(display, error) : 0;
}
#endif

}  // namespace

void watchForLostWindows() {
#ifdef SDL_VIDEO_DRIVER_X11
    Watch& w = watch();
    if (w.installed) return;
    using SetHandler = ErrorHandler (*)(ErrorHandler);
    auto set = reinterpret_cast<SetHandler>(xlibFunction("XSetErrorHandler"));
    if (!set) return;
    w.previous = set(onXError);
    w.installed = true;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
}

void watchWindow(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
    if (!watch().installed) return;
    if (::Window id = xWindowOf(window)) watch().windows[id] = window;
#else
    (void)window;
#endif
}

void unwatchWindow(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
    Watch& w = watch();
    std::erase(w.lost, window);
    for (auto& [id, watched] : w.windows) {
        if (watched == window) watched = nullptr;
    }
#else
    (void)window;
#endif
}

void noteSystemEvent(const SDL_SysWMmsg* message) {
#ifdef SDL_VIDEO_DRIVER_X11
    if (message && message->subsystem == SDL_SYSWM_X11 && message->msg.x11.event.type == DestroyNotify)
        markLost(message->msg.x11.event.xdestroywindow.window);
#else
    (void)message;
#endif
}

std::vector<SDL_Window*> takeLostWindows() {
#ifdef SDL_VIDEO_DRIVER_X11
    std::vector<SDL_Window*> lost;
    lost.swap(watch().lost);
    return lost;
#else
    return {};
#endif
}

void destroyLostWindow(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    using PutBack = int (*)(::Display*, XEvent*);
    using Sync = int (*)(::Display*, Bool);
    auto putBack = reinterpret_cast<PutBack>(xlibFunction("XPutBackEvent"));
    auto sync = reinterpret_cast<Sync>(xlibFunction("XSync"));
    if (!putBack || !sync || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        SDL_DestroyWindow(window);
        return;
    }
    // Left in the queue when SDL does not wait; SDL's pump then drops it with the window.
    XEvent unmap{};
    unmap.xunmap.type = UnmapNotify;
    unmap.xunmap.display = info.info.x11.display;
    unmap.xunmap.event = info.info.x11.window;
    unmap.xunmap.window = info.info.x11.window;
    putBack(info.info.x11.display, &unmap);
    SDL_DestroyWindow(window);
    sync(info.info.x11.display, False);
#else
    SDL_DestroyWindow(window);
#endif
}

}  // namespace velorin::platform::detail
