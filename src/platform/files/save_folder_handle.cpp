#include "platform/files/save_folder_handle.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "platform/files/resolved_path.h"

namespace velorin::platform::detail {
namespace {

bool g_walkOnly = false;
bool g_lastUsedOpenat2 = false;
// Set once the kernel answers that it has no openat2.
bool g_noOpenat2 = false;

struct Kept {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

struct Folders {
    std::mutex lock;
    // By the path each folder was opened at.
    std::map<std::string, Kept> handles;
    // The spellings keptFolder was given, and the path each one was opened at.
    std::map<std::string, std::string> spellings;
};

Folders& folders() {
    static auto* kept = new Folders;
    return *kept;
}

int openat2Beneath(int dir, const char* path, int flags, mode_t mode) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (;;) {
        const long fd = ::syscall(SYS_openat2, dir, path, &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno != EINTR && errno != EAGAIN) return -1;
    }
}

bool useOpenat2() { return !g_walkOnly && !g_noOpenat2; }

// One component below `dir`, never through a link.
int openStepNoFollow(int dir, const std::string& component, int flags, mode_t mode) {
    if (component == "..") {
        errno = EXDEV;
        return -1;
    }
    return ::openat(dir, component.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

// Calls `step` on each component of a relative OS path, with whether it is the last; false as soon
// as a step fails, or for a ".." level (which would leave the folder).
template <class F>
bool forEachComponent(const std::string& relative, F&& step) {
    std::vector<std::string> components;
    if (!osComponents(relative, components)) {
        errno = EXDEV;
        return false;
    }
    for (size_t i = 0; i < components.size(); ++i) {
        if (!step(components[i], i + 1 == components.size())) return false;
    }
    return true;
}

int walk(int dir, const std::string& relative, int flags, mode_t mode) {
    int current = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (current < 0) return -1;
    int result = -1;
    int failure = EXDEV;  // what a ".." level, refused before any step, reports
    bool reached = false;
    const bool ok = forEachComponent(relative, [&](const std::string& component, bool last) {
        if (last) {
            result = openStepNoFollow(current, component, flags, mode);
            failure = errno;
            reached = true;
            return result >= 0;
        }
        const int next = openStepNoFollow(current, component, O_RDONLY | O_DIRECTORY, 0);
        failure = errno;
        ::close(current);
        current = next;
        return next >= 0;
    });
    if (ok && !reached) {
        // No level at all: the folder itself.
        result = ::openat(current, ".", flags | O_CLOEXEC, mode);
        failure = errno;
        reached = true;
    }
    if (current >= 0) ::close(current);
    if (!ok || result < 0) {
        if (result >= 0) ::close(result);
        errno = failure;
        return -1;
    }
    return result;
}

// The spelling in one form: absolute, no "." or ".." levels, no trailing separator.
std::string spellingOf(const std::string& osPath) {
    std::string path = std::filesystem::path(absoluteOsPath(osPath)).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The path the kernel opened `fd` at, or "" when it cannot tell.
std::string openedAt(int fd, const std::string& spelling) {
    char buffer[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (length > 0 && static_cast<size_t>(length) < sizeof buffer && buffer[0] == '/')
        return std::string(buffer, static_cast<size_t>(length));
    return realOsPath(spelling);
}

// Keeps `fd` as the handle of `real` (the caller holds the lock). A folder kept before at that path
// whose handle may still be in use elsewhere is left open.
int keep(Folders& kept, const std::string& real, int fd) {
    struct stat held {};
    if (real.empty() || ::fstat(fd, &held) != 0) {
        ::close(fd);
        return -1;
    }
    Kept& entry = kept.handles[real];
    if (entry.fd >= 0 && entry.device == held.st_dev && entry.inode == held.st_ino) {
        ::close(fd);
        return entry.fd;
    }
    entry = {fd, held.st_dev, held.st_ino};
    return fd;
}

// The folder at `folder` (absolute, no links) opened again, made first when it is missing: only
// where it was, through no link on the way, or -1.
int reopenedAt(const std::string& folder) {
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(folder.c_str(), kFlags);
    if (fd < 0 && errno == ENOENT && ::mkdir(folder.c_str(), 0777) == 0) fd = ::open(folder.c_str(), kFlags);
    if (fd < 0) return -1;
    if (openedAt(fd, folder) != folder) {
        ::close(fd);
        errno = EXDEV;
        return -1;
    }
    return fd;
}

}  // namespace

int keptFolder(const std::string& osPath, std::string& real) {
    real.clear();
    const std::string spelling = spellingOf(osPath);
    if (spelling.empty() || spelling[0] != '/') return -1;
    Folders& kept = folders();
    std::lock_guard<std::mutex> guard(kept.lock);
    const auto known = kept.spellings.find(spelling);
    if (known != kept.spellings.end()) {
        const auto it = kept.handles.find(known->second);
        if (it != kept.handles.end()) {
            real = known->second;
            return it->second.fd;
        }
    }
    // The one time this spelling is resolved: the links a player made on the way are followed.
    const int fd = ::open(spelling.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const std::string opened = openedAt(fd, spelling);
    const int handle = keep(kept, opened, fd);
    if (handle < 0) return -1;
    kept.spellings[spelling] = opened;
    real = opened;
    return handle;
}

void forgetKeptFolder(const std::string& osPath) {
    Folders& kept = folders();
    std::lock_guard<std::mutex> guard(kept.lock);
    kept.spellings.erase(spellingOf(osPath));
}

int folderHandle(const std::string& folder) {
    if (folder.empty() || folder[0] != '/') return -1;
    Folders& kept = folders();
    std::lock_guard<std::mutex> guard(kept.lock);
    const auto it = kept.handles.find(folder);
    if (it == kept.handles.end()) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        return fd < 0 ? -1 : keep(kept, folder, fd);
    }
    // The handle is what is written through; the path only tells whether the folder is still the
    // one the game saves in. A folder swapped for a link or another folder takes no file, not even
    // through the handle of the one it replaced.
    struct stat now {};
    if (::stat(folder.c_str(), &now) == 0 && now.st_dev == it->second.device &&
        now.st_ino == it->second.inode)
        return it->second.fd;
    // A folder deleted since (no name leads to it any more: a player cleared the saves) is looked
    // for again where it was, made there when it is missing, and kept anew.
    struct stat held {};
    if (::fstat(it->second.fd, &held) == 0 && held.st_nlink == 0) {
        const int fd = reopenedAt(folder);
        if (fd >= 0) return keep(kept, folder, fd);
    }
    errno = ESTALE;
    return -1;
}

int openBeneath(int dir, const std::string& relative, int flags, mode_t mode) {
    g_lastUsedOpenat2 = false;
    if (dir < 0 || relative.empty() || relative[0] == '/') {
        errno = EINVAL;
        return -1;
    }
    if (useOpenat2()) {
        const int fd = openat2Beneath(dir, relative.c_str(), flags, mode);
        if (fd >= 0 || errno != ENOSYS) {
            g_lastUsedOpenat2 = true;
            return fd;
        }
        g_noOpenat2 = true;
    }
    return walk(dir, relative, flags, mode);
}

int openParentBeneath(int dir, const std::string& relative, std::string& last, bool create) {
    const size_t slash = relative.rfind('/');
    last = slash == std::string::npos ? relative : relative.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") {
        errno = EINVAL;
        return -1;
    }
    const std::string parent = slash == std::string::npos ? "." : relative.substr(0, slash);
    const int direct = openBeneath(dir, parent, O_RDONLY | O_DIRECTORY);
    if (direct >= 0 || !create || errno != ENOENT) return direct;
    // Made one level at a time, each level opened before the next is made in it.
    int current = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (current < 0) return -1;
    const bool ok = forEachComponent(parent, [&](const std::string& component, bool) {
        int next = openBeneath(current, component, O_RDONLY | O_DIRECTORY);
        if (next < 0 && errno == ENOENT && ::mkdirat(current, component.c_str(), 0777) == 0)
            next = openBeneath(current, component, O_RDONLY | O_DIRECTORY);
        const int failure = errno;
        ::close(current);
        current = next;
        errno = failure;
        return next >= 0;
    });
    if (!ok) {
        if (current >= 0) ::close(current);
        return -1;
    }
    return current;
}

void walkComponentsOnly(bool on) { g_walkOnly = on; }

bool lastOpenUsedOpenat2() { return g_lastUsedOpenat2; }

}  // namespace velorin::platform::detail
