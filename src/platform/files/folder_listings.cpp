#include "platform/files/folder_listings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>

#include "platform/files/fs.h"

namespace velorin::platform {
namespace detail {

std::string asciiLower(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace detail

namespace {

using detail::asciiLower;
using detail::Listing;

// A directory whatever path reaches it: a game's folder is reached by relative and absolute paths
// alike, and its save folder through a handle.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderId&) const = default;
};

struct FolderIdHash {
    size_t operator()(const FolderId& id) const {
        return std::hash<uint64_t>()(uint64_t(id.inode) * 0x9E3779B97F4A7C15ull ^ uint64_t(id.device));
    }
};

FolderId idOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

struct Kept {
    Listing names;
    // The kernel's watch of the folder, whose reports mend the listing; -1 when the folder is
    // checked by its change stamp instead.
    int watch = -1;
    struct timespec modified {};
    struct timespec changed {};
    // The listing was read after the stamps' clock tick, so any later change moves a stamp. One read
    // in the tick of the last change could miss a change made in the rest of that tick.
    bool settled = false;
};

std::unordered_map<FolderId, Kept, FolderIdHash> g_listings;
// The folder of each watch.
std::unordered_map<int, FolderId> g_watches;
// The kernel's reports of the watched folders: -1 before the first watch, -2 when none can be made.
int g_reports = -1;
// Listings checked by their stamps: while there are any, fileSystemChanges cannot vouch for them.
size_t g_unwatched = 0;
// Counts the changes made, reported and forgotten (fileSystemChanges).
uint64_t g_changes = 0;
// checkFoldersByStamp.
bool g_stampsOnly = false;

void erase(std::unordered_map<FolderId, Kept, FolderIdHash>::iterator at) {
    if (at->second.watch < 0) --g_unwatched;
    g_listings.erase(at);
}

void erase(const FolderId& id) {
    auto at = g_listings.find(id);
    if (at != g_listings.end()) erase(at);
}

// Adds or drops one name as the folder now has it or lacks it.
void mendNames(Listing& listing, const std::string& name, bool exists) {
    const std::string key = asciiLower(name);
    std::vector<std::string>& names = listing[key];
    auto at = std::lower_bound(names.begin(), names.end(), name);
    const bool listed = at != names.end() && *at == name;
    if (exists && !listed) names.insert(at, name);
    if (!exists && listed) names.erase(at);
    if (names.empty()) listing.erase(key);
}

void heard(const struct inotify_event& event) {
    ++g_changes;
    if (event.mask & IN_Q_OVERFLOW) {
        // Reports were lost: every watched listing is read again at its next use.
        for (auto at = g_listings.begin(); at != g_listings.end();)
            at = at->second.watch >= 0 ? g_listings.erase(at) : std::next(at);
        return;
    }
    auto watched = g_watches.find(event.wd);
    if (watched == g_watches.end()) return;
    auto kept = g_listings.find(watched->second);
    const bool ours = kept != g_listings.end() && kept->second.watch == event.wd;
    if (event.mask & IN_IGNORED) {
        g_watches.erase(watched);
        if (ours) erase(kept);
        return;
    }
    if (!ours) return;
    if (event.mask & (IN_DELETE_SELF | IN_UNMOUNT)) {
        erase(kept);
        return;
    }
    // A folder moved keeps its names; a report of a name mends it.
    if (event.len == 0 || event.name[0] == '\0') return;
    const bool added = event.mask & (IN_CREATE | IN_MOVED_TO);
    const bool removed = event.mask & (IN_DELETE | IN_MOVED_FROM);
    if (added || removed) mendNames(kept->second.names, event.name, added);
}

// Takes in what the kernel reported since the last call, in order.
void hearReports() {
    if (g_reports < 0) return;
    alignas(struct inotify_event) char buffer[16 * 1024];
    while (true) {
        const ssize_t length = ::read(g_reports, buffer, sizeof buffer);
        if (length <= 0) return;
        for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            heard(*event);
            at += ssize_t(sizeof(struct inotify_event) + event->len);
        }
    }
}

// File systems whose folders other machines change too: the kernel hears nothing of that, so
// their listings are checked by their stamps.
bool sharedOverNetwork(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return true;
    switch (static_cast<uint32_t>(fs.f_type)) {
        case 0x6969u:      // NFS
        case 0x517Bu:      // SMB
        case 0xFF534D42u:  // CIFS
        case 0xFE534D42u:  // SMB2
        case 0x65735546u:  // FUSE (sshfs, virtiofs, ...)
        case 0x01021997u:  // 9P
        case 0x00C36400u:  // Ceph
        case 0x5346414Fu:  // AFS
        case 0x73757245u:  // Coda
        case 0x7461636Fu:  // OCFS2
        case 0x01161970u:  // GFS2
            return true;
        default:
            return false;
    }
}

// A watch of the open folder `fd`; -1 when it cannot be watched.
int watch(int fd, const FolderId& id) {
    if (g_stampsOnly || sharedOverNetwork(fd)) return -1;
    if (g_reports == -1) {
        g_reports = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (g_reports < 0) g_reports = -2;
    }
    if (g_reports < 0) return -1;
    // Through the open handle, so that the folder watched is the one listed, whatever its path now names.
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const int wd = ::inotify_add_watch(
        g_reports, self,
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (wd >= 0) g_watches[wd] = id;
    return wd;
}

bool before(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

const Listing& readFolder(const char* path) {
    static const Listing kNone;
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return kNone;
    const struct timespec now = detail::fileClock();
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return kNone;
    }
    const FolderId id = idOf(st);
    erase(id);
    Kept kept;
    // Watched before it is read: a change made while it is read is reported, and mends it again.
    kept.watch = watch(fd, id);
    kept.modified = st.st_mtim;
    kept.changed = st.st_ctim;
    kept.settled = detail::settledAt(now, st);
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return kNone;
    }
    while (const dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        kept.names[asciiLower(name)].push_back(std::move(name));
    }
    ::closedir(d);
    for (auto& [key, names] : kept.names) std::sort(names.begin(), names.end());
    if (kept.watch < 0) ++g_unwatched;
    return g_listings.insert_or_assign(id, std::move(kept)).first->second.names;
}

// The folder part of a name relative to `folder` and its last component.
std::pair<std::string, std::string> splitLast(const std::string& name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return {".", name};
    return {slash == 0 ? "/" : name.substr(0, slash), name.substr(slash + 1)};
}

}  // namespace

namespace detail {

const Listing& listingOf(const std::string& dir) {
    static const Listing kNone;
    hearReports();
    const char* path = dir.empty() ? "." : dir.c_str();
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return kNone;
    auto it = g_listings.find(idOf(st));
    if (it != g_listings.end()) {
        const Kept& kept = it->second;
        if (kept.watch >= 0) return kept.names;
        if (kept.settled && sameTime(kept.modified, st.st_mtim) && sameTime(kept.changed, st.st_ctim))
            return kept.names;
    }
    return readFolder(path);
}

struct timespec fileClock() {
    // The kernel stamps files from its coarse clock (or finer, never earlier).
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

bool settledAt(const struct timespec& now, const struct stat& st) {
    const struct timespec last = before(st.st_ctim, st.st_mtim) ? st.st_mtim : st.st_ctim;
    if (last.tv_nsec == 0) return now.tv_sec >= last.tv_sec + 2;
    return before(last, now);
}

void countChange() { ++g_changes; }

}  // namespace detail

void forgetListing(int folder, const std::string& name) {
    ++g_changes;
    struct stat st;
    if (::fstatat(folder, name.empty() ? "." : name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode))
        erase(idOf(st));
}

void mendListing(int folder, const std::string& name) {
    ++g_changes;
    const auto [dir, last] = splitLast(name);
    if (last.empty() || last == "." || last == "..") return;
    struct stat st;
    if (::fstatat(folder, dir.c_str(), &st, 0) != 0) return;
    auto cached = g_listings.find(idOf(st));
    if (cached == g_listings.end()) return;
    // A folder checked by its stamp is read again at its next use: the change moved the stamp.
    if (cached->second.watch < 0) {
        erase(cached);
        return;
    }
    // As readdir would list it: whatever the name now is, a link or a folder too. The kernel's
    // report of the change mends it again, to the same.
    const bool exists = ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    mendNames(cached->second.names, last, exists);
}

uint64_t fileSystemChanges() {
    // Asking the kernel is a system call, and a page of ruby asks at each switch of its sizes: what
    // other processes changed is taken in once a tick of the clock file times are taken from (a few
    // milliseconds). A lookup itself hears every report at once (listingOf); so do changes of this
    // process's own, which count here at once.
    static struct timespec heardAt {};
    const struct timespec now = detail::fileClock();
    if (!sameTime(now, heardAt)) {
        hearReports();
        heardAt = now;
    }
    // A folder checked only by its stamp may have changed unseen by anything that counts.
    if (g_unwatched > 0) ++g_changes;
    return g_changes;
}

void checkFoldersByStamp(bool on) { g_stampsOnly = on; }

void clearPathCache() {
    ++g_changes;
    g_listings.clear();
    g_watches.clear();
    g_unwatched = 0;
    if (g_reports >= 0) ::close(g_reports);
    g_reports = -1;
}

}  // namespace velorin::platform
