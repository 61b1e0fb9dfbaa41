#include "app/save_folder.h"

#include "foundation/os_functions.h"
#include "platform/files/fs.h"
#include "platform/files/known_folders.h"
#include "platform/files/resolved_path.h"

namespace velorin {
namespace {

bool isAbsolute(const std::string& path) { return !path.empty() && (path[0] == '\\' || path[0] == '/'); }

CSaveFolder refused(const std::string& gameFolder, const std::string& savePath, const std::string& why) {
    return {gameFolder, "system.ini: SAVEPATH \"" + savePath + "\" " + why +
                            "; the save data is kept in the game folder"};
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
