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

namespace velorin::platform::testing {

// What a player does through the window manager, sent from an X connection of the test's own; each
// true on failure (not on X11, or no connection).
namespace outside {

// Whether a window manager has announced itself on the display, waiting up to `ms` for one starting.
bool windowManagerRuns(int ms);
// The title bar's minimise button (the ICCCM request that every window manager honours).
bool iconify(SDL_Window* window);
// A task bar's click on the window: the window manager restores and raises it.
bool activate(SDL_Window* window);
// The window manager's own command that takes the window out of full screen.
bool leaveFullscreen(SDL_Window* window);
// Another program destroys the window.
bool destroy(SDL_Window* window);
// Another program makes a window and destroys it; the program then asks about it on the window's
// own X connection, and waits for the answer (BadWindow).
bool requestAboutAGoneWindow(SDL_Window* window);
// Another program ends the connection of the client that made the window, as xkill does.
bool killClient(SDL_Window* window);
// The player presses Alt+Enter on the keyboard (XTest), into the window that has the focus.
bool pressAltEnter();
// Whether the window is on the screen (mapped and viewable), as the X server has it.
bool viewable(SDL_Window* window);
// Whether the window manager has the window in full screen (its _NET_WM_STATE).
bool managedFullscreen(SDL_Window* window);
// The window manager's frame around the window (root coordinates, right and bottom exclusive); true
// on failure.
bool managedFrame(SDL_Window* window, int& left, int& top, int& right, int& bottom);
// The pointer presses the first button at (x, y), moves to (toX, toY) in `steps` and lets go (XTest).
bool drag(int x, int y, int toX, int toY, int steps);

}  // namespace outside
}  // namespace velorin::platform::testing
