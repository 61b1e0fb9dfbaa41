#pragma once
// Message boxes about start-up failures.
#include <string>

#include "platform/window/window.h"

namespace velorin {

// Writes `text` (game charset) to stderr, where a terminal or a calling script sees why the program
// ended, then shows it in a message box. The headless backend prints its boxes there already, so
// the text is not written twice.
void showStartupMessage(platform::HWND owner, const std::string& text, const std::string& caption,
                        platform::UINT flags);

}  // namespace velorin
