#pragma once
// Files only the user who runs the game may read: secrets handed to the developer's own tools.
#include <string>

#include "platform/guarded_path.h"

namespace velorin::platform {

// Writes `bytes` to a new file of mode 0600 beside the target and renames it over the target; a
// failure leaves the old file.
[[nodiscard]] Outcome writePrivateFile(const std::string& enginePath, const std::string& bytes);
// The same for a file of the save folder, reached through the folder's handle.
[[nodiscard]] Outcome writePrivateFile(const CGuardedPath& path, const std::string& bytes);

}  // namespace velorin::platform
