// The engine core's speed:
// - blocks executed per second for a script of 100,000 simple "var" tags at debug level 0, all run
//   within one frame update, against the peer of the same 100,000 assignments made directly on the
//   variable store (what the executor adds: the block copy, read marks, the tag-table lookup and the
//   Lua filter seam);
// - the time from program start to the first frame drawn for a minimal headless game, against the
//   peer of the same start with the shell's minimal core (what booting the engine core adds).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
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
#include "script/velorin.h"

namespace velorin {
namespace {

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
    if (core.start()) {
        state.SkipWithError("the boot script did not load");
        return;
    }
    for (auto _ : state) {
        core.currentCaret = CVelorin::CCaret("main.iet", 0);
        core.update(0);
        if (core.getStatus() != CVelorin::STATUS_END)
            state.SkipWithError("the script did not run to its end");
    }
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
        if (runMain({"--game", game.string()}) != 0) {
            state.SkipWithError("the game did not start");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(drawn - started).count());
    }
    setEngineCoreFactory(nullptr);
    std::filesystem::remove_all(game);
}

void BM_StartToFirstFrame(benchmark::State& state) { startToFirstFrame(state, true); }
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PeerStartToFirstFrameMinimalCore(benchmark::State& state) { startToFirstFrame(state, false); }
BENCHMARK(BM_PeerStartToFirstFrameMinimalCore)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velorin
