#include "platform/sdl/sdl_display_loss.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/backend.h"

namespace velorin::platform::detail {
namespace {

// Xlib's handler type takes the Display; Xlib ends the program itself if the handler returns.
int onDisplayLost(void*) {
    diagnostic("the connection to the display was lost");
    std::fflush(nullptr);
    _exit(1);
}

}  // namespace

void endOnDisplayLoss() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    // SDL loaded Xlib for itself; this only borrows it.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"))) set(onDisplayLost);
    dlclose(xlib);
}

}  // namespace velorin::platform::detail
