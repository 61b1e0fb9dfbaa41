#pragma once
// The built program running a game folder as a child process of the test: its standard output read
// as it comes, its standard error kept in a file, SIGINT and SIGTERM at their default actions (a
// shell may start the test with SIGINT ignored; the program must see it as a user would).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace velorin::testing {

class GameProcess {
public:
    using Clock = std::chrono::steady_clock;

    // Starts `binary --game gameDir` with the test's environment, less its VELORIN_ variables, plus
    // `env` ("NAME=value" each); stderr goes to `errFile`.
    GameProcess(const std::string& binary, const std::filesystem::path& gameDir, std::vector<std::string> env,
                const std::filesystem::path& errFile)
        : errFile_(errFile) {
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("VELORIN_", 0) != 0) env.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = binary;
        std::string gameFlag = "--game";
        std::string dir = gameDir.string();
        char* argv[] = {program.data(), gameFlag.data(), dir.data(), nullptr};
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        if (posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        close(out[1]);
        if (pid_ > 0) {
            out_ = out[0];
        } else {
            close(out[0]);
        }
    }
    // A program still running is killed.
    ~GameProcess() {
        if (pid_ > 0 && exitCode_ == kRunning) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (out_ >= 0) close(out_);
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads what the program writes for up to `ms`, appending it to `into`; false at its end.
    bool read(std::string& into, int ms) {
        pollfd readable{out_, POLLIN, 0};
        if (out_ < 0 || ::poll(&readable, 1, ms) <= 0) return out_ >= 0;
        char buffer[256];
        const ssize_t got = ::read(out_, buffer, sizeof buffer);
        if (got <= 0) return false;
        into.append(buffer, static_cast<size_t>(got));
        return true;
    }
    // Reads into `into` until it holds `text` or `seconds` have passed; true when it does.
    bool readUntil(std::string& into, const std::string& text, int seconds) {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (into.find(text) == std::string::npos && Clock::now() < deadline) {
            if (!read(into, 100)) break;
        }
        return into.find(text) != std::string::npos;
    }
    // The exit code once the program has ended (-1 when a signal ended it), or kRunning.
    int exitCode() {
        int status = 0;
        if (pid_ > 0 && exitCode_ == kRunning && waitpid(pid_, &status, WNOHANG) == pid_)
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitCode_;
    }
    // Waits up to `seconds` for the end; kRunning when the program is still running then.
    int waitForEnd(int seconds) {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (exitCode() == kRunning && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return exitCode_;
    }
    // What the program wrote to stderr so far.
    std::string err() const {
        std::ifstream in(errFile_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static constexpr int kRunning = -2;

private:
    std::filesystem::path errFile_;
    pid_t pid_ = -1;
    int out_ = -1;
    int exitCode_ = kRunning;
};

}  // namespace velorin::testing
