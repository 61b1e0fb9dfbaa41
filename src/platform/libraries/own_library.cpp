/*
 * Opens one of the program's own shared libraries and looks up a single entry symbol in it. It
 * tries the copy beside the running executable first, then the build path. On failure the error
 * holds every dlopen message joined with semicolons, or a not-found message when neither file
 * exists.
 */
#include "platform/libraries/own_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "platform/files/fs.h"

namespace velorin::platform::detail {
namespace {

void* openOwnLibrary(const std::string& name, const std::string& buildPath, std::string& error) {
    std::vector<std::string> paths;
    const std::string exe = getExecutableOsPath();
    const size_t slash = exe.rfind('/');
    if (slash != std::string::npos) paths.push_back(exe.substr(0, slash + 1) + name);
    if (!buildPath.empty()) paths.push_back(buildPath);
    std::string errors;
    for (const std::string& path : paths) {
        // A missing file is skipped without a message, so only files that exist but fail to load
        // add to the reported errors.
        if (::access(path.c_str(), F_OK) != 0) continue;
        // RTLD_NOW resolves every symbol now, so a missing dependency fails here rather than at a
        // later call.
        if (void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
        errors += errors.empty() ? "" : "; ";
        errors += ::dlerror();
    }
    error = errors.empty() ? name + " not found" : errors;
    return nullptr;
}

}  // namespace

void* openOwnLibraryEntry(const std::string& name, const std::string& buildPath, const char* entry,
                          std::string& error) {
    void* library = openOwnLibrary(name, buildPath, error);
    if (!library) return nullptr;
    void* function = ::dlsym(library, entry);
    if (!function) error = name + " has no entry point " + entry;
    return function;
}

}  // namespace velorin::platform::detail
