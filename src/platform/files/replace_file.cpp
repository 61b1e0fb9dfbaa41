// Whole-file replacement through a staged file beside the target.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files/fs.h"
#include "platform/files/guarded_path.h"
#include "platform/files/save_folder_handle.h"
#include "platform/files/staged_file.h"

namespace velorin::platform {
namespace {

// True when the file already holds exactly these bytes; its modification time is then set to now,
// as a replacement would have set it (the time may be shown as a save's time). Games write their
// global variables at every exit, mostly unchanged: this spares the flush to the disk, which takes
// longer than the rest of a headless run. Never while a failure is armed, which tests the write.
// A link in place of the file is never read or touched through: the replacement takes its place.
// Takes `fd` (an open file, or -1) and closes it.
bool alreadyHolds(int fd, std::initializer_list<std::string_view> parts) {
    if (fd < 0) return false;
    if (replaceStepArmed()) {
        ::close(fd);
        return false;
    }
    size_t total = 0;
    for (std::string_view part : parts) total += part.size();
    struct stat info {};
    bool same =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<size_t>(info.st_size) == total;
    std::vector<char> buffer;
    for (auto part = parts.begin(); same && part != parts.end(); ++part) {
        buffer.resize(part->size());
        size_t done = 0;
        while (same && done < buffer.size()) {
            const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
            if (got < 0 && errno == EINTR) continue;
            same = got > 0;
            if (same) done += static_cast<size_t>(got);
        }
        same = same && std::memcmp(buffer.data(), part->data(), part->size()) == 0;
    }
    char extra = 0;
    same = same && ::read(fd, &extra, 1) == 0;
    // A time that cannot be set leaves the replacement to do it.
    same = same && ::futimens(fd, nullptr) == 0;
    ::close(fd);
    return same;
}

Outcome writeWhole(CStagedFile& file, std::initializer_list<std::string_view> parts, std::string& error) {
    for (std::string_view part : parts) {
        if (file.write(part, error).failed()) return Outcome::failure();
    }
    return file.commit(error);
}

}  // namespace

Outcome replaceFile(const std::string& enginePath, std::initializer_list<std::string_view> parts,
                    std::string& error) {
    const std::string osPath = toOsPath(enginePath);
    if (osPath.empty()) {
        error = "empty path";
        return Outcome::failure();
    }
    if (alreadyHolds(::open(osPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC), parts))
        return Outcome::success();
    CStagedFile file;
    if (file.open(enginePath, error).failed()) return Outcome::failure();
    return writeWhole(file, parts, error);
}

Outcome replaceFile(const CGuardedPath& path, std::initializer_list<std::string_view> parts,
                    std::string& error) {
    if (!path.inSaveFolder() || !path.isUsable()) {
        error = "only files of the save folder are written";
        return Outcome::failure();
    }
    const int folder = detail::folderHandle(path.folder());
    if (folder >= 0 &&
        alreadyHolds(detail::openBeneath(folder, path.relative(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK), parts))
        return Outcome::success();
    CStagedFile file;
    if (file.open(path, error).failed()) return Outcome::failure();
    return writeWhole(file, parts, error);
}

}  // namespace velorin::platform
