#pragma once
// Internal to the sdl backend: native windows destroyed from outside the program (another client
// destroyed them on the X server), which SDL neither reports nor survives: Xlib's default error
// handler ends the program at the next request that names such a window.
#include <SDL.h>

#include <vector>

namespace velorin::platform::detail {

// Under SDL's x11 driver: installs, once, an X error handler that takes errors naming a watched
// window (the window is lost), drops errors about any other window that is gone (BadWindow,
// BadDrawable), and passes every other error on to the handler before it; also has SDL hand over the
// raw X events, among which the window's DestroyNotify comes. Does nothing elsewhere.
void watchForLostWindows();
// Watches `window` from now on, and forgets it before the program destroys it itself.
void watchWindow(SDL_Window* window);
void unwatchWindow(SDL_Window* window);
// Looks at a raw event of the window system (SDL_SYSWMEVENT) for a watched window's destruction.
void noteSystemEvent(const SDL_SysWMmsg* message);
// The watched windows lost since the last call.
std::vector<SDL_Window*> takeLostWindows();
// Destroys a lost window's SDL window. SDL hides a window it believes mapped before destroying it,
// and waits for an unmap that a window already gone never sends: this hands it one. The errors its
// requests about the window cause are taken before the call returns, while the handler is there
// (SDL puts Xlib's own handler back when its video ends).
void destroyLostWindow(SDL_Window* window);

}  // namespace velorin::platform::detail
