#include "platform/private_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/fs.h"

namespace velorin::platform {

bool writePrivateFile(const std::string& enginePath, const std::string& bytes) {
    const std::string target = toOsPath(enginePath);
    const std::string temporary = target + ".tmp";
    (void)unlink(temporary.c_str());
    const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) return true;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = write(file, bytes.data() + written, bytes.size() - written);
        if (count <= 0) break;
        written += static_cast<size_t>(count);
    }
    const bool failed = written != bytes.size() || fsync(file) != 0;
    if (close(file) != 0 || failed || std::rename(temporary.c_str(), target.c_str()) != 0) {
        (void)unlink(temporary.c_str());
        return true;
    }
    return false;
}

}  // namespace velorin::platform
