#pragma once
// Runs the platform's sdl backend for one test: on the display when there is one, else on SDL's
// offscreen video driver, so window tests run on a machine without a display as well (CI).
#include <stdlib.h>

#include <cstdlib>

#include "platform/platform.h"

namespace velorin::testing {

// Fails when SDL video cannot start on either.
inline Outcome startSdl() {
    platform::shutdown();
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(display && *display) && !(wayland && *wayland)) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // No sound card either: the dummy driver keeps time without one.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return platform::startup(platform::Backend::Sdl);
}

}  // namespace velorin::testing
