#pragma once
// Internal to the platform layer: the shared libraries of our own that the platform loads only
// when their service is first asked for (the sdl backend, the movie decoder), so that a process
// that needs neither never loads them and the many libraries below them.
#include <string>

namespace velorin::platform::detail {

// Opens `name` beside the running program (where it is installed, and where the build puts it next
// to the engine), then at `buildPath` (the build tree's copy, for tests and benchmarks elsewhere in
// the tree; may be empty). Never closed. Null on failure, with the reason in `error`.
void* openOwnLibrary(const std::string& name, const std::string& buildPath, std::string& error);
// A symbol of a library opened so; null when missing.
void* ownLibrarySymbol(void* library, const char* symbol);

}  // namespace velorin::platform::detail
