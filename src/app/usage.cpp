#include "app/usage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/file_name.h"
#include "platform/files/fs.h"

namespace velorin {

const char kVelorinVersion[] = "0.1.0";

namespace {

const char kUsage[] =
    "usage: velorin --game PATH [switches and words]\n"
    "       velorin --help | --version\n"
    "\n"
    "Plays the game in PATH: its folder, or the game's executable file inside it. Without --game\n"
    "the game lies beside the velorin binary. --game comes first: the words after PATH are the\n"
    "game's command line: -name value or /name value switches and plain words, which scripts can\n"
    "read; -fsr draws with the software renderer.\n"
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

// Writes `text` to `stream` and flushes it at once: a full disk or a closed pipe shows only then.
// True when it could not be written.
[[nodiscard]] bool writeInfo(const char* text, std::FILE* stream) {
    return std::fputs(text, stream) == EOF || std::fflush(stream) == EOF;
}

// An answer the caller never got is a failure, as a script testing the exit code must learn.
int writeAnswer(const char* text, std::FILE* stream, int exitCode) {
    if (!writeInfo(text, stream)) return exitCode;
    const int error = errno;
    // When stderr itself fails, the exit code is all that is left to tell.
    if (stream != stderr)
        std::fprintf(stderr, "velorin: cannot write to standard output: %s\n", std::strerror(error));
    return kInfoWriteFailed;
}

}  // namespace

int answerInfoRequest(const std::vector<std::string>& arguments, const std::string& applicationPath) {
    const std::string first = arguments.empty() ? "" : arguments[0];
    if (first == "--version") {
        const std::string version = std::string("velorin ") + kVelorinVersion + "\n";
        return writeAnswer(version.c_str(), stdout, 0);
    }
    if (first == "--help" || first == "-h") return writeAnswer(kUsage, stdout, 0);
    if (arguments.empty() && !gameBesideBinary(applicationPath))
        return writeAnswer(kUsage, stderr, kUsageExitCode);
    return -1;
}

void noteUnknownOptions(const std::vector<std::string>& arguments) {
    for (const std::string& word : arguments) {
        // Here --game follows another word ("-fsr --game DIR"): it is one of the game's words, and
        // the game is looked for beside the binary.
        if (word == "--game") {
            std::fprintf(stderr,
                         "velorin: --game must come first, before the game's switches and words: "
                         "velorin --game PATH [switches and words]\n");
            continue;
        }
        if (word.rfind("--", 0) != 0 || word == "--help" || word == "--version") continue;
        std::fprintf(stderr,
                     "velorin: unknown option %s: velorin's own are --game PATH, --help and --version "
                     "(a game's switches begin with one \"-\" or \"/\")\n",
                     word.c_str());
    }
    std::fflush(stderr);
}

}  // namespace velorin
