#pragma once
// File-system access at the OS boundary. Every function takes and returns paths in engine form: the
// game's character set with '\' as separator. The OS sees UTF-8 with '/'. Game data was authored on a
// case-insensitive file system, so when a path does not exist exactly, each component is matched
// without regard to ASCII case against listings of the folders that answer what each folder holds
// now, whichever process changed it (folder_listings.h).
//
// These calls take the engine's own names (its settings, its folders, the files it names itself) and
// follow links wherever they lead: they confine nothing. A name that a script, a save or a peer gives
// is written, deleted or read only through the file guard (foundation/file_guard.h), whose paths the
// calls of guarded_path.h take: they reach the save folder through the handle kept of it.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.h"

namespace velorin::platform {

// The OS form of an engine path: converted to UTF-8, '\' turned into '/', and, when the exact path
// does not exist, every component that differs only in case replaced by the one on disk. Components
// that match nothing stay as given (so a path to a file not yet created keeps its existing directories).
std::string toOsPath(const std::string& enginePath);
// The OS form of an engine path as written (UTF-8, '/' separators), nothing matched on disk. Empty
// when it does not convert, or holds a NUL (the OS would see only the bytes before it).
std::optional<std::string> toOsName(const std::string& enginePath);
// The engine form of an OS path: UTF-8 to the game's charset, '/' turned into '\'.
std::string toEnginePath(const std::string& osPath);
// An engine path as a person should read it, in a message: the OS form ('/' separators, nothing
// resolved on disk) in the game's charset. The Japanese faces draw '\' as a yen sign, so an engine
// path shown as it is reads "¥home¥...".
std::string toShownPath(const std::string& enginePath);

// Opens a regular file with an fopen mode ("rb", "wb", "ab", ...; "x" creates it exclusively, failing
// when anything, a link too, has that name). Null on failure; opening a directory fails. Modes that
// write forget the cached listings.
std::FILE* openFile(const std::string& enginePath, const char* mode);
// How a read found its file, so that a check can judge the file a name opens as the read does.
struct CReadMatch {
    // The names on disk that differ from the name as given only in case, when there was more than one
    // (which one opened is the order of the listing, not the name): as a log line shows them (the
    // game's charset, '/' separators), each the path up to the component that had them, in name order.
    // Empty when the name was there as given or only one name answered it.
    std::vector<std::string> twins;
};
// The same for a read ("rb"), saying in `match` how the name was found.
std::FILE* openFile(const std::string& enginePath, const char* mode, CReadMatch& match);
// What identifies an open file whatever name opened it (its device and file number); empty when the
// stream tells nothing.
std::string fileIdentity(std::FILE* stream);

// What tells the content an open file has from any other it had or will have: its identity, size and
// change times. Not `settled` while the file changed in the clock tick the stamp was taken in: a
// second change in that tick could leave the same stamp, so nothing is to be kept by it.
struct CFileStamp {
    std::string text;
    bool settled = false;
};
// Empty text when the stream tells nothing.
CFileStamp fileStamp(std::FILE* stream);

// True when the path names anything on disk (file or directory).
bool fileExists(const std::string& enginePath);
bool isDirectory(const std::string& enginePath);
bool isRegularFile(const std::string& enginePath);
// The size of a regular file in bytes, -1 when it cannot be taken.
int64_t fileSize(const std::string& enginePath);
// Last modification time in seconds since 1970 (UTC).
[[nodiscard]] Outcome fileModificationTime(const std::string& enginePath, int64_t& seconds);
// The bytes an unprivileged process may still write on the file system that holds the file
// `enginePath`, which need not exist yet (its directory is asked).
[[nodiscard]] Outcome diskFreeBytes(const std::string& enginePath, uint64_t& bytes);

// Creates one directory level (mode 0777 less the umask). An existing directory counts as a
// failure, as it did for the original's CreateDirectory.
[[nodiscard]] Outcome createDirectory(const std::string& enginePath);
// Removes a file or an empty directory.
[[nodiscard]] Outcome removeFile(const std::string& enginePath);
// Renames, replacing an existing target file; the file's bytes are synced to the disk before and the
// directory after, as replaceFile does.
[[nodiscard]] Outcome renameFile(const std::string& fromEnginePath, const std::string& toEnginePath);

// Replaces the file by the given bytes (the parts written one after another) so that no crash, full
// disk or failed write ever leaves it half written: the bytes go to a new file beside it, which is
// flushed to the disk and then renamed over it (the directory is synced afterwards as far as it
// can be). A failure gives a short reason in `error`, leaves the old file untouched and removes the
// new one. Bytes that make a library or program, or a file in place that is one, are
// refused there (staged_file.h's placeFile), as for every write. The directory must exist. A file that
// already holds exactly these bytes is left as it is, only its modification time set to now.
[[nodiscard]] Outcome replaceFile(const std::string& enginePath,
                                  std::initializer_list<std::string_view> parts, std::string& error);

// Test seam of replaceFile and CStagedFile (staged_file.h): from now on, the n-th step (1-based, counted
// across calls) fails as if the OS had reported an I/O error; 0 disarms it. The steps: creating the new
// file, each write, the sync, the close and the rename. Not for use from more than one thread.
void failReplaceStep(int step);
// True once the armed step has failed; arming again clears it.
bool replaceStepFailed();
// True while a step is armed and has not failed yet.
bool replaceStepArmed();

// Test seam of the listings: from now on, folders listed are checked by their change stamps alone, as
// on a network file system, instead of being watched; false returns to watching. Listings kept stay
// as they are (clearPathCache drops them).
void checkFoldersByStamp(bool on);

// The process's current directory in engine form ("" when it cannot be taken).
std::string getCurrentDirectory();
[[nodiscard]] Outcome setCurrentDirectory(const std::string& enginePath);

// The running executable's full path in engine form (from /proc/self/exe); "" when unknown.
std::string getExecutablePath();
// The same as the OS names it.
std::string getExecutableOsPath();

// Forgets the directory listings used by case-insensitive matching, and stops watching their folders.
void clearPathCache();

// What a change of the file system made by this process does to the listings kept, so that a lookup
// answers as a fresh listing would at once (the kernel's report of it comes at the next lookup). `name` is an
// OS path relative to the open folder `folder` (AT_FDCWD: the current directory, or an absolute path). After
// `name` was created, replaced, removed or renamed (both names): the listing of its folder gets or loses it.
void mendListing(int folder, const std::string& name);
// Before `name` is removed or replaced: when it is a folder, its own listing is forgotten (another
// folder may come to have its identity).
void forgetListing(int folder, const std::string& name);

// Counts the changes of the file system that this layer knows of: each write, removal, rename and new
// folder it made, a new current directory, forgotten listings, and every name that any process
// added to, renamed in or removed from a folder it lists (or that folder's own move or removal).
// While a listed folder can only be checked by its stamp (a network file system), every call counts
// one more. What other processes change counts from the next tick of the clock file times are taken
// from (a few milliseconds): hearing of it costs a system call, which this asks at most once a tick. A name
// that a lookup did not find, looked up again at the same count, is still missing; a file that was found may
// have been rewritten in place without a count: check its own stamp.
uint64_t fileSystemChanges();

}  // namespace velorin::platform
