// SIGINT and SIGTERM sent to the built program running headless: a program that reads its messages
// closes as from the close box; one stuck in a frame that never ends is stopped within the grace
// time with one line naming its script position.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace velorin {
namespace {

using Clock = std::chrono::steady_clock;

const char kSystemIni[] = "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nDEBUG_MODE=1\nDEBUG_LEVEL=1\n";
// Says "Lua: ready" once the game is where the test wants it.
const char kReady[] = "[lua]\nfunction ready(self)\n  self:debug(\"ready\")\nend\n[/lua]\n";

struct StopResult {
    int exitCode = -1;
    double seconds = 0;  // from the signal to the exit
    std::string err;
};

class StopSignalTest : public ::testing::Test {
protected:
    // Runs the game headless until it prints "Lua: ready", sends `signal`, and waits up to 10 s.
    StopResult runAndSignal(int signal, const std::string& input = "") {
        const std::string errFile = (game_.path() / "stderr.txt").string();
        std::vector<std::string> env = {"VELORIN_PLATFORM=headless"};
        if (!input.empty()) env.push_back("VELORIN_INPUT=" + game_.write("input.txt", input).string());
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("VELORIN_", 0) != 0) env.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string binary = VELORIN_BINARY;
        std::string gameFlag = "--game";
        std::string gameDir = game_.path().string();
        char* argv[] = {binary.data(), gameFlag.data(), gameDir.data(), nullptr};

        int out[2];
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A shell may start the test with SIGINT ignored; the program must see it as a user would.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, binary.c_str(), &actions, &attributes, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        close(out[1]);
        StopResult result;
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << binary;
            close(out[0]);
            return result;
        }

        std::string output;
        const auto startDeadline = Clock::now() + std::chrono::seconds(30);
        while (output.find("Lua: ready\n") == std::string::npos && Clock::now() < startDeadline) {
            pollfd readable{out[0], POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t got = read(out[0], buffer, sizeof buffer);
            if (got <= 0) break;
            output.append(buffer, static_cast<size_t>(got));
        }
        EXPECT_NE(output.find("Lua: ready\n"), std::string::npos) << output;
        // The game is in its loop (or its wait) from the line on; a little more makes sure.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

        const auto signalled = Clock::now();
        kill(pid, signal);
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
               Clock::now() - signalled < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        result.seconds = std::chrono::duration<double>(Clock::now() - signalled).count();
        if (ended == pid) {
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        } else {
            ADD_FAILURE() << "the program did not end within 10 s";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        close(out[0]);
        std::ifstream in(errFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        result.err = text.str();
        return result;
    }

    testing::TempDir game_;
};

TEST_F(StopSignalTest, AFrameThatNeverEndsIsStoppedWithItsScriptPosition) {
    const struct {
        const char* what;
        std::string script;
        int signal;
        int exitCode;
        std::vector<std::string> lines;  // the report names where the loop was at that instant
    } cases[] = {
        {"Lua loop",
         std::string(kReady) + "[lua]\nfunction spin() while true do end end\n[/lua]\n"
                               "[calllua function=ready]\n[calllua function=spin]\n",
         SIGTERM,
         143,
         {"velorin: stopped by SIGTERM in main.iet(10), where a frame ran for more than 2000 ms\n"}},
        // The jump puts the caret before its label, so the block it ran last is the line above.
        {"jump to itself",
         std::string(kReady) + "[calllua function=ready]\n*loop\n[jump label=loop]\n",
         SIGINT,
         130,
         {"velorin: stopped by SIGINT in main.iet(6), where a frame ran for more than 2000 ms\n",
          "velorin: stopped by SIGINT in main.iet(7), where a frame ran for more than 2000 ms\n",
          "velorin: stopped by SIGINT in main.iet(8), where a frame ran for more than 2000 ms\n"}},
    };
    for (const auto& c : cases) {
        game_.write("system.ini", kSystemIni);
        game_.write("main.iet", c.script);
        const StopResult r = runAndSignal(c.signal);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
        EXPECT_LT(r.seconds, 3.0) << c.what;
        EXPECT_GE(r.seconds, 1.9) << c.what;  // the program had its grace time to answer
        EXPECT_NE(std::find(c.lines.begin(), c.lines.end(), r.err), c.lines.end()) << c.what << ": " << r.err;
    }
}

TEST_F(StopSignalTest, AProgramThatReadsItsMessagesClosesAsFromTheCloseBox) {
    game_.write("system.ini", kSystemIni);
    // Waits for a click; the far input event keeps the headless run from ending by itself.
    game_.write("main.iet", std::string(kReady) + "[calllua function=ready]\n@\n");
    const StopResult r = runAndSignal(SIGTERM, "100000f close\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_LT(r.seconds, 1.5);
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace velorin
