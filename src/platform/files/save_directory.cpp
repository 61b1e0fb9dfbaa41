#include "platform/files/save_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/fs.h"
#include "platform/files/resolved_path.h"
#include "platform/files/save_folder_handle.h"
#include "platform/files/staged_file.h"

namespace velorin::platform {
namespace {

// How deep the clean-up at start looks below the save directory.
constexpr int kLeftoverDepth = 4;

// A process that still runs may still be writing its temporary files (another copy of the game).
bool processRuns(long id) {
    if (id <= 0 || id == static_cast<long>(::getpid())) return true;
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

// Removes the temporary files of processes that are gone from the folder `dir` (a handle, which
// this takes) and, never through a link, from its folders.
void removeLeftovers(int dir, int depth) {
    DIR* listing = ::fdopendir(dir);
    if (!listing) {
        ::close(dir);
        return;
    }
    std::vector<std::string> folders;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        long process = 0;
        if (S_ISDIR(info.st_mode)) {
            if (depth > 0) folders.push_back(name);
        } else if (detail::isTemporaryName(name, process) && !processRuns(process)) {
            (void)::unlinkat(dir, name.c_str(), 0);
        }
    }
    for (const std::string& folder : folders) {
        const int below = ::openat(dir, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (below >= 0) removeLeftovers(below, depth - 1);
    }
    ::closedir(listing);
}

}  // namespace

void setSaveDirectory(const std::string& enginePath) {
    std::string path = enginePath.empty() ? std::string() : detail::absoluteOsPath(toOsPath(enginePath));
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (!path.empty()) {
        std::string real;
        detail::forgetKeptFolder(path);
        const int folder = detail::keptFolder(path, real);
        // A handle of its own for the listing, whose position the kept one does not share.
        const int listed = folder < 0 ? -1 : ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listed >= 0) removeLeftovers(listed, kLeftoverDepth);
        clearPathCache();
    }
}

std::string saveFolderPath(const std::string& enginePath) {
    std::string osPath;
    if (!enginePath.empty()) {
        const std::optional<std::string> name = toOsName(enginePath);
        if (!name) return "";
        osPath = *name;
    }
    std::string real;
    if (detail::keptFolder(osPath, real) < 0 && !enginePath.empty()) {
        // Only a folder not yet kept is looked for under another case, as every lookup does.
        const std::string matched = toOsPath(enginePath);
        if (matched != osPath) (void)detail::keptFolder(matched, real);
    }
    return real;
}

}  // namespace velorin::platform
