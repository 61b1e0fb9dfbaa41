#pragma once
// What `velorin` says about itself: its usage and its version.
#include <string>
#include <vector>

namespace velorin {

// The exit code of a run that printed its usage because no game was named; asked for with --help
// or -h, the usage goes to stdout and the run succeeds.
constexpr int kUsageExitCode = 2;
// The exit code when the usage or the version could not be written (a full disk, a closed pipe).
constexpr int kInfoWriteFailed = 1;

// The program's version, as `--version` prints it.
extern const char kVelorinVersion[];

// When the arguments ask for the usage or the version, or name no game while none lies beside the
// binary at `applicationPath` (engine form), prints what they ask for and returns the exit code
// (kInfoWriteFailed when it could not be written, after a line on stderr if the answer was for
// stdout); otherwise returns -1 and prints nothing.
int answerInfoRequest(const std::vector<std::string>& arguments, const std::string& applicationPath);

// Names on stderr, one "velorin:" line each, the words of `arguments` that begin with "--" and are
// none of velorin's own options (a mistyped "--gmae DIR" would otherwise end in a failure about the
// binary's folder), and a "--game" that is not the first word. The words still go to the game's
// command line as they are.
void noteUnknownOptions(const std::vector<std::string>& arguments);

}  // namespace velorin
