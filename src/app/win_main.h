#pragma once
// Program start-up and shutdown.
#include <string>
#include <vector>

namespace velorin {

// Start-up and shutdown for a program at `applicationPath` (engine form) with the command-line
// text `commandLine`: settings, root pack, system.ini, screen-saver switches, save directory, the
// main window and its loop, and the releases of process-wide state. Returns the exit code: 0,
// or 1 after a start-up failure (no window, or the engine could not boot).
int winMain(const std::string& applicationPath, const std::string& commandLine, int showCommand);

// The Linux entry: `velorin [--game PATH] [words...]`. `--game` names the game folder (the
// program is then taken to be PATH\velorin) or the game's executable file; without it the
// binary's own path is used. The other words, joined with blanks, are the command line.
int runMain(const std::vector<std::string>& arguments);

// The report shown when the window exists but the engine could not boot: the root pack and
// whether it opens, the patch volumes found, the game and save directories and the boot script.
std::string makeStartupReport();

}  // namespace velorin
