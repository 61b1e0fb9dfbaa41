#pragma once
// The sdl backend's message boxes.
#include <SDL.h>

#include <functional>
#include <string>

#include "platform/window/window.h"

namespace velorin::platform::detail {

// Shows a modal message box (texts UTF-8, MB_* flags) over `owner` (null: on its own) and returns
// the button chosen (IDOK...). The box is a window of ours drawn with an installed font; without
// one, SDL's own box shows it, and when that fails too the text goes to stderr and the first
// button is the answer. While it waits, the events of other windows that are not input (the owner
// uncovered, resized, closed) go to `passOn`; input for them is dropped, as a modal box's owner
// takes none.
int showSdlMessageBox(SDL_Window* owner, const std::string& text, const std::string& caption, UINT flags,
                      const std::function<void(const SDL_Event&)>& passOn);

}  // namespace velorin::platform::detail
