#pragma once
// Where a download named by a script or a peer may be written: inside the save folder only.
#include <string>

namespace velorin {

// The engine path of `name` in the save folder `saveDirectory` ("" for the current directory).
// True when the name is refused: empty, absolute, with a drive, or with a ".." component.
[[nodiscard]] bool resolveDownloadPath(const std::string& saveDirectory, const std::string& name, std::string& path);

}  // namespace velorin
