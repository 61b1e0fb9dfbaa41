#include "platform/private_file.h"

#include "platform/staged_file.h"

namespace velorin::platform {

namespace {

template <class Target>
bool writePrivate(const Target& target, const std::string& bytes) {
    CStagedFile file;
    std::string error;
    return file.open(target, error, 0600) || file.write(bytes, error) || file.commit(error);
}

}  // namespace

bool writePrivateFile(const std::string& enginePath, const std::string& bytes) {
    return writePrivate(enginePath, bytes);
}

bool writePrivateFile(const CGuardedPath& path, const std::string& bytes) {
    return writePrivate(path, bytes);
}

}  // namespace velorin::platform
