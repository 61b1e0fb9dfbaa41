#pragma once
// C libraries loaded with dlopen at their first call rather than by the program loader, so that a run
// that never needs them never maps them (nor the libraries below them).
//
// A file of the platform defines each function of the library that the engine calls under its own
// name with VELORIN_FORWARD; the engine includes the library's header and calls it as usual. The
// first call opens the library; each function looks its target up once. A library that cannot be
// loaded is reported once on stderr, and its functions then return the failure value given.

namespace velorin::platform {

// Opens the library `soname` for a VELORIN_LAZY_LIBRARY accessor. Null, with one line on stderr,
// when it cannot be loaded.
void* openLazyLibrary(const char* soname);
// The function `name` of a library openLazyLibrary opened; null when the library or the name is
// missing.
void* lookUpLazy(void* library, const char* name);

}  // namespace velorin::platform

// Defines `accessor()`, which opens `soname` on its first call and then returns the same handle.
#define VELORIN_LAZY_LIBRARY(accessor, soname)                                     \
    namespace {                                                                    \
    void* accessor() {                                                             \
        static void* const library = ::velorin::platform::openLazyLibrary(soname); \
        return library;                                                            \
    }                                                                              \
    }

#define VELORIN_LAZY_TARGET(library, name) \
    static auto* const target =            \
        reinterpret_cast<decltype(&name)>(::velorin::platform::lookUpLazy(library(), #name))

// Defines `name` to forward to the library's function of that name, or to return `failure` without
// it.
#define VELORIN_FORWARD(library, failure, result, name, parameters, arguments) \
    extern "C" result name parameters {                                        \
        VELORIN_LAZY_TARGET(library, name);                                    \
        if (!target) return failure;                                           \
        return target arguments;                                               \
    }
#define VELORIN_FORWARD_VOID(library, name, parameters, arguments) \
    extern "C" void name parameters {                              \
        VELORIN_LAZY_TARGET(library, name);                        \
        if (target) target arguments;                              \
    }
