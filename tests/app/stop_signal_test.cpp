// SIGINT and SIGTERM sent to the built program running headless: a program that reads its messages
// closes as from the close box; a game that answers the close box with a question of its own still
// ends at the second signal or 3 s after the first, with its global and system data written; one
// stuck in a frame that never ends is stopped after the grace time with one line naming its script
// position.
//
// The times are read on the wall clock of a machine that may be busy, and a sanitizer build adds
// its leak scan to every exit. So an end is bounded from above only where the bound tells one way
// out from another (the close box from the force timer, the second signal from the first one's
// timer, the grace time from a multiple of it), and then by the program's own times, far from what
// the way out takes. A program that outlives its stop is ended by its own watchdog with status
// 128 + the signal and a line on stderr, which the exit code and stderr checks catch; the 30 s wait
// only keeps a test from hanging. Each case records its time in the test's XML report
// (--gtest_output), for reading the margins.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/stop_signals.h"
#include "support/game_process.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

using Clock = std::chrono::steady_clock;

// The program's own times: how long a frame may run after a signal, and how long a game that asks
// is given before its windows are closed without asking.
constexpr double kGraceSeconds = platform::kStopGraceMs / 1000.0;
constexpr double kForceSeconds = platform::kForceStopMs / 1000.0;
// The program counts in whole milliseconds, from a moment a little after the test's signal.
constexpr double kRounding = 0.1;

const char kSystemIni[] = "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nDEBUG_MODE=1\nDEBUG_LEVEL=1\n";
// Says "Lua: ready" once the game is where the test wants it.
const char kReady[] = "[lua]\nfunction ready(self)\n  self:debug(\"ready\")\nend\n[/lua]\n";

struct StopResult {
    int exitCode = -1;
    int signalsSent = 0;
    double seconds = 0;       // from the first signal to the exit
    double secondsAfter = 0;  // from the last signal to the exit
    std::string out;          // stdout from the first signal on
    std::string err;
    bool savedBeforeSignal = false;  // "saveg.dat" existed when the game was ready
};

