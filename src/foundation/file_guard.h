#pragma once
// The one check for files named by scripts, and so by a save's variables or a server's answer. Such a
// name writes only inside the save folder, and never creates, replaces or deletes a file that the
// engine loads as code or settings; it reads only the game's data or a file of the save folder. Every
// writer and reader of such a name asks here, on the final name, just before it acts.
#include <string>

namespace velorin {

// The folders those names are taken relative to, as engine paths ("" is the current directory).
struct CFileRoots {
    // The game folder: its files on disk, then its packs.
    std::string game;
    std::string save;
    // The settings' "GameDataPath" and "SaveDataPath".
    static CFileRoots fromSettings();
};

// Why `name`, a path relative to the save folder, must not be created, replaced or deleted; null when
// it may. Refused, whatever the case of the letters: a name that leaves the save folder (empty,
// absolute, a drive or a ".." level); any script (".iet"), settings file (".ini"), Lua file (".lua"),
// pack (".pfs") or patch volume (three digits), native plug-in (".dll", ".so"); the root pack and the
// program. For a file that lands inside the game folder (the save folder is the game folder, or lies
// in it), also a name that a pack of the game holds, a name the script loader completes with ".iet"
// to a script of the game, and the name a pack beside it would be opened by ("data" for "data.pfs").
const char* refuseWrite(const CFileRoots& roots, const std::string& name);

// The engine path a write of `name` goes to; "" when refuseWrite refuses it, with the reason in `why`.
std::string writablePath(const CFileRoots& roots, const std::string& name, const char** why = nullptr);
// " (<name>: <why>)": what a writer appends to its own failure message, so that its one log line
// names the file and the reason.
std::string refusalNote(const std::string& name, const char* why);

// Where a read of a name a script gives comes from.
enum class ReadSource {
    REFUSED,
    // A path inside the game, read from its folder or its packs: the name itself.
    GAME_DATA,
    // A file of the save folder named with the folder's own path (as "s.savepath" gives it).
    SAVE_FOLDER,
};
// Sorts `name` and gives the path to open in `path` ("" when refused).
ReadSource readablePath(const CFileRoots& roots, const std::string& name, std::string& path);
// The reason a refused read gives in its log line.
inline constexpr const char* kReadRefused = "it is neither the game's data nor a file of the save folder";

}  // namespace velorin
