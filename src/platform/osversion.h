#pragma once
// The operating system's version, as the engine reports it to scripts.

namespace velorin::platform {

// The kernel release's major and minor numbers (uname: "6.1.0-18-amd64" gives 6 and 1).
// True on failure.
[[nodiscard]] bool getOsVersion(int& major, int& minor);

}  // namespace velorin::platform
