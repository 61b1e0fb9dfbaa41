#include "app/save_folder.h"

#include <vector>

#include "foundation/file_name.h"
#include "foundation/os_functions.h"
#include "platform/files/fs.h"
#include "platform/files/known_folders.h"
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
// the player's own files, or one above such a folder. What a save steers the writers to would land
// beside the player's shell and desktop start files. Empty when it is the game's.
std::string whyNotTheGames(const std::string& folder) {
    if (folder == platform::resolvePath("\\")) return "is the root of the file system";
    std::vector<std::string> own;
    for (const std::string& path : platform::playerFolders()) own.push_back(platform::resolvePath(path));
    for (const std::string& path : own) {
        if (path == folder) return "is the player's own folder " + platform::toShownPath(path);
    }
    for (const std::string& path : own) {
        if (platform::isSameOrBelow(path, folder))
            return "holds the player's own folder " + platform::toShownPath(path);
    }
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
    if (savePath.empty()) return {gameFolder, ""};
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
    // Not reported here: the writers of save files report their own failures.
    (void)createDirectories(folder);
    return {folder, ""};
}

}  // namespace velorin
