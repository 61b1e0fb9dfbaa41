/*
 * Keeps one open directory handle per absolute folder path, and opens paths relative to such a
 * handle without leaving it. openBeneath uses openat2 with RESOLVE_BENEATH and falls back to a
 * walk that opens one component at a time with O_NOFOLLOW and refuses "..". The fallback is
 * remembered once the kernel answers ENOSYS. openParentBeneath opens the folder of a path's last
 * component and can make the missing levels. walkComponentsOnly and lastOpenUsedOpenat2 let a
 * caller force the walk and see which route the last open took.
 */
#include "platform/save_folder_handle.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include "platform/resolved_path.h"

namespace velorin::platform::detail {
namespace {

bool g_walkOnly = false;
bool g_lastUsedOpenat2 = false;
// Set once the kernel answers that it has no openat2.
bool g_noOpenat2 = false;

struct Folders {
    std::mutex lock;
    std::map<std::string, int> handles;
};

// Allocated once and never destroyed; a kept handle is closed only when folderHandle replaces it.
Folders& folders() {
    static auto* kept = new Folders;
    return *kept;
}

// Device and inode identify the file itself, so a folder deleted and made again at the same path
// counts as different.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int openat2Beneath(int dir, const char* path, int flags, mode_t mode) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    // The mode is passed only when a file may be created; otherwise openat2 requires it to be
    // zero.
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    // RESOLVE_BENEATH refuses absolute paths, ".." above `dir` and links that lead out of it;
    // RESOLVE_NO_MAGICLINKS refuses proc-style links.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (;;) {
        const long fd = ::syscall(SYS_openat2, dir, path, &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        // EINTR and EAGAIN retry the call; any other errno is left for the caller.
        if (errno != EINTR && errno != EAGAIN) return -1;
    }
}

bool useOpenat2() { return !g_walkOnly && !g_noOpenat2; }

// One component below `dir`, never through a link.
int openStepNoFollow(int dir, const std::string& component, int flags, mode_t mode) {
    // EXDEV is the errno openat2 gives for a path that would leave `dir`, so both routes report
    // the same.
    if (component == "..") {
        errno = EXDEV;
        return -1;
    }
    // With O_NOFOLLOW, a link as this component fails instead of being followed.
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
    // A duplicate, so closing `current` while descending never closes the caller's handle.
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
    // The path gave no components, so the flags apply to the folder itself.
    if (ok && !reached) {
        // No level at all: the folder itself.
        result = ::openat(current, ".", flags | O_CLOEXEC, mode);
        failure = errno;
        reached = true;
    }
    if (current >= 0) ::close(current);
    if (!ok || result < 0) {
        if (result >= 0) ::close(result);
        // Set last, because the closes above may overwrite errno.
        errno = failure;
        return -1;
    }
    return result;
}

}  // namespace

int folderHandle(const std::string& folder) {
    if (folder.empty() || folder[0] != '/') return -1;
    Folders& kept = folders();
    std::lock_guard<std::mutex> guard(kept.lock);
    struct stat now {};
    const bool exists = ::stat(folder.c_str(), &now) == 0;
    auto it = kept.handles.find(folder);
    if (it != kept.handles.end()) {
        struct stat held {};
        // Reused only while the path still reaches the same directory. Otherwise the stale handle
        // is closed and the folder is opened afresh.
        if (exists && ::fstat(it->second, &held) == 0 && sameFile(held, now)) return it->second;
        ::close(it->second);
        kept.handles.erase(it);
    }
    if (!exists) return -1;
    // O_NOFOLLOW makes the open fail when the folder path itself ends in a link.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    kept.handles.emplace(folder, fd);
    return fd;
}

int openBeneath(int dir, const std::string& relative, int flags, mode_t mode) {
    g_lastUsedOpenat2 = false;
    if (dir < 0 || relative.empty() || relative[0] == '/') {
        errno = EINVAL;
        return -1;
    }
    if (useOpenat2()) {
        const int fd = openat2Beneath(dir, relative.c_str(), flags, mode);
        // Every answer except ENOSYS is final, including a refusal. ENOSYS sets g_noOpenat2, so
        // later calls go straight to the walk.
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
    // "a/b/" gives an empty last component, and so EINVAL.
    if (last.empty() || last == "." || last == "..") {
        errno = EINVAL;
        return -1;
    }
    // "a/b/c" gives parent "a/b" and last "c"; "save.dat" gives parent ".".
    const std::string parent = slash == std::string::npos ? "." : relative.substr(0, slash);
    const int direct = openBeneath(dir, parent, O_RDONLY | O_DIRECTORY);
    // Returned as it is when the parent was opened, when nothing should be made, or when the
    // failure was not a missing level.
    if (direct >= 0 || !create || errno != ENOENT) return direct;
    // Made one level at a time, each level opened before the next is made in it.
    int current = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (current < 0) return -1;
    const bool ok = forEachComponent(parent, [&](const std::string& component, bool) {
        int next = openBeneath(current, component, O_RDONLY | O_DIRECTORY);
        // A level just made is opened again through openBeneath, so a link put there in between is
        // still refused.
        if (next < 0 && errno == ENOENT && ::mkdirat(current, component.c_str(), 0777) == 0)
            next = openBeneath(current, component, O_RDONLY | O_DIRECTORY);
        const int failure = errno;
        ::close(current);
        current = next;
        // Restored after the close, so the caller sees why this level failed.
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
