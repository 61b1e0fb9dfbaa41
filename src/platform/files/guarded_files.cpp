// The platform's file calls for names a script, a save or a peer gives, as the file guard judged them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/fs.h"
#include "platform/files/guarded_path.h"
#include "platform/files/save_folder_handle.h"
#include "platform/files/staged_file.h"

namespace velorin::platform {
namespace {

// The open flags of an fopen mode, and the mode fdopen is given (without the letters it may not take).
int flagsOf(const char* mode, std::string& streamMode) {
    int access = O_RDONLY;
    int extra = 0;
    for (const char* c = mode; *c; ++c) {
        switch (*c) {
            case 'r':
                access = O_RDONLY;
                break;
            case 'w':
                access = O_WRONLY;
                extra |= O_CREAT | O_TRUNC;
                break;
            case 'a':
                access = O_WRONLY;
                extra |= O_CREAT | O_APPEND;
                break;
            case '+':
                access = O_RDWR;
                break;
            case 'x':
                extra |= O_EXCL;
                continue;
            default:
                break;
        }
        streamMode.push_back(*c);
    }
    return access | extra;
}

bool writes(const char* mode) { return std::strpbrk(mode, "wa+") != nullptr; }

// A regular file opened at `fd` as a stream; anything else (a folder, a device, a pipe) closed.
std::FILE* regularStream(int fd, const std::string& mode) {
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Opened without blocking, so that a pipe planted under the name never hangs the game.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* stream = ::fdopen(fd, mode.c_str());
    if (!stream) ::close(fd);
    return stream;
}

int saveFolder(const CGuardedPath& path) {
    if (!path.inSaveFolder() || !path.isUsable()) {
        errno = EINVAL;
        return -1;
    }
    return detail::folderHandle(path.folder());
}

void syncFile(int folder, const std::string& name) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string CGuardedPath::shown() const {
    if (!saveFolder_) return toShownPath(relative_);
    return toShownPath(toEnginePath(folder_ + "/" + relative_));
}

CGuardedPath CGuardedPath::withSuffix(std::string_view suffix) const {
    for (const char c : suffix) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return {saveFolder_, folder_, ""};
    }
    return {saveFolder_, folder_, relative_.empty() ? relative_ : relative_ + std::string(suffix)};
}

std::FILE* openFile(const CGuardedPath& path, const char* mode) {
    if (!path.isUsable() || !mode) return nullptr;
    if (!path.inSaveFolder()) return writes(mode) ? nullptr : openFile(path.relative(), mode);
    const int folder = saveFolder(path);
    if (folder < 0) return nullptr;
    std::string streamMode;
    const int flags = flagsOf(mode, streamMode);
    std::FILE* stream =
        regularStream(detail::openBeneath(folder, path.relative(), flags | O_NONBLOCK, 0666), streamMode);
    if (writes(mode)) mendListing(folder, path.relative());
    return stream;
}

Outcome removeFile(const CGuardedPath& path) {
    const int folder = saveFolder(path);
    std::string last;
    const int parent = folder < 0 ? -1 : detail::openParentBeneath(folder, path.relative(), last);
    if (parent < 0) return Outcome::failure();
    forgetListing(parent, last);
    // A link is removed itself, never what it points at; an empty folder goes as remove() takes it.
    bool failed = ::unlinkat(parent, last.c_str(), 0) != 0;
    if (failed && (errno == EISDIR || errno == EPERM))
        failed = ::unlinkat(parent, last.c_str(), AT_REMOVEDIR) != 0;
    mendListing(parent, last);
    ::close(parent);
    return Outcome::failureIf(failed);
}

Outcome renameFile(const CGuardedPath& from, const CGuardedPath& to, const char** refused) {
    if (refused) *refused = nullptr;
    const int fromFolder = saveFolder(from);
    const int toFolder = saveFolder(to);
    if (fromFolder < 0 || toFolder < 0) return Outcome::failure();
    std::string fromLast;
    std::string toLast;
    const int fromParent = detail::openParentBeneath(fromFolder, from.relative(), fromLast);
    const int toParent = fromParent < 0 ? -1 : detail::openParentBeneath(toFolder, to.relative(), toLast);
    bool failed = fromParent < 0 || toParent < 0;
    if (!failed) {
        // As renameFile: the bytes are on the disk before the name changes, the name after.
        syncFile(fromParent, fromLast);
        forgetListing(toParent, toLast);
        failed = detail::placeFile(fromParent, fromLast, toParent, toLast, refused).failed();
        if (!failed) (void)::fsync(toParent);
        mendListing(fromParent, fromLast);
        mendListing(toParent, toLast);
    }
    if (fromParent >= 0) ::close(fromParent);
    if (toParent >= 0) ::close(toParent);
    return Outcome::failureIf(failed);
}

Outcome createParentDirectories(const CGuardedPath& path) {
    const int folder = saveFolder(path);
    std::string last;
    const int parent = folder < 0 ? -1 : detail::openParentBeneath(folder, path.relative(), last, true);
    // Each level may be new, in the level above it, even where a later level failed.
    const std::string& relative = path.relative();
    for (size_t slash = relative.find('/'); folder >= 0 && slash != std::string::npos;
         slash = relative.find('/', slash + 1))
        mendListing(folder, relative.substr(0, slash));
    if (parent < 0) return Outcome::failure();
    ::close(parent);
    return Outcome::success();
}

namespace {

// The status of a regular file of the save folder, reached through the folder's handle; fails for
// anything but a regular file.
Outcome statRegularBeneath(const CGuardedPath& path, struct stat& info) {
    const int folder = saveFolder(path);
    const int fd = folder < 0 ? -1 : detail::openBeneath(folder, path.relative(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return Outcome::failure();
    const bool failed = ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
    ::close(fd);
    return Outcome::failureIf(failed);
}

}  // namespace

bool isRegularFile(const CGuardedPath& path) {
    if (!path.isUsable()) return false;
    if (!path.inSaveFolder()) return isRegularFile(path.relative());
    struct stat info {};
    return statRegularBeneath(path, info).ok();
}

Outcome fileModificationTime(const CGuardedPath& path, int64_t& seconds) {
    if (!path.isUsable()) return Outcome::failure();
    if (!path.inSaveFolder())
        return isRegularFile(path.relative()) ? fileModificationTime(path.relative(), seconds)
                                              : Outcome::failure();
    struct stat info {};
    if (statRegularBeneath(path, info).failed()) return Outcome::failure();
    seconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    return Outcome::success();
}

bool saveFolderReplaced(const CGuardedPath& path) {
    return path.inSaveFolder() && saveFolder(path) < 0 && errno == ESTALE;
}

}  // namespace velorin::platform
