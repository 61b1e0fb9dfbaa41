/*
 * Finds a helper program by walking the search path itself. It resolves each folder and the
 * program's own target, and skips any that resolves into the current working folder. The search
 * path is PATH, or the confstr default when PATH is unset.
 */
#include "platform/system/program_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files/resolved_path.h"

namespace velorin::platform {
namespace {

std::string searchPath() {
    if (const char* value = std::getenv("PATH")) return value;
    // The size confstr gives counts the terminating NUL, hence the resize by one; 0 means there is
    // no default.
    const size_t size = ::confstr(_CS_PATH, nullptr, 0);
    if (size == 0) return "";
    std::string text(size, '\0');
    ::confstr(_CS_PATH, text.data(), size);
    text.resize(size - 1);
    return text;
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string findProgramOnPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return "";
    const std::string working = detail::realOsPath(".");
    const auto outsideWorking = [&](const std::string& path) {
        // An unresolved path never counts as outside. When the working folder itself cannot be
        // resolved, every resolved path does.
        return !path.empty() && (working.empty() || !detail::isSameOrBelowOs(path, working));
    };
    const std::string entries = searchPath();
    size_t start = 0;
    // The <= lets a trailing ':' yield a final empty entry, which is skipped.
    while (start <= entries.size()) {
        size_t end = entries.find(':', start);
        if (end == std::string::npos) end = entries.size();
        const std::string entry = entries.substr(start, end - start);
        start = end + 1;
        if (entry.empty() || entry[0] != '/') continue;
        const std::string folder = detail::realOsPath(entry);
        if (!outsideWorking(folder)) continue;
        const std::string program = folder + (folder == "/" ? "" : "/") + name;
        // The program itself may be a link; where it leads counts as well.
        if (isExecutableFile(program) && outsideWorking(detail::realOsPath(program))) return program;
    }
    return "";
}

}  // namespace velorin::platform
