#pragma once
// The size a renderer's back buffer takes from its window.
#include "platform/window/window.h"

namespace velorin {

// The window's client width and height; a minimised window is restored first. True on failure: no
// such window, or a client area that is (still) empty.
bool rendererClientSize(platform::HWND window, int& width, int& height);

}  // namespace velorin
