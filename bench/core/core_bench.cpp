// The engine core's speed:
// - blocks executed per second for a script of 100,000 simple "var" tags at debug level 0, all run
//   within one frame update, against the peer of the same 100,000 assignments made directly on the
//   variable store (what the executor adds: the block copy, read marks, the tag-table lookup and the
//   Lua filter seam);
// - the time from program start to the first frame drawn for a minimal headless game, against the
//   peer of the same start with the shell's minimal core (what booting the engine core adds);
// - the start-up a user waits for: a whole headless process of the real binary, from fork and exec to
//   its exit after the first presented frame, against /bin/true started the same way. The two are
//   started in turn and the medians compared, so that a machine busy with other work slows both.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/engine_core.h"
#include "app/main_window.h"
#include "app/minimal_core.h"
#include "app/win_main.h"
#include "engine/default_services.h"
#include "foundation/dynamic_variables.h"
#include "foundation/file_factory.h"
#include "platform/platform.h"
#include "platform/system/process.h"
#include "script/core/velorin.h"
#include "setup_check.h"

namespace velorin {
namespace {

using bench::setUpFails;

constexpr int kTagCount = 100000;

std::filesystem::path makeGame(const std::string& name, const std::string& script) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("velorin-bench-core-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "system.ini") << "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nDEBUG_MODE=0\nDEBUG_LEVEL=0\n";
    std::ofstream(dir / "main.iet", std::ios::binary) << script;
    return dir;
}

void useHeadless() {
    setenv("VELORIN_PLATFORM", "headless", 1);
    unsetenv("VELORIN_INPUT");
    unsetenv("VELORIN_SCREENSHOT");
}

void BM_ExecuteVarTags(benchmark::State& state) {
    useHeadless();
    std::string script;
    for (int i = 0; i < kTagCount; ++i) script += "[var name=x data=" + std::to_string(i) + "]\n";
    const std::filesystem::path game = makeGame("tags", script);
    std::filesystem::current_path(game);
    CDynamicVariables::getInstance().set("ini.Boot", "main.iet");
    CVelorin core(nullptr, makeDefaultCoreServices());
    if (setUpFails(state, !core.start(), "the boot script did not load")) return;
    for (auto _ : state) {
        core.getCaret() = CVelorin::CCaret("main.iet", 0);
        core.update(0);
        if (setUpFails(state, core.getStatus() == CVelorin::STATUS_END, "the script did not run to its end"))
            break;
    }
    // Every tag ran: the last one's value is there.
    (void)setUpFails(state, core.getVariables().getInt("x") == kTagCount - 1,
                     "the var tags assigned nothing");
    state.SetItemsProcessed(state.iterations() * kTagCount);
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(game);
}
BENCHMARK(BM_ExecuteVarTags)->Unit(benchmark::kMillisecond);

void BM_PeerDirectAssignments(benchmark::State& state) {
    CVelorinVariables variables;
    std::vector<std::string> values;
    for (int i = 0; i < kTagCount; ++i) values.push_back(std::to_string(i));
    for (auto _ : state) {
        for (const std::string& value : values) variables.setString("x", value);
        benchmark::DoNotOptimize(variables.find("x"));
    }
    state.SetItemsProcessed(state.iterations() * kTagCount);
}
BENCHMARK(BM_PeerDirectAssignments)->Unit(benchmark::kMillisecond);

// Wraps the core of the main window: the first draw notes the time and then ends the program.
class CFirstFrameProbe : public IEngineCore {
public:
    CFirstFrameProbe(std::shared_ptr<IEngineCore> inner, std::chrono::steady_clock::time_point* drawn)
        : inner_(std::move(inner)), drawn_(drawn) {}
    bool start() override { return inner_->start(); }
    void update(uint32_t ms) override { inner_->update(ms); }
    void draw() override {
        inner_->draw();
        if (!done_) *drawn_ = std::chrono::steady_clock::now();
        done_ = true;
    }
    int getStatus() const override { return done_ ? STATUS_END : inner_->getStatus(); }
    bool isSkipping() const override { return inner_->isSkipping(); }
    bool onWindowButton(int button) override { return inner_->onWindowButton(button); }
    void onScreenResized() override { inner_->onScreenResized(); }
    void onDisplayModeChanged() override { inner_->onDisplayModeChanged(); }
    void showCursorOnMove() override { inner_->showCursorOnMove(); }
    void saveAutosave() override {}
    void setWheel(bool up) override { inner_->setWheel(up); }
    bool isSoftwareRenderer() const override { return inner_->isSoftwareRenderer(); }

private:
    std::shared_ptr<IEngineCore> inner_;
    std::chrono::steady_clock::time_point* drawn_;
    bool done_ = false;
};

void startToFirstFrame(benchmark::State& state, bool engineCore) {
    useHeadless();
    const std::filesystem::path game = makeGame(engineCore ? "start" : "start-peer", "[wait time=100000]\n");
    std::chrono::steady_clock::time_point drawn;
    setEngineCoreFactory([&](CMainWindow& window) -> std::shared_ptr<IEngineCore> {
        std::shared_ptr<IEngineCore> inner;
        if (engineCore) {
            inner = std::make_shared<CVelorin>(&window, makeDefaultCoreServices());
        } else {
            inner = std::make_shared<CMinimalCore>(window);
        }
        return std::make_shared<CFirstFrameProbe>(inner, &drawn);
    });
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        if (setUpFails(state, runMain({"--game", game.string()}) == 0, "the game did not start")) break;
        state.SetIterationTime(std::chrono::duration<double>(drawn - started).count());
    }
    setEngineCoreFactory(nullptr);
    std::filesystem::remove_all(game);
}

void BM_StartToFirstFrame(benchmark::State& state) { startToFirstFrame(state, true); }
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PeerStartToFirstFrameMinimalCore(benchmark::State& state) { startToFirstFrame(state, false); }
BENCHMARK(BM_PeerStartToFirstFrameMinimalCore)->UseManualTime()->Unit(benchmark::kMillisecond);

double secondsToRun(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                    int& code) {
    const auto started = std::chrono::steady_clock::now();
    code = platform::runProgram(argv, environment);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_ProcessStartToFirstFrame(benchmark::State& state) {
    const std::filesystem::path game = makeGame("process", "[wait time=100000]\n");
    // The window closes at the second turn of the main loop, once the first frame is presented.
    const std::filesystem::path input = game / "input.txt";
    std::ofstream(input) << "1f close\n";
    const std::filesystem::path shot = game / "first.png";
    // VELORIN_BENCH_BINARY measures another build of the program (an older one, say) instead.
    const char* other = std::getenv("VELORIN_BENCH_BINARY");
    const std::vector<std::string> argv = {other && *other ? other : VELORIN_BINARY, "--game", game.string()};
    std::vector<std::string> environment = {"VELORIN_PLATFORM=headless", "VELORIN_INPUT=" + input.string()};
    const std::vector<std::string> peer = {"/bin/true"};

    // Once, untimed: the run must present a frame (the screenshot of the last one is written at exit).
    int code = 0;
    environment.push_back("VELORIN_SCREENSHOT=" + shot.string());
    secondsToRun(argv, environment, code);
    environment.pop_back();
    if (setUpFails(state, code == 0 && std::filesystem::exists(shot), "the headless run presented no frame"))
        return;
    std::vector<double> engine;
    std::vector<double> baseline;
    for (auto _ : state) {
        const double seconds = secondsToRun(argv, environment, code);
        int peerCode = 0;
        baseline.push_back(secondsToRun(peer, {}, peerCode));
        if (setUpFails(state, code == 0 && peerCode == 0, "a run failed")) break;
        engine.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["engine_median_ms"] = median(engine) * 1000;
    state.counters["true_median_ms"] = median(baseline) * 1000;
    state.counters["ratio"] = median(baseline) > 0 ? median(engine) / median(baseline) : 0;
    std::filesystem::remove_all(game);
}
BENCHMARK(BM_ProcessStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(41);

}  // namespace
}  // namespace velorin
