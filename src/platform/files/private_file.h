#pragma once
// Files only the user who runs the game may read: secrets handed to the developer's own tools.
#include <string>

#include "platform/files/guarded_path.h"

namespace velorin::platform {

// Writes `bytes` to a new file of mode 0600 beside the file of the save folder (reached through the
// folder's handle) and renames it over that file; a failure leaves the old file.
[[nodiscard]] Outcome writePrivateFile(const CGuardedPath& path, const std::string& bytes);

}  // namespace velorin::platform
