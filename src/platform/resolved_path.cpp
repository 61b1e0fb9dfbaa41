#include "platform/resolved_path.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/fs.h"

namespace velorin::platform {
namespace {

// By the texts. A double-byte character may end in the separator's byte, but `path` starts with the
// same bytes as `folder`, which split into the same characters, so the byte after `folder` starts a
// character of its own and is a real separator.
bool sameOrBelow(const std::string& path, const std::string& folder, char separator) {
    if (path.empty() || folder.empty()) return false;
    if (folder.size() == 1 && folder[0] == separator) return path[0] == separator;
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == separator);
}

// The deepest part of the absolute `path` that exists, resolved, with the rest appended as written.
std::string followExistingPart(const std::string& path) {
    std::string existing = path;
    std::string rest;
    for (;;) {
        const std::string real = detail::realOsPath(existing);
        if (!real.empty()) return real == "/" && !rest.empty() ? rest : real + rest;
        const size_t slash = existing.rfind('/');
        if (slash == std::string::npos || existing == "/") return path;
        rest = existing.substr(slash) + rest;
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
}

}  // namespace

std::string resolvePath(const std::string& enginePath, bool followLinks) {
    const std::string osPath = enginePath.empty() ? std::string() : toOsPath(enginePath);
    if (osPath.empty()) return "";
    std::string path = std::filesystem::path(detail::absoluteOsPath(osPath)).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return toEnginePath(followLinks ? followExistingPart(path) : path);
}

bool isSameOrBelow(const std::string& path, const std::string& folder) {
    return sameOrBelow(path, folder, '\\');
}

namespace detail {

std::string absoluteOsPath(const std::string& osPath) {
    if (!osPath.empty() && osPath[0] == '/') return osPath;
    std::vector<char> buffer(PATH_MAX);
    if (!::getcwd(buffer.data(), buffer.size())) return osPath;
    const std::string directory = buffer.data();
    return osPath.empty() ? directory : directory + (directory == "/" ? "" : "/") + osPath;
}

bool isSameOrBelowOs(const std::string& path, const std::string& folder) {
    return sameOrBelow(path, folder, '/');
}

std::string realOsPath(const std::string& osPath) {
    char* real = ::realpath(osPath.c_str(), nullptr);
    if (!real) return "";
    std::string text = real;
    std::free(real);
    return text;
}

}  // namespace detail

}  // namespace velorin::platform
