#include "platform/files/resolved_path.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/files/fs.h"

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

std::optional<std::string> pathBelow(const std::string& path, const std::string& folder) {
    const std::optional<std::string> rest = detail::pathBelowOs(toOsPath(path), toOsPath(folder));
    if (!rest) return std::nullopt;
    return toEnginePath(*rest);
}

bool isSameOrBelow(const std::string& path, const std::string& folder) {
    return sameOrBelow(path, folder, '\\') || pathBelow(path, folder).has_value();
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

std::optional<std::string> pathBelowOs(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return std::nullopt;
    if (sameOrBelow(path, folder, '/')) {
        std::string rest = path.substr(std::min(path.size(), folder.size()));
        if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
        return rest;
    }
    struct stat wanted {};
    if (::stat(folder.c_str(), &wanted) != 0) return std::nullopt;
    // Up from the path, level by level: its levels are real folders (links followed), so each parent
    // by the text is the parent on disk.
    std::string at = path;
    std::string rest;
    for (;;) {
        struct stat status {};
        if (::stat(at.c_str(), &status) == 0 && status.st_dev == wanted.st_dev &&
            status.st_ino == wanted.st_ino)
            return rest;
        const size_t slash = at.rfind('/');
        if (at == "/" || slash == std::string::npos) return std::nullopt;
        const std::string level = at.substr(slash + 1);
        rest = rest.empty() ? level : level + "/" + rest;
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
}

std::string realOsPath(const std::string& osPath) {
    char* real = ::realpath(osPath.c_str(), nullptr);
    if (!real) return "";
    std::string text = real;
    std::free(real);
    return text;
}

bool osComponents(const std::string& path, std::vector<std::string>& out) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string component = path.substr(start, end - start);
        if (component == "..") return false;
        if (!component.empty() && component != ".") out.push_back(std::move(component));
        start = end + 1;
    }
    return true;
}

}  // namespace detail

namespace {

std::string joinedComponents(const std::vector<std::string>& components, size_t from) {
    std::string out;
    for (size_t i = from; i < components.size(); ++i) out += (out.empty() ? "" : "/") + components[i];
    return out;
}

std::string absoluteFolder(const std::string& enginePath) {
    return detail::absoluteOsPath(enginePath.empty() ? std::string() : toOsPath(enginePath));
}

}  // namespace

std::string realFolder(const std::string& enginePath) {
    return detail::realOsPath(absoluteFolder(enginePath));
}

std::optional<std::string> osPathBelow(const std::string& folder, const std::string& relative) {
    const std::optional<std::string> converted = toOsName(relative);
    if (!converted) return std::nullopt;
    std::vector<std::string> components;
    if (!detail::osComponents(*converted, components) || components.empty()) return std::nullopt;
    // Each component that exists is taken in the case the disk has it, as every other lookup does.
    const std::string base = absoluteFolder(folder);
    const std::string matched = toOsPath(toEnginePath(base + "/" + joinedComponents(components, 0)));
    std::vector<std::string> found;
    if (detail::isSameOrBelowOs(matched, base) && matched.size() > base.size() &&
        detail::osComponents(matched.substr(base.size()), found) && found.size() == components.size())
        components = std::move(found);
    return joinedComponents(components, 0);
}

bool reachesFolder(const std::string& base, const std::string& relative, const std::string& folderReal,
                   std::string& rest) {
    std::vector<std::string> components;
    if (folderReal.empty() || !detail::osComponents(relative, components)) return false;
    std::string prefix = absoluteFolder(base);
    for (size_t i = 0; i < components.size(); ++i) {
        prefix += (prefix == "/" ? "" : "/") + components[i];
        const std::string real = detail::realOsPath(toOsPath(toEnginePath(prefix)));
        // Nothing below a missing level exists to be reached.
        if (real.empty()) return false;
        if (!detail::isSameOrBelowOs(real, folderReal)) continue;
        rest = real.substr(folderReal.size() == 1 ? 1 : folderReal.size());
        if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
        const std::string below = joinedComponents(components, i + 1);
        rest += (rest.empty() || below.empty() ? "" : "/") + below;
        // The levels below, in the case the disk has them; matched by name, no link followed.
        const std::string matched = toOsPath(toEnginePath(folderReal + "/" + rest));
        if (matched.size() > folderReal.size() + 1 && detail::isSameOrBelowOs(matched, folderReal))
            rest = matched.substr(folderReal.size() + 1);
        return true;
    }
    return false;
}

}  // namespace velorin::platform
