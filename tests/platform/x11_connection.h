#pragma once
// The X connection under an SDL window, for tests that cut it or read its properties; Xlib's headers
// stay in one source file, since their macros clash with GoogleTest's.
#include <SDL.h>

#include <optional>
#include <string>

namespace velorin::platform::testing {

// The socket of the window's X connection; -1 when it has none.
int x11ConnectionOf(SDL_Window* window);

// The window's legacy WM_NAME as UTF-8, decoded from its type (STRING, COMPOUND_TEXT, ...) the way a
// reader in any locale decodes it; nothing when the window is not on X11 or has no such property.
std::optional<std::string> legacyWindowNameOf(SDL_Window* window);

}  // namespace velorin::platform::testing
