#pragma once
// Internal to the sdl backend.
#include <SDL.h>

namespace velorin::platform::detail {

// The Windows virtual-key code of an SDL key, or 0 for keys without one.
int virtualKeyFromSdl(const SDL_Keysym& key);

}  // namespace velorin::platform::detail
