/*
 * Stages the bytes in a file created with mode 0600, then commits it only after the whole write
 * succeeded.
 */
#include "platform/files/private_file.h"

#include "platform/files/staged_file.h"

namespace velorin::platform {

Outcome writePrivateFile(const CGuardedPath& path, const std::string& bytes) {
    CStagedFile file;
    std::string error;
    if (file.open(path, error, 0600).failed() || file.write(bytes, error).failed()) return Outcome::failure();
    return file.commit(error);
}

}  // namespace velorin::platform
