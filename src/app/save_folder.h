#pragma once
// The save folder that start-up works out from the settings SAVEPATH and SAVEPATH_CSIDL.
#include <string>

namespace velorin {

struct CSaveFolder {
    // Engine form. The game folder as given when SAVEPATH is empty or refused; otherwise the folder as
    // the OS reaches it (platform/files/resolved_path.h), the one form every comparison with it uses.
    std::string path;
    // The line for the engine log when SAVEPATH was refused; else empty.
    std::string refusal;
    // True when the refusal ends the start: the line is a start-up error, and nothing is made.
    bool stopsStart = false;
};

// SAVEPATH taken below its base, the game folder (`csidl` below 0) or the special folder of that
// number, with every missing level created. A SAVEPATH that leads out of its base, an absolute one
// included, or a special folder this system does not have, is refused: the game folder is used and
// nothing is created. A SAVEPATH that resolves (links followed) to the root, to one of the player's
// own folders (platform/files/known_folders.h) or to a folder that holds one is no folder of the
// game's own: it stops the start, with a line that says what to write instead.
CSaveFolder workOutSaveFolder(const std::string& savePath, int csidl, const std::string& gameFolder);

}  // namespace velorin
