#pragma once
// Internal to the platform layer and its tests: what the native SDL window looks like.
#include "platform/window.h"

namespace velorin::platform::detail {

// The native window's client size; true on failure (not an sdl window).
bool sdlClientSize(HWND hwnd, int& width, int& height);

}  // namespace velorin::platform::detail
