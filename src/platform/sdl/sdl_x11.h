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

}  // namespace velorin::platform::detail
