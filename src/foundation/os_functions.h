#pragma once
// What the engine needs from the operating system beyond windows and files: the OS version,
// opening a document or URL, native plug-ins, special folders, installed fonts, file times, the
// current directory and creating a file together with its missing directories. Paths are engine
// paths (game charset, '\' separators); failures are reported only through the results, except
// where a function says otherwise.
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/files/guarded_path.h"
#include "platform/outcome.h"

namespace velorin {

// Always false: there is no Windows 9x here.
bool isWin9x();
// The OS's major and minor version. True on failure.
[[nodiscard]] bool getWindowsVersion(int& major, int& minor);
// Opens a document or URL with its associated program. Returns a value above 32 on success and
// 32 or less on failure, as the original's shell call did.
int shellOpen(const std::string& target);
// Calls `function` (a C function from text to text) of the native plug-in `library`, loaded once
// per name, and frees the result through the plug-in's "Delete". The empty text when the library
// or function is missing, the function returns null, or the plug-in has no "Delete".
// `failure` (when given) tells why the text is empty.
// TWO_LIBRARIES: two files answer the name (platform/libraries/nativelibrary.h), so neither loads.
enum class NativeCallFailure { NONE, NO_LIBRARY, NO_FUNCTION, NULL_RESULT, NO_DELETE, TWO_LIBRARIES };
std::string callNativeFunction(const std::string& library, const std::string& function,
                               const std::string& argument, NativeCallFailure* failure = nullptr);
// Unloads every plug-in library (at shutdown).
void freeNativeModules();
// The path of a special folder by CSIDL number (numbers in platform/files/known_folders.h), without a
// trailing separator; the empty text when there is none.
std::string getSpecialFolderPath(int csidl);
// Appends the installed font families' names that pass the filters, each name once.
void enumerateFonts(std::vector<std::string>& list, bool skipVertical, bool trueTypeOnly, bool fixedPitchOnly,
                    bool shiftJisOnly);
// The last-write time of a regular file as mktime of its local broken-down time (day of the year
// and daylight-saving flag 0), and that record when `record` is given; 0 when the file is missing.
std::time_t getFileTime(const std::string& path, std::tm* record = nullptr);
// The same for a file the file guard judged.
std::time_t getFileTime(const platform::CGuardedPath& path, std::tm* record = nullptr);
// Makes the path the current directory; a failure is reported on stderr, and the directory stays.
void setCurrentDirectory(const std::string& path);
// Creates every missing directory above the file, then creates (truncates) the file. With
// `handle` the open file is handed over (the caller closes it). True on failure. A '\' that is
// the trail byte of a multibyte character in the game's charset does not end a level.
[[nodiscard]] bool createFileWithDirectories(const std::string& path, std::FILE** handle = nullptr);
// Creates every missing directory above the file, as createFileWithDirectories does, without
// creating the file. Fails when the file's directory does not exist afterwards.
[[nodiscard]] Outcome createParentDirectories(const std::string& path);
// Writes the bytes as the whole content of path without ever leaving it half written: they go to a
// temporary file beside it (missing directory levels created), are synced to disk, and the temporary
// file is renamed over path. A failure leaves path its old content and no temporary file.
[[nodiscard]] Outcome writeFileReplacing(const std::string& path, const void* data, size_t size);
// Creates every missing level of a directory path, the last one included; fails when the
// directory does not exist afterwards.
[[nodiscard]] Outcome createDirectories(const std::string& path);

}  // namespace velorin
