/*
 * Writes a file of mode 0600 through a staged file. One template serves both an engine path and a
 * guarded path: it opens, writes and commits, and gives failure at the first step that fails.
 */
#include "platform/private_file.h"

#include "platform/staged_file.h"

namespace velorin::platform {

namespace {

template <class Target>
Outcome writePrivate(const Target& target, const std::string& bytes) {
    CStagedFile file;
    std::string error;
    if (file.open(target, error, 0600).failed() || file.write(bytes, error).failed())
        return Outcome::failure();
    return file.commit(error);
}

}  // namespace

Outcome writePrivateFile(const std::string& enginePath, const std::string& bytes) {
    return writePrivate(enginePath, bytes);
}

Outcome writePrivateFile(const CGuardedPath& path, const std::string& bytes) {
    return writePrivate(path, bytes);
}

}  // namespace velorin::platform
