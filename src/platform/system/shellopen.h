#pragma once
// Opening a document or URL with the program the desktop associates with it.
#include <string>

#include "platform/outcome.h"

namespace velorin::platform {

// Starts `xdg-open` with the target as its one argument (never through a shell, by the absolute path
// findProgramOnPath gives, in the root folder) and does not wait for it. The target is in the game's
// charset: a URL ("scheme:...") is passed as it is, a path is turned into its absolute OS form first.
// Fails when the program could not be found or started. The headless
// backend starts nothing: it writes "velorin: headless: would run: xdg-open ARGUMENT" to stderr.
[[nodiscard]] Outcome shellOpen(const std::string& target);

}  // namespace velorin::platform
