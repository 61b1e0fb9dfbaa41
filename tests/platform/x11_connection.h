#pragma once
// The X connection under an SDL window, for tests that cut it; Xlib's headers stay in one source
// file, since their macros clash with GoogleTest's.
#include <SDL.h>

namespace velorin::platform::testing {

// The socket of the window's X connection; -1 when it has none.
int x11ConnectionOf(SDL_Window* window);

}  // namespace velorin::platform::testing
