/*
 * Spawns a program directly by its path with a merged environment and blocks until it ends, giving
 * its exit code.
 */
#include "platform/system/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace velorin::platform {

int runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
    // An inherited variable is dropped when a given entry begins with its name and '='. A variable
    // without '=' is compared whole. The given entries come first, so "PATH=/x" replaces
    // "PATH=/usr/bin".
    for (char** e = environ; *e; ++e) {
        const char* equals = std::strchr(*e, '=');
        const size_t nameLength = equals ? static_cast<size_t>(equals - *e) + 1 : std::strlen(*e);
        bool replaced = false;
        for (const std::string& entry : environment)
            replaced = replaced || entry.compare(0, nameLength, *e, nameLength) == 0;
        if (!replaced) env.push_back(*e);
    }
    env.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), env.data()) != 0) return -1;
    int status = 0;
    // EINTR retries the wait; any other failure gives -1 without reading the status.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace velorin::platform
