#pragma once
// The one check for files named by scripts, and so by a save's variables or a server's answer. Such a
// name writes only inside the save folder, and never creates, replaces or deletes a file that the
// engine loads as code or settings; it reads only the game's data or a file of the save folder. Every
// writer and reader of such a name asks here, on the final name, just before it acts.
#include <optional>
#include <string>

#include "platform/files/guarded_path.h"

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
// pack (".pfs") or patch volume (three digits), native library (".dll" or ".so" as any of its
// extensions: "libx.so.1.0"); a name whose last level ends in a dot or a space, and one that would
// make a folder of such a name or of a code name ("x.iet/..png"), since some file systems drop the
// dot; a file there that is an executable object (ELF or MZ) or a pack ("pf" and a digit), whatever
// its name; the root pack and the program. Empty and "." levels count for nothing ("sub//x" is
// "sub/x"). For a file that lands inside the game
// folder (the save folder is the game folder, or lies in it), also a name that a pack of the game holds, a
// name the script loader completes with ".iet" to a script of the game, the name a pack beside it would
// be opened by ("data" for "data.pfs"), and what the game's code names are (ICodeNames), among them
// every file a code name leads to through a link of the game folder. A file outside the game folder
// (in a save folder apart) that a code name of the game leads to through such a link is refused too.
// Whether a file lies in the game or the save folder is decided by the folders' identity.
const char* refuseWrite(const CFileRoots& roots, const std::string& name);

// Why a file of that name (one level, as written) is code or settings by its extensions alone: a script,
// settings or Lua file, a pack or patch volume, a native library; null when it is none.
const char* whyCodeByExtension(const std::string& fileName);

// The judge of names that scripts, saves and peers give, and the only maker of the paths the
// platform's calls for such names take (platform/files/guarded_path.h): what it hands out is the path that
// is opened. Every refusal gives its reason in `why`, for the caller's one level-1 line.
class CFileGuard {
public:
    // The path a write of `name` (relative to the save folder) creates, replaces or deletes; empty
    // when refuseWrite refuses it, or when the name holds a NUL or another byte below 0x20 or does
    // not convert. The save folder is made when it is missing.
    static std::optional<platform::CGuardedPath> writePath(const CFileRoots& roots, const std::string& name,
                                                           const char** why = nullptr);
    // A file of the save folder named relative to it, to be read there (a save to load) or written
    // under one of the engine's own fixed names (its global and system data): refused
    // when the name leaves the folder, holds a control byte or does not convert.
    static std::optional<platform::CGuardedPath> savedPath(const CFileRoots& roots, const std::string& name,
                                                           const char** why = nullptr);
    // The path a read of `name` opens: a relative name is the game's data, unless it reaches the save
    // folder (when that lies apart from the game folder: a folder of the game that is the save
    // folder, or a link to it; a save folder that is the game folder or holds it is the game's data),
    // where it is a file of the save folder; an absolute name only with
    // the save folder's own path in front (as "s.savepath" gives it). Empty when refused.
    static std::optional<platform::CGuardedPath> readPath(const CFileRoots& roots, const std::string& name,
                                                          const char** why = nullptr);
    // The path a name is read from as the game's code (Lua include): as readPath, but a file that
    // lands in the save folder apart from the game folder is refused: nothing copied beside a save
    // runs.
    static std::optional<platform::CGuardedPath> codePath(const CFileRoots& roots, const std::string& name,
                                                          const char** why = nullptr);
};

// The name as a log line shows it: control bytes (a NUL among them) as "\xNN", and a name longer than
// a kilobyte by its start and its length, so that the reason after it stays in the line.
std::string shownName(const std::string& name);
// " (<name>: <why>)": what a writer appends to its own failure message, so that its one log line
// names the file and the reason.
std::string refusalNote(const std::string& name, const char* why);

// The reason a refused read gives in its log line.
inline constexpr const char* kReadRefused = "it is neither the game's data nor a file of the save folder";

}  // namespace velorin
