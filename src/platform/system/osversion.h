#pragma once
// The operating system's version, as the engine reports it to scripts.
#include "platform/outcome.h"

namespace velorin::platform {

// The kernel release's major and minor numbers (uname: "6.1.0-18-amd64" gives 6 and 1).
[[nodiscard]] Outcome getOsVersion(int& major, int& minor);

}  // namespace velorin::platform
