/*
 * Opens lazily loaded libraries and finds their functions; a failed open prints one stderr line
 * and returns null, which lookUpLazy then passes on as null.
 */
#include "platform/libraries/lazy_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace velorin::platform {

void* openLazyLibrary(const char* soname) {
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) std::fprintf(stderr, "velorin: %s cannot be loaded: %s\n", soname, dlerror());
    return library;
}

// A null handle from a failed open yields null without calling dlsym, so each forwarder returns
// its failure value.
void* lookUpLazy(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }

}  // namespace velorin::platform
