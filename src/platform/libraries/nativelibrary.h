#pragma once
// Native plug-in libraries: shared objects loaded from inside the game folder only.
#include <string>
#include <vector>

namespace velorin::platform {

// Loads the plug-in `name` from `gameFolder` (both in engine form). The name must be a plain file
// name: one holding "/", "\", ":" or "..", or an empty one, is refused. A Windows name "x.dll"
// looks for "x.so", then "libx.so" (any other name for name + ".so", then "lib" + name + ".so"; a
// name ending ".so" for itself), each matched without regard to ASCII case, and the file must
// resolve to a place inside the game folder. A name that two files answer (both names tried, or two
// spellings of one) loads neither. Returns an opaque handle, or nullptr (a library that
// exists but cannot load is reported on stderr). Loading the same file twice gives the same handle.
void* loadNativeLibrary(const std::string& gameFolder, const std::string& name);
struct CNativeLibraryFile;
// The file loadNativeLibrary loads for the plug-in `name`, chosen as it chooses, so that a check
// judges the file that will load.
struct CNativeLibraryFile {
    // Its real OS path; empty when no file answers (or the name is refused).
    std::string path;
    // Another file answers the name as well (a second of the names tried, another spelling): which
    // one would load is the order of the tries, not the name's choice. Nothing loads then.
    bool ambiguous = false;
    // When ambiguous, the files that answer, relative to the game folder, as a log line shows them.
    std::vector<std::string> answers;
    // Why the name itself is refused; empty when it is not.
    std::string refused;
};
CNativeLibraryFile findNativeLibrary(const std::string& gameFolder, const std::string& name);
// Loads the file found for the plug-in `name`, as loadNativeLibrary does.
void* loadNativeLibrary(const CNativeLibraryFile& file, const std::string& name);
// The file names loadNativeLibrary tries for the plug-in `name`, in its order. Each ends in ".so",
// whatever the case of the letters ("x.dll" tries "x.so", then "libx.so").
std::vector<std::string> nativeLibraryFiles(const std::string& name);
// The address of a function that the library file itself defines and exports, or nullptr: a name
// that resolves into another object (the C library, any dependency) or to data is not found.
void* findNativeSymbol(void* library, const std::string& symbol);
// Unloads every library loadNativeLibrary loaded.
void unloadNativeLibraries();

}  // namespace velorin::platform
