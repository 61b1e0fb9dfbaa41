// The sdl backend lives in a shared library of its own (libvelorin_sdl.so), loaded only when a window is
// asked for: SDL and the fifty libraries below it would otherwise be loaded and relocated at every
// start, headless runs included, for nothing. The library calls back into this program's platform
// layer, whose symbols every program that links the platform exports (src/platform/CMakeLists.txt).
#include <string>

#include "platform/backend.h"
#include "platform/libraries/own_library.h"
#include "platform/window/message_box_picture.h"

namespace velorin::platform::detail {
namespace {

using Make = BackendImpl* (*)();

// The library draws its message boxes with MessageBoxPicture, which the program itself never calls:
// naming it here links it into every program that can load the library.
[[gnu::used]] const auto kMessageBoxPicture = &MessageBoxPicture::create;

Make loadMake() {
#ifdef VELORIN_SDL_LIBRARY
    const std::string buildPath = VELORIN_SDL_LIBRARY;
#else
    const std::string buildPath;
#endif
    std::string error;
    // Never closed: SDL keeps threads and exit handlers of its own.
    auto make = reinterpret_cast<Make>(
        openOwnLibraryEntry("libvelorin_sdl.so", buildPath, "velorinMakeSdlBackend", error));
    if (!make) diagnostic("the sdl backend library cannot load: " + error);
    return make;
}

}  // namespace

std::unique_ptr<BackendImpl> makeSdlBackend() {
    static const Make make = loadMake();
    if (!make) return nullptr;
    return std::unique_ptr<BackendImpl>(make());
}

}  // namespace velorin::platform::detail
