#pragma once
// Running another program and waiting for it.
#include <string>
#include <vector>

namespace velorin::platform {

// Starts argv[0] (a path; no shell, no search) with `argv` and this process's environment plus the
// "NAME=value" entries of `environment` (which replace variables of the same name), its standard
// output and error going where ours go, and waits for it. Returns its exit code, or -1 when it could
// not start or did not exit normally.
int runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment);

}  // namespace velorin::platform