class StopSignalTest : public ::testing::Test {
protected:
    // Runs the game headless until it prints "Lua: ready", then sends `signal`, and once more when
    // stdout holds `again` (unless empty), and waits up to 30 s for the end.
    StopResult runAndSignal(int signal, const std::string& input = "", bool realTime = false,
                            const std::string& again = "") {
        std::vector<std::string> env = {"VELORIN_PLATFORM=headless"};
        if (realTime) env.push_back("VELORIN_REALTIME=1");
        if (!input.empty()) env.push_back("VELORIN_INPUT=" + game_.write("input.txt", input).string());
        testing::GameProcess game(VELORIN_BINARY, game_.path(), env, game_.path() / "stderr.txt");
        if (!game.started()) {
            ADD_FAILURE() << "cannot start " << VELORIN_BINARY;
            return {};
        }
        std::string output;
        EXPECT_TRUE(game.readUntil(output, "Lua: ready\n", 30)) << output;
        // The game is in its loop (or its wait) from the line on; a little more makes sure.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

        StopResult result;
        result.savedBeforeSignal = std::filesystem::exists(game_.path() / "saveg.dat");
        const auto signalled = Clock::now();
        auto last = signalled;
        kill(game.pid(), signal);
        result.signalsSent = 1;
        while (game.exitCode() == testing::GameProcess::kRunning &&
               Clock::now() - signalled < std::chrono::seconds(30)) {
            if (result.signalsSent == 1 && !again.empty() && result.out.find(again) != std::string::npos) {
                last = Clock::now();
                kill(game.pid(), signal);
                result.signalsSent = 2;
            }
            game.read(result.out, 10);
        }
        result.seconds = std::chrono::duration<double>(Clock::now() - signalled).count();
        result.secondsAfter = std::chrono::duration<double>(Clock::now() - last).count();
        result.exitCode = game.exitCode();
        if (result.exitCode == testing::GameProcess::kRunning) {
            ADD_FAILURE() << "the program did not end within 30 s";
            result.exitCode = -1;
        }
        result.err = game.err();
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
    // The position comes from a forked copy of the process, which hangs, and is given up, when
    // another thread held a lock at the fork that the copy then needs. glibc's malloc is safe there;
    // the sanitizers' allocator is not, so under load a sanitized run can end with the line that
    // names no position (1 run in about 20 here). Every try must end in time with the right status;
    // one of a few must name the position.
    constexpr int kTries = 4;
    for (const auto& c : cases) {
        game_.write("system.ini", kSystemIni);
        game_.write("main.iet", c.script);
        std::string err;
        for (int attempt = 0; attempt < kTries; ++attempt) {
            const StopResult r = runAndSignal(c.signal);
            RecordProperty(std::string(c.what) + " try " + std::to_string(attempt) + " ms",
                           static_cast<int>(r.seconds * 1000));
            EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
            // The program had its grace time to answer, and no more: the line and the status say
            // that the watchdog ended it, and it did so long before a third grace time (a sanitized
            // run on a busy machine takes over a second beyond the grace to fork the copy that names
            // the position and to end).
            EXPECT_GE(r.seconds, kGraceSeconds - kRounding) << c.what;
            EXPECT_LT(r.seconds, 3 * kGraceSeconds) << c.what;
            err = r.err;
            if (std::find(c.lines.begin(), c.lines.end(), err) != c.lines.end()) break;
            if (err != std::string("velorin: stopped by ") + (c.signal == SIGINT ? "SIGINT" : "SIGTERM") +
                           "; a frame ran for more than 2000 ms\n") {
                break;  // not the line of a copy that was given up: a wrong report, no retry
            }
        }
        EXPECT_NE(std::find(c.lines.begin(), c.lines.end(), err), c.lines.end()) << c.what << ": " << err;
    }
}

TEST_F(StopSignalTest, AProgramThatReadsItsMessagesClosesAsFromTheCloseBox) {
    game_.write("system.ini", kSystemIni);
    // Waits for a click; the far input event keeps the headless run from ending by itself.
    game_.write("main.iet", std::string(kReady) + "[calllua function=ready]\n@\n");
    const StopResult r = runAndSignal(SIGTERM, "100000f close\n");
    RecordProperty("ms", static_cast<int>(r.seconds * 1000));
    EXPECT_EQ(r.exitCode, 0);
    // Closed at the signal: the force timer, which would close it too, ends it no sooner than this.
    EXPECT_LT(r.seconds, kForceSeconds);
    EXPECT_EQ(r.err, "");
}

// The window-button handler stands for a "really quit?" prompt that nobody answers.
TEST_F(StopSignalTest, AGameThatAsksBeforeClosingStillEndsAndWritesItsData) {
    const std::string script = std::string(kReady) +
                               "[lua]\nfunction asked(self)\n  self:debug(\"asked\")\nend\n[/lua]\n"
                               "[setonwindowbutton label=ask call=1]\n[calllua function=ready]\n@\n"
                               "*ask\n[calllua function=asked]\n@\n[return]\n";
    const struct {
        const char* what;
        bool secondSignal;  // sent once the game has asked
    } cases[] = {
        {"second signal", true},
        {"one signal", false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(game_.path() / "saveg.dat");
        std::filesystem::remove(game_.path() / "system.dat");
        game_.write("system.ini", kSystemIni);
        game_.write("main.iet", script);
        const StopResult r =
            runAndSignal(SIGTERM, "100000f close\n", true, c.secondSignal ? "Lua: asked\n" : "");
        RecordProperty(std::string(c.what) + " ms", static_cast<int>(r.seconds * 1000));
        RecordProperty(std::string(c.what) + " ms after the last", static_cast<int>(r.secondsAfter * 1000));
        EXPECT_EQ(r.exitCode, 0) << c.what;
        EXPECT_NE(r.out.find("Lua: asked\n"), std::string::npos) << c.what << ": the game was not asked";
        EXPECT_EQ(r.signalsSent, c.secondSignal ? 2 : 1) << c.what;
        if (c.secondSignal) {
            // The second signal ended it: the first one's timer closes the windows no sooner.
            EXPECT_LT(r.seconds, kForceSeconds) << c.what;
        } else {
            // The game was given its time to answer; the timer then closed it (an end that took
            // longer than the watchdog allows has its status and its line).
            EXPECT_GE(r.seconds, kForceSeconds - kRounding) << c.what;
        }
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_FALSE(r.savedBeforeSignal) << c.what;
        EXPECT_TRUE(std::filesystem::exists(game_.path() / "saveg.dat")) << c.what;
        EXPECT_TRUE(std::filesystem::exists(game_.path() / "system.dat")) << c.what;
    }
}

}  // namespace
}  // namespace velorin
