#pragma once
// Internal to the platform layer: the shared libraries of our own that the platform loads only
// when their service is first asked for (the sdl backend, the movie decoder), so that a process
// that needs neither never loads them and the many libraries below them.
#include <string>

namespace velorin::platform::detail {

// Opens `name` beside the running program (where it is installed, and where the build puts it next
// to the engine), then at `buildPath` (the build tree's copy, for tests and benchmarks elsewhere in
// the tree; may be empty), and returns its function `entry`. The library is never closed. Null on
// failure, with the reason in `error`.
void* openOwnLibraryEntry(const std::string& name, const std::string& buildPath, const char* entry,
                          std::string& error);

}  // namespace velorin::platform::detail
