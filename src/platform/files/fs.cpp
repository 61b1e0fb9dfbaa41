#include "platform/files/fs.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/files/folder_listings.h"
#include "platform/files/staged_file.h"
#include "platform/system/charset.h"

namespace velorin::platform {
namespace {

Outcome statPath(const std::string& osPath, struct stat& st) {
    return Outcome::successIf(::stat(osPath.c_str(), &st) == 0);
}

bool isAscii(const std::string& s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Fails when the path does not convert; `utf8` then holds what converts.
Outcome convertPath(const std::string& enginePath, std::string& utf8) {
    bool failed = false;
    // ASCII is the same in every game charset (CP932 keeps 0x5C and 0x7E as ASCII), so the common
    // case needs no converter.
    if (gameCharset() == 2 || isAscii(enginePath)) {
        utf8 = enginePath;
    } else if (convertCharset(enginePath, charsetName(gameCharset()), "UTF-8", utf8).failed()) {
        failed = true;
        utf8 = gameToUtf8(enginePath);
    }
    // After the conversion: in Shift_JIS the byte 0x5C may be the second byte of a character.
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    return Outcome::failureIf(failed);
}

std::string toUtf8Path(const std::string& enginePath) {
    std::string utf8;
    // A name that does not convert cannot exist on disk under a valid name; keep what converts so
    // the lookup still fails cleanly rather than opening something else.
    (void)convertPath(enginePath, utf8);
    return utf8;
}

// Matches each component of a missing path against the listings, without regard to case; `twins`
// gets the paths up to the names of the first component not there as given that had more than one
// name to choose from.
std::string resolveCase(const std::string& path, std::vector<std::string>* twins = nullptr) {
    std::string out;
    size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        out.push_back('/');
        pos = 1;
    }
    // The longest leading folder that exists as given needs no listing: each of its components is
    // itself. Taken from the end, so that the usual case (a missing file in a folder that exists) costs
    // one stat instead of listing every folder above, /tmp and / included.
    for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
        struct stat st;
        if (statPath(path.substr(0, slash), st).failed()) continue;
        out = path.substr(0, slash + 1);
        pos = slash + 1;
        break;
    }
    bool matching = true;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        std::string comp = path.substr(pos, slash - pos);
        std::string chosen = comp;
        if (matching && !comp.empty() && comp != "." && comp != "..") {
            std::string dir = out;
            if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
            const detail::Listing& listing = detail::listingOf(dir);
            auto it = listing.find(detail::asciiLower(comp));
            if (it == listing.end()) {
                // Nothing below a missing component can exist; keep the rest as given.
                matching = false;
            } else if (std::find(it->second.begin(), it->second.end(), comp) == it->second.end()) {
                chosen = it->second.front();
                if (twins && twins->empty() && it->second.size() > 1) {
                    for (const std::string& twin : it->second) {
                        const std::string shown = out + twin;
                        twins->push_back(isAscii(shown) ? shown : utf8ToGame(shown));
                    }
                    std::sort(twins->begin(), twins->end());
                }
            }
        }
        out += chosen;
        if (slash < path.size()) out += '/';
        pos = slash + 1;
    }
    return out;
}

}  // namespace

std::string toOsPath(const std::string& enginePath) {
    std::string path = toUtf8Path(enginePath);
    if (path.empty()) return path;
    struct stat st;
    if (statPath(path, st).ok()) return path;
    return resolveCase(path);
}

std::optional<std::string> toOsName(const std::string& enginePath) {
    std::string utf8;
    if (convertPath(enginePath, utf8).failed() || utf8.find('\0') != std::string::npos) return std::nullopt;
    return utf8;
}

std::string toEnginePath(const std::string& osPath) {
    std::string game = isAscii(osPath) ? osPath : utf8ToGame(osPath);
    std::replace(game.begin(), game.end(), '/', '\\');
    return game;
}

std::string toShownPath(const std::string& enginePath) {
    const std::string utf8 = toUtf8Path(enginePath);
    return isAscii(utf8) ? utf8 : utf8ToGame(utf8);
}

std::FILE* openFile(const std::string& enginePath, const char* mode) {
    CReadMatch match;
    return openFile(enginePath, mode, match);
}

