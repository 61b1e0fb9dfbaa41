/*
 * Wraps platform calls behind the engine's interface and maps their Outcome results onto the
 * conventions callers expect, such as true on failure or shell codes above 32. Directory creation
 * goes through createLevels, which walks a backslash path one character at a time in the game
 * charset and creates each prefix that ends before a separator. Native plug-ins are loaded once
 * per name into a process-wide map, which freeNativeModules clears after the platform unloads
 * them. File times become a local broken-down record through fileTimeRecord.
 */
#include "foundation/os_functions.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

#include "foundation/dynamic_variables.h"
#include "foundation/name_key.h"
#include "platform/files/fs.h"
#include "platform/files/known_folders.h"
#include "platform/fonts/fonts.h"
#include "platform/libraries/nativelibrary.h"
#include "platform/system/charset.h"
#include "platform/system/osversion.h"
#include "platform/system/shellopen.h"

namespace velorin {

namespace {

// Creates the directory before every separator of `path` that is a character of its own.
// Existing levels and names that are no directory (a leading "\" gives "") fail harmlessly.
// Returns the position of the last such separator (npos when there is none).
std::size_t createLevels(const std::string& path) {
    const int kind = platform::gameCharset();
    std::size_t last = std::string::npos;
    for (std::size_t i = 0; i < path.size();) {
        const std::size_t length = nameCharacterLength(path, i, kind);
        // i > 0 skips a leading separator, whose prefix would be empty: "a\b\c.txt" creates "a"
        // then "a\b" and returns 3.
        if (length == 1 && path[i] == '\\' && i > 0) {
            (void)platform::createDirectory(path.substr(0, i));
            last = i;
        }
        i += length;
    }
    return last;
}

std::string withBackslashes(std::string path) {
    // This is a byte-wise replacement done before createLevels, so afterwards only '\' has to be
    // looked for.
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Plug-in libraries by the name the script gave, compared byte for byte.
std::map<std::string, void*>& nativeModules() {
    static std::map<std::string, void*> modules;
    return modules;
}

// The shell call's convention: above 32 is success.
constexpr int kShellOpenSucceeded = 33;
constexpr int kShellOpenFailed = 2;

}  // namespace

bool isWin9x() { return false; }

// The failed() flag is returned as it is, so true means the version could not be read.
bool getWindowsVersion(int& major, int& minor) { return platform::getOsVersion(major, minor).failed(); }

int shellOpen(const std::string& target) {
    // Maps onto the shell convention: 33 on success, 2 on failure.
    return platform::shellOpen(target).failed() ? kShellOpenFailed : kShellOpenSucceeded;
}

std::string callNativeFunction(const std::string& library, const std::string& function,
                               const std::string& argument, NativeCallFailure* failure) {
    NativeCallFailure ignored;
    NativeCallFailure& why = failure ? *failure : ignored;
    // The failure is reset first, so a caller sees NONE whenever text is returned.
    why = NativeCallFailure::NONE;
    auto& modules = nativeModules();
    auto it = modules.find(library);
    // Only a successful load is cached; a missing or ambiguous library is searched for again on
    // the next call.
    if (it == modules.end()) {
        const platform::CNativeLibraryFile file =
            platform::findNativeLibrary(CDynamicVariables::getInstance().getString("GameDataPath"), library);
        if (file.ambiguous) {
            why = NativeCallFailure::TWO_LIBRARIES;
            return "";
        }
        void* handle = platform::loadNativeLibrary(file, library);
        if (!handle) {
            why = NativeCallFailure::NO_LIBRARY;
            return "";
        }
        it = modules.emplace(library, handle).first;
    }
    using Function = const char* (*)(const char*);
    using Delete = void (*)(const char*);
    // The function is looked up on every call; only the library handle is kept.
    auto call = reinterpret_cast<Function>(platform::findNativeSymbol(it->second, function));
    if (!call) {
        why = NativeCallFailure::NO_FUNCTION;
        return "";
    }
    const char* returned = call(argument.c_str());
    if (!returned) {
        why = NativeCallFailure::NULL_RESULT;
        return "";
    }
    // "Delete" is taken from the same library, so the returned text goes back to the plug-in that
    // produced it.
    auto release = reinterpret_cast<Delete>(platform::findNativeSymbol(it->second, "Delete"));
    // Without "Delete" the text cannot be freed by its owner, so it is neither used nor freed.
    if (!release) {
        why = NativeCallFailure::NO_DELETE;
        return "";
    }
    // The text is copied before release, because it is not touched after "Delete".
    std::string copy = returned;
    release(returned);
    return copy;
}

void freeNativeModules() {
    // The platform unloads first, then the name map is emptied, so a later call loads the library
    // again.
    platform::unloadNativeLibraries();
    nativeModules().clear();
}

std::string getSpecialFolderPath(int csidl) { return platform::getSpecialFolderPath(csidl); }

void enumerateFonts(std::vector<std::string>& list, bool skipVertical, bool trueTypeOnly, bool fixedPitchOnly,
                    bool shiftJisOnly) {
    for (const platform::FontFamily& family : platform::enumerateFontFamilies()) {
        // Family names starting with '@' are dropped when skipVertical is set.
        if (skipVertical && !family.name.empty() && family.name[0] == '@') continue;
        if (trueTypeOnly && !family.scalable) continue;
        if (fixedPitchOnly && !family.fixedPitch) continue;
        if (shiftJisOnly && !family.japanese) continue;
        // Names already in list, including those there before the call, are not added again.
        if (std::find(list.begin(), list.end(), family.name) != list.end()) continue;
        list.push_back(family.name);
    }
}

void setCurrentDirectory(const std::string& path) {
    // The caller goes on in the directory it was in, reading or writing other files than it means
    // to: worth a line.
    if (platform::setCurrentDirectory(path).failed()) {
        // The path is converted to UTF-8 for the message only.
        std::fprintf(stderr, "velorin: cannot make \"%s\" the current directory\n",
                     platform::gameToUtf8(path).c_str());
    }
}

namespace {

std::time_t fileTimeRecord(int64_t seconds, std::tm* record) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    const std::tm* local = std::localtime(&time);
    // A time that localtime cannot represent gives 0, the same as a missing file.
    if (!local) return 0;
    std::tm fields = *local;
    fields.tm_yday = 0;
    fields.tm_isdst = 0;
    // record receives the fields before mktime sees them, so its tm_yday and tm_isdst stay 0 as
    // set here.
    if (record) *record = fields;
    // With tm_isdst 0, mktime reads the fields as standard time.
    return std::mktime(&fields);
}

}  // namespace

std::time_t getFileTime(const std::string& path, std::tm* record) {
    int64_t seconds = 0;
    // Only a regular file counts, so a directory at path gives 0.
    if (!platform::isRegularFile(path) || platform::fileModificationTime(path, seconds).failed()) return 0;
    return fileTimeRecord(seconds, record);
}

std::time_t getFileTime(const platform::CGuardedPath& path, std::tm* record) {
    int64_t seconds = 0;
    // There is no regular-file check on this path; only the modification time must be readable.
    if (platform::fileModificationTime(path, seconds).failed()) return 0;
    return fileTimeRecord(seconds, record);
}

bool createFileWithDirectories(const std::string& path, std::FILE** handle) {
    const std::string converted = withBackslashes(path);
    createLevels(converted);
    std::FILE* file = platform::openFile(converted, "wb");
    // True means failure here, and any directories created before it stay.
    if (!file) return true;
    if (handle) {
        *handle = file;
    } else {
        // Without handle the file is closed at once, so it is left created and empty.
        std::fclose(file);
    }
    return false;
}

Outcome createParentDirectories(const std::string& path) {
    const std::string converted = withBackslashes(path);
    const std::size_t last = createLevels(converted);
    // Succeeds when there is no separator, so the file sits in the current directory, or when the
    // prefix up to the last separator is a directory.
    return Outcome::successIf(last == std::string::npos || platform::isDirectory(converted.substr(0, last)));
}

Outcome writeFileReplacing(const std::string& path, const void* data, size_t size) {
    // A directory failure returns before replaceFile runs; replaceFile's error text is dropped and
    // only its Outcome is returned.
    if (createParentDirectories(path).failed()) return Outcome::failure();
    std::string error;
    return platform::replaceFile(withBackslashes(path),
                                 {std::string_view(static_cast<const char*>(data), size)}, error);
}

Outcome createDirectories(const std::string& path) {
    std::string converted = withBackslashes(path);
    // The appended '\' makes createLevels create the last level too: "a\b" becomes "a\b\",
    // creating "a" and then "a\b".
    createLevels(converted + "\\");
    return Outcome::successIf(platform::isDirectory(converted));
}

}  // namespace velorin
