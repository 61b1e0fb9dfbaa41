#include "app/save_folder.h"

#include <vector>

#include "foundation/file_name.h"
#include "foundation/os_functions.h"
#include "foundation/text.h"
#include "platform/files/fs.h"
#include "platform/files/known_folders.h"
#include "platform/files/link_search.h"
#include "platform/files/resolved_path.h"

namespace velorin {
namespace {

bool isAbsolute(const std::string& path) { return !path.empty() && (path[0] == '\\' || path[0] == '/'); }

// The setting as the game maker wrote it, to open a line about it.
std::string savePathNamed(const std::string& savePath) { return "system.ini: SAVEPATH \"" + savePath + "\""; }

CSaveFolder refused(const std::string& gameFolder, const std::string& savePath, const std::string& why) {
    return {gameFolder, savePathNamed(savePath) + " " + why + "; the save data is kept in the game folder"};
}

// Why the folder (as resolvePath gives it) is no folder of a game's own: the root, a folder that holds
// the player's own files, or one above such a folder; a folder the desktop or the shell runs files
// from, or one that holds such a folder. What a save steers the writers to would land beside the
// player's shell and desktop start files, or be run by them. Empty when it is the game's.
std::string whyNotTheGames(const std::string& folder) {
    if (folder == platform::resolvePath("\\")) return "is the root of the file system";
    std::vector<std::string> own;
    for (const std::string& path : platform::playerFolders()) own.push_back(platform::resolvePath(path));
    for (const std::string& path : own) {
        if (platform::pathBelow(folder, path) == std::string())
            return "is the player's own folder " + platform::toShownPath(path);
    }
    for (const std::string& path : own) {
        if (platform::isSameOrBelow(path, folder))
            return "holds the player's own folder " + platform::toShownPath(path);
    }
    const platform::CRunFolders run = platform::runFolders();
    const auto runs = [](const std::string& path) {
        return " " + platform::toShownPath(path) + ", from which the desktop or the shell runs files";
    };
    for (const std::string& given : run.inside) {
        const std::string path = platform::resolvePath(given);
        if (platform::isSameOrBelow(folder, path)) return "lies in the folder" + runs(path);
        if (platform::isSameOrBelow(path, folder)) return "holds the folder" + runs(path);
    }
    for (const std::string& given : run.bins) {
        const std::string path = platform::resolvePath(given);
        if (platform::pathBelow(folder, path) == std::string()) return "is the folder" + runs(path);
        if (platform::isSameOrBelow(path, folder)) return "holds the folder" + runs(path);
    }
    return "";
}

// The first folder below `folder` (as resolvePath gives it) that holds a game of its own, a
// "system.ini" or a root pack, other than the running game's folder; or why the folder could not be
// looked through. Empty when there is none.
std::string whyAnotherGame(const std::string& folder, const std::string& gameFolder) {
    const std::string root = platform::toOsPath(folder);
    const std::string game = platform::realFolder(gameFolder);
    if (root.empty() || !platform::isDirectory(folder) || game.empty()) return "";
    if (platform::detail::pathBelowOs(root, game)) return "";
    std::string found;
    const std::string failure =
        platform::visitBelow(root, [&](const std::string& relative, platform::EntryKind kind) {
            if (!found.empty()) return false;
            const size_t slash = relative.rfind('/');
            const std::string name = toLowerCase(relative.substr(slash == std::string::npos ? 0 : slash + 1));
            if (kind == platform::EntryKind::folder)
                return platform::detail::pathBelowOs(root + "/" + relative, game) != std::string();
            if (kind == platform::EntryKind::other && (name == "system.ini" || name == "root.pfs"))
                found = platform::toShownPath(platform::toEnginePath(root + "/" + relative));
            return false;
        });
    if (!found.empty())
        return "holds another game's folder (" + found + "), whose files the saves could replace";
    if (!failure.empty()) return "could not be looked through for another game's folder: " + failure;
    return "";
}
// A folder of the game's own in place of the one refused: "save" in the game folder, the game
// folder's name below a special folder, as the manual recommends.
std::string ownFolderAdvice(int csidl, const std::string& gameFolder) {
    if (csidl < 0) return "write one below the game folder instead, such as SAVEPATH=save";
    std::string name = CFileName(gameFolder).getFileName();
    if (name.empty()) name = "MyGame";
    return "write one below the special folder instead, such as SAVEPATH=" + name;
}

}  // namespace

CSaveFolder workOutSaveFolder(const std::string& savePath, int csidl, const std::string& gameFolder) {
    if (savePath.empty()) {
        // The saves go to the game folder, which must then be a folder of the game's own as well.
        const std::string why = whyNotTheGames(platform::resolvePath(gameFolder));
        if (why.empty()) return {gameFolder, ""};
        return {gameFolder,
                "system.ini: no SAVEPATH, so the saves go to the game folder, which " + why +
                    "; the saves need a folder of the game's own: " + ownFolderAdvice(-1, gameFolder),
                true};
    }
    const std::string base = csidl < 0 ? gameFolder : platform::getSpecialFolderPath(csidl);
    if (base.empty())
        return refused(gameFolder, savePath,
                       "is below the special folder " + std::to_string(csidl) + ", which this system lacks");
    const std::string given = isAbsolute(savePath) ? savePath : base + "\\" + savePath;
    const std::string folder = platform::resolvePath(given);
    // Checked before anything is made, and before the folder is judged against its base: such a
    // folder stops the start whichever base it was written below.
    if (const std::string why = whyNotTheGames(folder); !why.empty()) {
        const std::string special = csidl < 0 ? "" : " with SAVEPATH_CSIDL=" + std::to_string(csidl);
        return {gameFolder,
                savePathNamed(savePath) + special + " " + why +
                    "; the saves need a folder of the game's own: " + ownFolderAdvice(csidl, gameFolder),
                true};
    }
    // The game's scripts are told apart from the save folder by where it really is, so in the game
    // folder only the resolved form counts. Below a special folder, a link the player made there to
    // keep the saves elsewhere is the player's choice.
    const bool inside = platform::isSameOrBelow(folder, platform::resolvePath(base)) ||
                        (csidl >= 0 && platform::isSameOrBelow(platform::resolvePath(given, false),
                                                               platform::resolvePath(base, false)));
    if (!inside) {
        return refused(gameFolder, savePath,
                       csidl < 0 ? std::string("leads out of the game folder")
                                 : "leads out of the special folder " + platform::toShownPath(base));
    }
    // A folder of two games lets the one's saves replace the other's scripts, which the running
    // game's guard does not know.
    if (const std::string why = whyAnotherGame(folder, gameFolder); !why.empty()) {
        const std::string special = csidl < 0 ? "" : " with SAVEPATH_CSIDL=" + std::to_string(csidl);
        return {gameFolder,
                savePathNamed(savePath) + special + " " + why +
                    "; the saves need a folder of the game's own: " + ownFolderAdvice(csidl, gameFolder),
                true};
    }
    // Not reported here: the writers of save files report their own failures.
    (void)createDirectories(folder);
    return {folder, ""};
}

}  // namespace velorin
