#pragma once
// Internal to the platform layer and its tests: what the native SDL window looks like.
#include <cstdint>

#include "platform/window/window.h"

namespace velorin::platform::detail {

// The native window's client size; fails for what is not an sdl window.
[[nodiscard]] Outcome sdlClientSize(HWND hwnd, int& width, int& height);
// The SDL window id of a window, so tests can push native events for it; 0 when it has none.
uint32_t sdlWindowId(HWND hwnd);

}  // namespace velorin::platform::detail
