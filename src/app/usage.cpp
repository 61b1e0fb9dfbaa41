#include "app/usage.h"

#include <cstdio>

#include "foundation/file_name.h"
#include "platform/fs.h"

namespace velorin {

const char kVelorinVersion[] = "0.1.0";

namespace {

const char kUsage[] =
    "usage: velorin --game PATH [switches and words]\n"
    "       velorin --help | --version\n"
    "\n"
    "Plays the game in PATH: its folder, or the game's executable file inside it. Without --game\n"
    "the game lies beside the velorin binary. The words after PATH are the game's command line:\n"
    "-name value or /name value switches and plain words, which scripts can read; -fsr draws\n"
    "with the software renderer.\n"
    "\n"
    "VELORIN_PLATFORM=sdl|headless chooses a window or a headless run (default: a window when a\n"
    "display exists). The README lists the other environment variables.\n";

// A game beside the binary: its settings, a root pack or the default boot script.
bool gameBesideBinary(const std::string& applicationPath) {
    const std::string folder = CFileName(applicationPath).getDirectory();
    const std::string pack = CFileName(applicationPath).getPathWithoutExtension() + ".pfs";
    for (const std::string& path :
         {folder + "\\system.ini", pack, folder + "\\root.pfs", folder + "\\main.iet"}) {
        if (platform::fileExists(path)) return true;
    }
    return false;
}

}  // namespace

int answerInfoRequest(const std::vector<std::string>& arguments, const std::string& applicationPath) {
    const std::string first = arguments.empty() ? "" : arguments[0];
    if (first == "--version") {
        std::printf("velorin %s\n", kVelorinVersion);
        return 0;
    }
    if (first == "--help" || first == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (arguments.empty() && !gameBesideBinary(applicationPath)) {
        std::fputs(kUsage, stderr);
        return kUsageExitCode;
    }
    return -1;
}

}  // namespace velorin
