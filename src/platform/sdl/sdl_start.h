#pragma once
// Internal to the platform layer: every SDL subsystem starts here.
#include <SDL.h>

namespace velorin::platform::detail {

// Starts SDL subsystems (SDL_INIT_*); true on failure, with SDL_GetError() saying why. SDL is told
// not to install SIGINT and SIGTERM handlers of its own: stop_signals.cpp has ours, which also end a
// program whose frame never ends.
[[nodiscard]] inline bool startSdlSubsystem(Uint32 flags) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(flags) != 0;
}

}  // namespace velorin::platform::detail
