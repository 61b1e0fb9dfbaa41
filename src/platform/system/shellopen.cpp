#include "platform/system/shellopen.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/files/fs.h"
#include "platform/files/resolved_path.h"
#include "platform/system/charset.h"
#include "platform/system/program_path.h"

extern char** environ;

namespace velorin::platform {
namespace {

// "scheme:" with a scheme of RFC 3986 characters, at least two long so that a drive letter
// ("C:\...") stays a path.
bool isUrl(const std::string& text) {
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// Opened programs are not waited for; their exit is collected later so none lingers as a zombie.
std::vector<pid_t>& children() {
    static auto* list = new std::vector<pid_t>;
    return *list;
}

void reapFinished() {
    auto& list = children();
    std::erase_if(list, [](pid_t pid) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

}  // namespace

Outcome shellOpen(const std::string& target) {
    reapFinished();
    if (target.empty()) return Outcome::failure();
    // The opener runs outside the game folder, so a path goes absolute; it then never looks like an
    // option either.
    std::string argument = isUrl(target) ? gameToUtf8(target) : detail::absoluteOsPath(toOsPath(target));

    // A headless run has no desktop to open anything on: it tells what it would run instead.
    if (detail::BackendImpl* running = detail::runningBackend();
        running && running->kind() == Backend::Headless) {
        detail::diagnostic("headless: would run: xdg-open " + argument);
        return Outcome::success();
    }

    const std::string program = findProgramOnPath("xdg-open");
    int error = ENOENT;
    pid_t pid = 0;
    if (!program.empty()) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The opener inherits none of the engine's files or sockets, and the programs it runs in turn
        // find nothing of the game's in their working folder.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        posix_spawn_file_actions_addchdir_np(&actions, "/");
        std::string name = "xdg-open";
        char* argv[] = {name.data(), argument.data(), nullptr};
        error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
    }
    if (error != 0) {
        detail::diagnostic("cannot start xdg-open to open " + argument);
        return Outcome::failure();
    }
    children().push_back(pid);
    return Outcome::success();
}

}  // namespace velorin::platform
