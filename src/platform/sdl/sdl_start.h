#pragma once
// Internal to the platform layer: every SDL subsystem starts here.
#include <SDL.h>

#include "platform/outcome.h"

namespace velorin::platform::detail {

// Starts SDL subsystems (SDL_INIT_*); on a failure SDL_GetError() says why. SDL is told
// not to install SIGINT and SIGTERM handlers of its own: stop_signals.cpp has ours, which also end a
// program whose frame never ends.
[[nodiscard]] inline Outcome startSdlSubsystem(Uint32 flags) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return Outcome::successIf(SDL_InitSubSystem(flags) == 0);
}

}  // namespace velorin::platform::detail
