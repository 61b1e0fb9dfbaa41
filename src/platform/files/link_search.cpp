/*
 * Walks a folder tree without following links and resolves names the way the system does.
 * visitBelow reads folders one at a time from a stack of relative paths, keeping the last folder
 * open so the next one below it opens relative to it. searchLinks is visitBelow collecting the
 * link entries. placesReached replays name resolution level by level, recording each link it meets
 * and the final place. linkTargets sorts those places into ones inside the real folder and ones
 * outside it. The entry bound is a shared atomic, read once at the start of each visitBelow.
 */
#include "platform/files/link_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <system_error>

#include "platform/files/fs.h"
#include "platform/files/resolved_path.h"

namespace velorin::platform {
namespace {

// Atomic, since visitBelow may run on any thread while a test changes the bound.
std::atomic<size_t> entryBound{kMaxFolderEntries};

std::string joinedOs(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    // An empty folder gives the name alone; the root gives "/name", not "//name".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string errorText(int error) { return std::error_code(error, std::generic_category()).message(); }

// The folder `relative` below `root` opened for reading, or -1 with `error` set. A path the system
// takes whole is opened at once; a longer one in pieces the system takes, each from the folder the
// last one opened, so that no depth makes it fail.
int openFolder(const std::string& root, const std::string& relative, int& error) {
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const std::string full = joinedOs(root, relative);
    if (full.size() < PATH_MAX) {
        const int fd = ::open(full.c_str(), kFlags);
        error = fd < 0 ? errno : 0;
        // Only ENAMETOOLONG falls through to the piecewise open below; success or any other error
        // is final.
        if (fd >= 0 || error != ENAMETOOLONG) return fd;
    }
    int fd = ::open(root.c_str(), kFlags);
    for (size_t start = 0; fd >= 0 && start < relative.size();) {
        size_t end = relative.size();
        // A piece ends at the last '/' inside a PATH_MAX window. Without one, it ends at the next
        // '/' past it, so a single over-long name is tried whole and fails as the system decides.
        if (end - start >= PATH_MAX) {
            end = relative.rfind('/', start + PATH_MAX - 1);
            if (end == std::string::npos || end <= start) end = relative.find('/', start);
            if (end == std::string::npos) end = relative.size();
        }
        const int next = ::openat(fd, relative.substr(start, end - start).c_str(), kFlags);
        // errno is kept across close so that the error reported is the openat's.
        const int saved = errno;
        ::close(fd);
        fd = next;
        errno = saved;
        // Skips the '/' that ends the piece; past the end, the loop stops.
        start = end + 1;
    }
    error = fd < 0 ? errno : 0;
    return fd;
}

EntryKind kindOf(int folder, const dirent& entry) {
    unsigned char type = entry.d_type;
    // Some file systems report DT_UNKNOWN, so fstatat decides instead. An entry that vanished
    // meanwhile stays EntryKind::other.
    if (type == DT_UNKNOWN) {
        struct stat status {};
        if (::fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            type = S_ISLNK(status.st_mode) ? DT_LNK : S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
        }
    }
    return type == DT_LNK ? EntryKind::link : type == DT_DIR ? EntryKind::folder : EntryKind::other;
}

// The OS path's levels, as written ("." and ".." kept, empty ones dropped).
std::deque<std::string> levelsOf(const std::string& path) {
    std::deque<std::string> levels;
    size_t start = 0;
    // The "<=" takes the level after the last '/' too, so "a//b/" gives "a" and "b".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) levels.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return levels;
}

std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "/a" and "/" both give "/"; a path without '/' also gives "/".
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string linkText(const std::string& path) {
    std::string text(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    // A failed read or empty text gives "", which placesReached takes as an end.
    if (length <= 0) return "";
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace

size_t folderEntryBound() { return entryBound.load(); }

void setFolderEntryBound(size_t bound) { entryBound.store(bound); }

std::string visitBelow(const std::string& osFolder, const VisitEntry& visit) {
    const size_t maxEntries = entryBound.load();
    std::string failure;
    size_t unreadable = 0;
    // Only the first unreadable folder is described; later ones are just counted and added at the
    // end.
    const auto passBy = [&](const std::string& relative, int error) {
        if (unreadable++ == 0)
            failure = "the folder \"" + (relative.empty() ? osFolder : relative) + "\" could not be read (" +
                      errorText(error) + ")";
    };
    // A stack, so the walk is depth first; "" stands for osFolder itself.
    std::vector<std::string> pending{""};
    size_t seen = 0;
    // The folder read last stays open (one more descriptor), since the next is most often a folder
    // in it: a deep tree is then opened a level at a time, not by its whole path again and again.
    int lastFd = -1;
    std::string lastPath;
    while (!pending.empty()) {
        const std::string relative = std::move(pending.back());
        pending.pop_back();
        int error = 0;
        int fd = -1;
        // The reuse needs `relative` strictly below lastPath: "a/b" is below "a", but "ab" is not.
        if (lastFd >= 0 && relative.size() > lastPath.size() &&
            relative.compare(0, lastPath.size(), lastPath) == 0 &&
            (lastPath.empty() || relative[lastPath.size()] == '/')) {
            const std::string rest = relative.substr(lastPath.empty() ? 0 : lastPath.size() + 1);
            if (rest.size() < PATH_MAX)
                fd = ::openat(lastFd, rest.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            error = fd < 0 ? errno : 0;
        }
        // ENOENT or ENOTDIR from the relative open is final, since the full path would meet the
        // same; other errors retry from the root.
        if (fd < 0 && error != ENOENT && error != ENOTDIR) fd = openFolder(osFolder, relative, error);
        if (lastFd >= 0) ::close(lastFd);
        // A duplicate, because fdopendir takes `fd` and closedir closes it.
        lastFd = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
        lastPath = relative;
        if (fd < 0) {
            // Gone, or no folder any more: nothing below it to be found.
            if (!relative.empty() && (error == ENOENT || error == ENOTDIR)) continue;
            passBy(relative, error);
            continue;
        }
        DIR* folder = ::fdopendir(fd);
        if (!folder) {
            passBy(relative, errno);
            ::close(fd);
            continue;
        }
        for (;;) {
            // Cleared so that a null entry can be told apart: end of folder or read error.
            errno = 0;
            const dirent* entry = ::readdir(folder);
            if (!entry) {
                if (errno) passBy(relative, errno);
                break;
            }
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            // `seen` counts over the whole tree, and passing it replaces any earlier failure text.
            if (++seen > maxEntries) {
                ::closedir(folder);
                if (lastFd >= 0) ::close(lastFd);
                return "it holds more than " + std::to_string(maxEntries) + " entries";
            }
            const EntryKind kind = kindOf(::dirfd(folder), *entry);
            std::string child = relative.empty() ? name : relative + "/" + name;
            // The return of `visit` matters only for folders.
            if (visit(child, kind) && kind == EntryKind::folder) pending.push_back(std::move(child));
        }
        ::closedir(folder);
    }
    if (lastFd >= 0) ::close(lastFd);
    // Three unreadable folders give "... (reason) and 2 more".
    if (unreadable > 1) failure += " and " + std::to_string(unreadable - 1) + " more";
    return failure;
}

CLinkSearch searchLinks(const std::string& osFolder) {
    CLinkSearch search;
    search.failure = visitBelow(osFolder, [&](const std::string& relative, EntryKind kind) {
        if (kind == EntryKind::link) search.links.push_back(relative);
        return true;
    });
    return search;
}

std::vector<std::string> placesReached(const std::string& osRoot, const std::string& relative) {
    std::vector<std::string> places;
    std::deque<std::string> rest = levelsOf(relative);
    std::string here = osRoot;
    // Levels below `here` not made yet: a write makes them as plain folders, where ".." goes back up.
    std::vector<std::string> missing;
    // The system gives up after this many links in one name.
    int hops = 0;
    while (!rest.empty()) {
        const std::string level = std::move(rest.front());
        rest.pop_front();
        if (level == ".") continue;
        if (level == "..") {
            // A ".." inside levels not made yet undoes the last of them rather than climbing the
            // disk.
            if (!missing.empty()) {
                missing.pop_back();
            } else {
                here = parentOf(here);
            }
            continue;
        }
        if (!missing.empty()) {
            missing.push_back(level);
            continue;
        }
        const std::string next = joinedOs(here, level);
        struct stat status {};
        if (::lstat(next.c_str(), &status) != 0) {
            // Any error other than a missing level ends the walk with the places found so far.
            if (errno != ENOENT) return places;
            missing.push_back(level);
            continue;
        }
        if (S_ISLNK(status.st_mode)) {
            // Forty links in one name, as the system allows.
            if (++hops > 40) return places;
            places.push_back(next);
            const std::string text = linkText(next);
            if (text.empty()) return places;
            std::deque<std::string> levels = levelsOf(text);
            rest.insert(rest.begin(), levels.begin(), levels.end());
            // A relative link text resolves from the link's own folder, since `here` was not moved
            // to `next`.
            if (text[0] == '/') here = "/";
            continue;
        }
        // A file with levels after it is no folder: the name reaches nothing there.
        if (!S_ISDIR(status.st_mode) && !rest.empty()) return places;
        here = next;
    }
    // No link met: the caller sees the name as leading nowhere else.
    if (places.empty()) return places;
    // The end place is where resolution stopped plus the levels not made yet.
    for (const std::string& level : missing) here = joinedOs(here, level);
    places.push_back(here);
    return places;
}

CLinkTargets linkTargets(const std::string& folder, const std::string& name) {
    CLinkTargets targets;
    const std::string root = realFolder(folder);
    const std::optional<std::string> relative = osPathBelow(folder, name);
    // An absent folder or a name that does not convert gives both lists empty.
    if (root.empty() || !relative) return targets;
    for (const std::string& place : placesReached(root, *relative)) {
        // Another spelling of the folder (a bind mount of it) is the folder all the same.
        const std::optional<std::string> rest = detail::pathBelowOs(place, root);
        std::vector<std::string>& list = rest ? targets.inside : targets.outside;
        // A place that is the folder itself is not a target.
        if (rest && rest->empty()) continue;
        const std::string shown = toEnginePath(rest ? *rest : place);
        // Each target appears once per list.
        if (std::find(list.begin(), list.end(), shown) == list.end()) list.push_back(shown);
    }
    return targets;
}

}  // namespace velorin::platform
