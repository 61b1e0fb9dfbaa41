// The helper library of the run-path plug-in, which the plug-in names as "helperlib" (no ".so"). The
// second build of it, a stranger's, leaves a marker file when it is loaded, at the path that
// VELORIN_HELPER_MARKER names.
#include <cstdio>
#include <cstdlib>

extern "C" int helperAnswer() { return 42; }

#ifdef VELORIN_STRANGE_HELPER
__attribute__((constructor)) static void leaveMarker() {
    if (const char* path = std::getenv("VELORIN_HELPER_MARKER")) {
        if (std::FILE* marker = std::fopen(path, "w")) std::fclose(marker);
    }
}
#endif