std::FILE* openFile(const std::string& enginePath, const char* mode, CReadMatch& match) {
    match = CReadMatch();
    const bool writes = std::strpbrk(mode, "wa+") != nullptr;
    std::FILE* f = nullptr;
    if (writes) {
        // A write must land on the file that exists under another case, not create a twin.
        std::string osPath = toOsPath(enginePath);
        if (osPath.empty()) return nullptr;
        f = std::fopen(osPath.c_str(), mode);
        mendListing(AT_FDCWD, osPath);
    } else {
        // Reads try the exact name first: one system call when it is there or plainly missing.
        std::string osPath = toUtf8Path(enginePath);
        if (osPath.empty()) return nullptr;
        f = std::fopen(osPath.c_str(), mode);
        if (!f && (errno == ENOENT || errno == ENOTDIR)) {
            const std::string resolved = resolveCase(osPath, &match.twins);
            if (resolved != osPath) f = std::fopen(resolved.c_str(), mode);
        }
    }
    if (!f) return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

std::string fileIdentity(std::FILE* stream) {
    struct stat st;
    if (!stream || fstat(fileno(stream), &st) != 0) return "";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

CFileStamp fileStamp(std::FILE* stream) {
    const struct timespec now = detail::fileClock();
    struct stat st;
    if (!stream || fstat(fileno(stream), &st) != 0) return {};
    auto seconds = [](const struct timespec& t) {
        return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec);
    };
    return {std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + " " + std::to_string(st.st_size) +
                " " + seconds(st.st_mtim) + " " + seconds(st.st_ctim),
            detail::settledAt(now, st)};
}

bool fileExists(const std::string& enginePath) {
    struct stat st;
    return statPath(toOsPath(enginePath), st).ok();
}

bool isDirectory(const std::string& enginePath) {
    struct stat st;
    return statPath(toOsPath(enginePath), st).ok() && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& enginePath) {
    struct stat st;
    return statPath(toOsPath(enginePath), st).ok() && S_ISREG(st.st_mode);
}

int64_t fileSize(const std::string& enginePath) {
    struct stat st;
    if (statPath(toOsPath(enginePath), st).failed() || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

Outcome fileModificationTime(const std::string& enginePath, int64_t& seconds) {
    struct stat st;
    if (statPath(toOsPath(enginePath), st).failed()) return Outcome::failure();
    seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    return Outcome::success();
}

Outcome diskFreeBytes(const std::string& enginePath, uint64_t& bytes) {
    const std::string osPath = toOsPath(enginePath);
    const size_t slash = osPath.rfind('/');
    const std::string directory = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : osPath.substr(0, slash);
    struct statvfs disk;
    if (::statvfs(directory.c_str(), &disk) != 0) return Outcome::failure();
    bytes = static_cast<uint64_t>(disk.f_bavail) * static_cast<uint64_t>(disk.f_frsize);
    return Outcome::success();
}

Outcome createDirectory(const std::string& enginePath) {
    std::string osPath = toOsPath(enginePath);
    if (osPath.empty()) return Outcome::failure();
    bool failed = ::mkdir(osPath.c_str(), 0777) != 0;
    mendListing(AT_FDCWD, osPath);
    return Outcome::failureIf(failed);
}

Outcome removeFile(const std::string& enginePath) {
    std::string osPath = toOsPath(enginePath);
    if (osPath.empty()) return Outcome::failure();
    forgetListing(AT_FDCWD, osPath);
    bool failed = std::remove(osPath.c_str()) != 0;
    mendListing(AT_FDCWD, osPath);
    return Outcome::failureIf(failed);
}

Outcome renameFile(const std::string& fromEnginePath, const std::string& toEnginePathArg) {
    std::string from = toOsPath(fromEnginePath);
    std::string to = toOsPath(toEnginePathArg);
    if (from.empty() || to.empty()) return Outcome::failure();
    // A folder replaced by the rename goes; the one renamed keeps its entries under the new name.
    forgetListing(AT_FDCWD, to);
    bool failed = detail::renameSynced(from, to).failed();
    mendListing(AT_FDCWD, from);
    mendListing(AT_FDCWD, to);
    return Outcome::failureIf(failed);
}

std::string getCurrentDirectory() {
    std::vector<char> buf(PATH_MAX);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE || buf.size() > (1u << 20)) return std::string();
        buf.resize(buf.size() * 2);
    }
    return toEnginePath(buf.data());
}

Outcome setCurrentDirectory(const std::string& enginePath) {
    std::string osPath = toOsPath(enginePath);
    if (osPath.empty() || ::chdir(osPath.c_str()) != 0) return Outcome::failure();
    // Listings are kept by folder, not by path; but a relative name now means another file.
    detail::countChange();
    return Outcome::success();
}

std::string getExecutableOsPath() {
    std::vector<char> buf(PATH_MAX);
    while (true) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return std::string();
        if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), n);
        if (buf.size() > (1u << 20)) return std::string();
        buf.resize(buf.size() * 2);
    }
}

std::string getExecutablePath() {
    const std::string osPath = getExecutableOsPath();
    return osPath.empty() ? osPath : toEnginePath(osPath);
}

}  // namespace velorin::platform
