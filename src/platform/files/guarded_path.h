#pragma once
// CGuardedPath: a file named by a script, a save or a peer, in the one form the OS acts on. Only the
// file guard (foundation/file_guard.h) makes one, after it has judged the name, so a writer or reader
// that holds one opens exactly the path that was judged: the calls below take this type, never a
// string. A file of the save folder is reached relative to a handle of that folder, opened once, so
// that no link swapped in after the judgement (for the file or for a folder of its path) moves the
// call outside; the game's own files are read as the game's data (disk, then packs).
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace velorin {
class CFileGuard;
}

namespace velorin::platform {

class CGuardedPath {
public:
    // Where the file lies: in the save folder, reached through its handle, or in the game's data.
    bool inSaveFolder() const { return saveFolder_; }
    // The save folder as an absolute OS path without links (save folder paths only).
    const std::string& folder() const { return folder_; }
    // For the save folder: the path below it, OS form ("a/b.png", UTF-8, no "." or ".." levels). For
    // the game's data: the name as the game's data is looked up by (engine form, relative to the game).
    const std::string& relative() const { return relative_; }
    // The path as a person should read it in a message.
    std::string shown() const;
    // The same file with a fixed suffix of the engine's own appended to its last component (".png",
    // ".bak", a temporary name's tail). A suffix holding a separator or a control byte gives a path
    // that every call refuses.
    CGuardedPath withSuffix(std::string_view suffix) const;
    // False for a path that every call refuses (a refused suffix).
    bool isUsable() const { return !relative_.empty(); }

private:
    friend class velorin::CFileGuard;
    CGuardedPath(bool saveFolder, std::string folder, std::string relative)
        : saveFolder_(saveFolder), folder_(std::move(folder)), relative_(std::move(relative)) {}

    bool saveFolder_ = false;
    std::string folder_;
    std::string relative_;
};

// Opens the file with an fopen mode, as openFile(const std::string&, ...) does. A file of the save
// folder is opened relative to the folder's handle (a link that leads out of the folder is refused);
// a file of the game's data is opened by its name (as the game's own links lead) and only for
// reading. Null on failure.
std::FILE* openFile(const CGuardedPath& path, const char* mode);
// Removes a file of the save folder (never through a link: a link is removed itself).
[[nodiscard]] Outcome removeFile(const CGuardedPath& path);
// Renames a file of the save folder over another of it, synced as renameFile is. A file that is, or would
// replace, a library or program is refused (staged_file.h's placeFile), and `refused` then says why.
[[nodiscard]] Outcome renameFile(const CGuardedPath& from, const CGuardedPath& to,
                                 const char** refused = nullptr);
// Replaces a file of the save folder by the bytes, as replaceFile(const std::string&, ...) does.
[[nodiscard]] Outcome replaceFile(const CGuardedPath& path, std::initializer_list<std::string_view> parts,
                                  std::string& error);
// Creates the missing folders above a file of the save folder, inside it; fails when the file's
// folder is not there afterwards.
[[nodiscard]] Outcome createParentDirectories(const CGuardedPath& path);
// True when a regular file is there (game data: on disk only).
bool isRegularFile(const CGuardedPath& path);
// The last-write time of a regular file there, in seconds since the epoch (game data: on disk only).
[[nodiscard]] Outcome fileModificationTime(const CGuardedPath& path, int64_t& seconds);
// True when the path's save folder is no longer where it was opened (it was swapped for a link or
// another folder): every call on the path fails, and a writer's line says so in these words.
bool saveFolderReplaced(const CGuardedPath& path);
inline constexpr const char* kSaveFolderReplaced =
    "the save folder was replaced since the game opened it, and a new one takes effect when the game starts "
    "again";

}  // namespace velorin::platform
