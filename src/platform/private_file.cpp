#include "platform/private_file.h"

#include "platform/staged_file.h"

namespace velorin::platform {

bool writePrivateFile(const CGuardedPath& path, const std::string& bytes) {
    CStagedFile file;
    std::string error;
    return file.open(path, error, 0600) || file.write(bytes, error) || file.commit(error);
}

}  // namespace velorin::platform
