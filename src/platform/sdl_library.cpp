// The sdl backend lives in a shared library of its own (libvelorin_sdl.so), loaded only when a window is
// asked for: SDL and the fifty libraries below it would otherwise be loaded and relocated at every
// start, headless runs included, for nothing. The library calls back into this program's platform
// layer, whose symbols every program that links the platform exports (src/platform/CMakeLists.txt).
#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/fs.h"

namespace velorin::platform::detail {
namespace {

constexpr char kLibraryName[] = "libvelorin_sdl.so";

// Beside the running program (where it is installed, and where the build puts it next to the engine),
// then where the build tree made it (for tests and benchmarks in other folders).
std::vector<std::string> candidates() {
    std::vector<std::string> paths;
    const std::string exe = getExecutableOsPath();
    const size_t slash = exe.rfind('/');
    if (slash != std::string::npos) paths.push_back(exe.substr(0, slash + 1) + kLibraryName);
#ifdef VELORIN_SDL_LIBRARY
    paths.emplace_back(VELORIN_SDL_LIBRARY);
#endif
    return paths;
}

void* openLibrary() {
    std::string errors;
    for (const std::string& path : candidates()) {
        if (::access(path.c_str(), F_OK) != 0) continue;
        // Never closed: SDL keeps threads and exit handlers of its own.
        if (void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
        errors += errors.empty() ? "" : "; ";
        errors += ::dlerror();
    }
    diagnostic("the sdl backend library cannot load: " +
               (errors.empty() ? std::string(kLibraryName) + " not found" : errors));
    return nullptr;
}

}  // namespace

std::unique_ptr<BackendImpl> makeSdlBackend() {
    static void* const library = openLibrary();
    if (!library) return nullptr;
    using Make = BackendImpl* (*)();
    auto make = reinterpret_cast<Make>(::dlsym(library, "velorinMakeSdlBackend"));
    if (!make) {
        diagnostic("the sdl backend library has no entry point");
        return nullptr;
    }
    return std::unique_ptr<BackendImpl>(make());
}

}  // namespace velorin::platform::detail
