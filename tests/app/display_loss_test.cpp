// The built program on an X display (the test app_sdl_xvfb runs these on a virtual one; elsewhere
// they skip themselves), its connection to the display killed by another client as xkill does: the
// game writes its automatic save before it ends, and the next start loads it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/game_process.h"
#include "support/temp_dir.h"
#include "x_client.h"

namespace velorin {
namespace {

// The game's score is set before it waits for a click. A start that finds the automatic save loads
// it and so waits at that click, which then shows the score the save brought back; a load that
// fails says so and ends.
const char kGame[] =
    "[lua]\n"
    "function ready(self) self:debug(\"ready\") end\n"
    "function show(self) self:debug(\"score \" .. self:var(\"score\")) end\n"
    "function notLoaded(self) self:debug(\"not loaded\") end\n"
    "[/lua]\n"
    "[var system=file_exist file=autosave.dat save=1 name=t.saved]\n"
    "[if estimate=\"$t.saved == 1\"]\n"
    "[load file=autosave.dat]\n"
    "[calllua function=notLoaded]\n"
    "[exit]\n"
    "[/if]\n"
    "[autosave allow=1]\n"
    "[var name=score data=42]\n"
    "[calllua function=ready]\n"
    "@\n"
    "[calllua function=show]\n"
    "[exit]\n";

struct KilledRun {
    int exitCode = -1;
    std::string err;
};

class DisplayLossTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display (the test app_sdl_xvfb gives one)";
        if (!testing::XClient().connected()) GTEST_SKIP() << "the X display cannot be opened";
    }

    // Runs the game on the display and kills its connection once it is ready.
    KilledRun runAndKill(const std::string& systemIni) {
        game_.write("system.ini", systemIni);
        game_.write("main.iet", kGame);
        testing::GameProcess game(VELORIN_BINARY, game_.path(), {"VELORIN_PLATFORM=sdl"},
                                  game_.path() / "stderr.txt");
        KilledRun run;
        if (!game.started()) {
            ADD_FAILURE() << "cannot start " << VELORIN_BINARY;
            return run;
        }
        std::string out;
        EXPECT_TRUE(game.readUntil(out, "Lua: ready\n", 30)) << out;
        {
            testing::XClient x;
            testing::XClient::XID window = 0;
            // The window is made a moment after the script is ready (up to 30 s on a busy machine).
            for (int i = 0; i < 1500 && !(window = x.windowOf(game.pid())); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_NE(window, 0u) << "no window of the game on the display";
            if (window) x.killClientOf(window);
        }
        run.exitCode = game.waitForEnd(30);
        EXPECT_NE(run.exitCode, testing::GameProcess::kRunning)
            << "the program did not end within 30 s of the kill";
        run.err = game.err();
        return run;
    }

    // Starts the game again headless on the same folder, with a click once it waits.
    std::string runAgain() {
        const std::string input = game_.write("input.txt", "30f mouse click 10 10\n").string();
        const std::string command = "VELORIN_PLATFORM=headless VELORIN_INPUT='" + input + "' timeout 60 '" +
                                    std::string(VELORIN_BINARY) + "' --game '" + game_.path().string() +
                                    "' 2>/dev/null </dev/null";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            size_t got = 0;
            while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
            pclose(pipe);
        }
        return out;
    }

    testing::TempDir game_;
};

TEST_F(DisplayLossTest, AKilledConnectionWritesTheAutomaticSaveThatTheNextStartLoads) {
    for (const char* renderer : {"FORCE_SOFTWARE_RENDER=1\n", ""}) {
        SCOPED_TRACE(*renderer ? "software renderer" : "default renderer");
        std::filesystem::remove(game_.path() / "autosave.dat");
        const KilledRun run =
            runAndKill(std::string("[WINDOWS]\nWIDTH=320\nHEIGHT=240\nDEBUG_MODE=1\n") + renderer);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "velorin: the connection to the display was lost\n");
        ASSERT_TRUE(std::filesystem::exists(game_.path() / "autosave.dat"));
        EXPECT_NE(runAgain().find("Lua: score 42\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace velorin
