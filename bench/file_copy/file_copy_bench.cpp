// One copy made by the "file" tag ([file command=copy], a game's own 4 KiB file into the save
// folder, which is the game folder as a game sets it by default), run by the engine core as a game
// runs it, in a game folder that holds 50 or 5,000 files at its top. The tag asks the file guard about
// both names (names in other letters included, which lists the folder) and writes the copy beside its
// target before renaming it into place. The peer is a plain copy of the same bytes with the C
// library, the least a copy can cost. Besides, the first copy of a run in a game of 50,000 files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/default_services.h"
#include "foundation/dynamic_variables.h"
#include "script/core/velorin.h"
#include "setup_check.h"

namespace velorin {
namespace {

using bench::setUpFails;

constexpr size_t kCopyBytes = 4096;

struct Game {
    std::filesystem::path dir;
    ~Game() {
        std::error_code error;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
        std::filesystem::remove_all(dir, error);
    }
};

// A game folder with `files` files at its top besides its script, settings and the file copied.
void makeGame(Game& game, int64_t files) {
    game.dir = std::filesystem::temp_directory_path() / ("velorin-bench-copy-" + std::to_string(files));
    std::filesystem::remove_all(game.dir);
    std::filesystem::create_directories(game.dir);
    std::ofstream(game.dir / "system.ini")
        << "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nDEBUG_MODE=0\nDEBUG_LEVEL=0\n";
    std::ofstream(game.dir / "main.iet", std::ios::binary)
        << "[file command=copy src=Data.bin dst=copy.bin]\n";
    std::ofstream(game.dir / "Data.bin", std::ios::binary) << std::string(kCopyBytes, 'd');
    for (int64_t i = 0; i < files; ++i) std::ofstream(game.dir / ("picture" + std::to_string(i) + ".png"));
    std::filesystem::current_path(game.dir);
}

void BM_FileCopy(benchmark::State& state) {
    setenv("VELORIN_PLATFORM", "headless", 1);
    Game game;
    makeGame(game, state.range(0));
    CDynamicVariables::getInstance().set("ini.Boot", "main.iet");
    CVelorin core(nullptr, makeDefaultCoreServices());
    if (setUpFails(state, !core.start(), "the boot script did not load")) return;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(game.dir / "copy.bin");
        core.getCaret() = CVelorin::CCaret("main.iet", 0);
        state.ResumeTiming();
        core.update(0);
        if (setUpFails(state, core.getStatus() == CVelorin::STATUS_END, "the script did not run to its end"))
            return;
    }
    std::error_code error;
    (void)setUpFails(state, std::filesystem::file_size(game.dir / "copy.bin", error) == kCopyBytes,
                     "the copy was not made");
    state.counters["files"] = double(state.range(0));
}
BENCHMARK(BM_FileCopy)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The first copy of a run in a game of 50,000 files in 500 folders, `state.range(1)` milliseconds
// after the start (0: at once, the worst case; 100: after a few frames of a title screen): what the
// player's first save may wait for while the write guard learns the game folder's links. The start
// itself is timed as BM_StartOfABigGame. The peer is the plain copy below.
void makeBigGame(Game& game) {
    game.dir = std::filesystem::temp_directory_path() / "velorin-bench-first-write";
    if (!std::filesystem::exists(game.dir / "f499/picture99.png")) {
        std::filesystem::remove_all(game.dir);
        for (int folder = 0; folder < 500; ++folder) {
            const std::filesystem::path sub = game.dir / ("f" + std::to_string(folder));
            std::filesystem::create_directories(sub);
            for (int i = 0; i < 100; ++i) std::ofstream(sub / ("picture" + std::to_string(i) + ".png"));
        }
    }
    std::ofstream(game.dir / "system.ini")
        << "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nDEBUG_MODE=0\nDEBUG_LEVEL=0\n";
    std::ofstream(game.dir / "main.iet", std::ios::binary)
        << "[file command=copy src=Data.bin dst=copy.bin]\n";
    std::ofstream(game.dir / "Data.bin", std::ios::binary) << std::string(kCopyBytes, 'd');
    std::filesystem::current_path(game.dir);
    setenv("VELORIN_PLATFORM", "headless", 1);
    CDynamicVariables::getInstance().set("ini.Boot", "main.iet");
}

void BM_FirstWriteOfABigGame(benchmark::State& state) {
    Game game;
    makeBigGame(game);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(game.dir / "copy.bin");
        auto core = std::make_unique<CVelorin>(nullptr, makeDefaultCoreServices());
        if (setUpFails(state, !core->start(), "the boot script did not load")) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(1)));
        state.ResumeTiming();
        core->update(0);
        state.PauseTiming();
        if (setUpFails(state, core->getStatus() == CVelorin::STATUS_END, "the script did not run to its end"))
            return;
        core.reset();
        state.ResumeTiming();
    }
    std::error_code error;
    (void)setUpFails(state, std::filesystem::file_size(game.dir / "copy.bin", error) == kCopyBytes,
                     "the copy was not made");
    state.counters["files"] = double(state.range(0));
}
BENCHMARK(BM_FirstWriteOfABigGame)
    ->Args({50000, 0})
    ->Args({50000, 100})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void BM_StartOfABigGame(benchmark::State& state) {
    Game game;
    makeBigGame(game);
    for (auto _ : state) {
        state.PauseTiming();
        auto core = std::make_unique<CVelorin>(nullptr, makeDefaultCoreServices());
        state.ResumeTiming();
        if (setUpFails(state, !core->start(), "the boot script did not load")) return;
        state.PauseTiming();
        core.reset();
        state.ResumeTiming();
    }
    state.counters["files"] = double(state.range(0));
}
BENCHMARK(BM_StartOfABigGame)->Arg(50000)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_PeerPlainCopy(benchmark::State& state) {
    Game game;
    makeGame(game, state.range(0));
    std::vector<char> buffer(kCopyBytes);
    for (auto _ : state) {
        std::FILE* in = std::fopen("Data.bin", "rb");
        std::FILE* out = in ? std::fopen("copy.bin", "wb") : nullptr;
        if (in && !out) std::fclose(in);
        if (setUpFails(state, in && out, "the plain copy cannot open its files")) return;
        const size_t read = std::fread(buffer.data(), 1, buffer.size(), in);
        std::fwrite(buffer.data(), 1, read, out);
        std::fclose(in);
        std::fclose(out);
    }
    state.counters["files"] = double(state.range(0));
}
BENCHMARK(BM_PeerPlainCopy)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velorin
