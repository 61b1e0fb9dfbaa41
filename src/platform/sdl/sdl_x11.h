#pragma once
// Internal to the sdl backend: what it does with Xlib itself, under SDL's x11 video driver.
#include <SDL.h>

#include <optional>

namespace velorin::platform::detail {

// The Xlib function `name`, borrowed from the library SDL's x11 driver loaded, so that the backend
// never links Xlib itself; null unless SDL video runs on X11.
void* xlibFunction(const char* name);

// Writes the legacy property WM_NAME of `window` again from its SDL title, as text that a reader in
// any locale decodes (STRING when the title is Latin-1, else COMPOUND_TEXT). SDL writes it by
// reading the UTF-8 title in the program's locale, C, so every byte of a Japanese title stood there
// as a Latin-1 letter, while _NET_WM_NAME was right. Does nothing off X11 or for an ASCII title.
void writeLegacyWindowName(SDL_Window* window);

// Whether the window manager has `window` in full screen, from the window's _NET_WM_STATE: SDL keeps
// its own flag when the window manager takes a window out of full screen by itself. Nothing off X11
// or when the property cannot be read.
std::optional<bool> wmFullscreen(SDL_Window* window);
// Whether the window manager has `window` maximised (either way), from its _NET_WM_STATE as the X
// server has it now; nothing off X11 or when the property cannot be read.
std::optional<bool> wmMaximized(SDL_Window* window);

// The window's map state as the X server has it: unmapped, mapped but not viewable (an ancestor is
// unmapped), or viewable; nothing off X11.
enum class X11MapState { UNMAPPED, UNVIEWABLE, VIEWABLE };
std::optional<X11MapState> x11MapState(SDL_Window* window);

// Maps the window and waits at most `ms` for the X server to have it mapped, asking again halfway:
// SDL's own show waits for that without a limit, and a window manager may never map a window that
// it is still withdrawing. The map's event is taken from the queue, as SDL does. True when mapped;
// nothing off X11.
std::optional<bool> mapWithin(SDL_Window* window, int ms);

// Whether a window manager that follows the EWMH runs on the window's display (one has announced
// itself on the root window); nothing off X11.
std::optional<bool> windowManagerRuns(SDL_Window* window);

// Places the window over the whole screen, above the others, as nothing else does without a window
// manager.
void coverScreen(SDL_Window* window, int width, int height);

}  // namespace velorin::platform::detail
