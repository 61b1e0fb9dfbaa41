#pragma once
// Program start-up and shutdown.
#include <string>
#include <vector>

namespace velorin {

// Start-up and shutdown for a program at `applicationPath` (engine form) with the command-line
// text `commandLine`: settings, root pack, system.ini, screen-saver switches, save directory, the
// main window and its loop, and the releases of process-wide state. The game is the program's own
// folder, or `gameFolder` when one is given: its packs are then looked for there (the program's
// name with ".pfs", then "root.pfs") before the program itself. Returns the exit code: 0, or 1
// after a start-up failure (no window, or the engine could not boot).
int winMain(const std::string& applicationPath, const std::string& commandLine, int showCommand,
            const std::string& gameFolder = "");

// The Linux entry: `velorin [--game PATH] [words...]`. `--game` names the game folder, which this
// binary runs, or the game's executable file; without it the game is the binary's own folder. The
// path is made absolute and its "." and ".." levels resolved. The other words, joined with
// blanks, are the command line. A path that does not exist is a start-up failure (a message box,
// stderr, exit code 1).
int runMain(const std::vector<std::string>& arguments);

// The report shown when the window exists but the engine could not boot: the root pack and
// whether it opens, the patch volumes found, the game and save directories and the boot script,
// their paths in the OS form.
std::string makeStartupReport();

}  // namespace velorin
