#pragma once
// A CVelorin over the real stage (no window) with the layer tags, which keep the layer-tag records;
// test images are PNG files written into a temporary directory and named by absolute path.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "display/stage.h"
#include "display/tags/layer_records.h"
#include "engine/engine_stage.h"
#include "engine/registry_tweens.h"
#include "graphics/png_writer.h"
#include "graphics/surface.h"
#include "script/guard/layer_tag_records.h"
#include "support/temp_dir.h"

namespace velorin::testing {

class LayerTagsTest : public CoreTest {
protected:
    // Boots a core whose main script is `script` and runs it until it stops or ends.
    void run(const std::string& script) {
        *files = {{"main.iet", script + "\n[stop]\n"}};
        CCoreServices services = realStageServices([this]() -> std::shared_ptr<ITweenRegistry> {
            if (realTweens) return std::make_shared<CRegistryTweens>();
            return tweens;
        });
        useDisplayStage(services, [this](CMainWindow*) { return makeEngineStage(window); });
        services.makeSaveData = [this](ISaveHost&) { return std::make_shared<FakeSaveData>(calls); };
        core = std::make_unique<CVelorin>(nullptr, services);
        ASSERT_FALSE(core->start());
        more();
    }
    // Runs frames until the script waits again.
    void more() {
        for (int i = 0; i < 5; ++i) frame();
    }
    // Appends tags to the running script: they run as queued tags of the next frame.
    void exec(const std::string& name, const CScriptBlock::Attributes& attributes, bool replay = false) {
        CScriptBlock tag(name, 7);
        tag.getAttributes() = attributes;
        core->execScriptTag(tag, replay);
    }

    // A PNG of w x h filled with the 32-bit value, written in the game folder; its name.
    std::string image(const std::string& name, int w, int h, uint32_t value,
                      ISurface::PIXEL_BITS bits = ISurface::PIXEL_BITS_32) {
        auto surface = std::make_shared<CSurface>();
        EXPECT_FALSE(surface->create(w, h, bits, 0));
        surface->lock();
        surface->fill(value);
        surface->unlock();
        PngWriteBuffer png;
        EXPECT_FALSE(writePng(surface, png, -1, {}));
        std::ofstream((dir / name).string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data.get()), static_cast<std::streamsize>(png.size));
        // Named as a game names its pictures: relative to the game folder, the current directory.
        return name;
    }

    CStage& display() { return static_cast<CStage&>(core->getStage()); }
    // The layer tags' records.
    CLayerTagRecords& layerRecords() { return *findLayerRecords(*core); }
    std::shared_ptr<CVelorinLayer> layer(const std::string& path) {
        return std::dynamic_pointer_cast<CVelorinLayer>(display().rootLayer->findLayer(path));
    }
    // The record names of a path, "-" when it has no list.
    std::string recordsOf(const std::string& path) {
        const CLayerTagRecords::TagList* list = layerRecords().find(path);
        if (!list) return "-";
        std::string names;
        for (const CScriptBlock& tag : *list) names += (names.empty() ? "" : ",") + tag.getName();
        return names;
    }
    // The log lines at or above `fromLine` that are no traces of executed tags or memory reports.
    std::vector<std::string> complaints() {
        std::vector<std::string> out;
        for (const std::string& line : takeLog()) {
            if (line.find("): [") != std::string::npos) out.push_back(line);
        }
        return out;
    }

    TempDir scratch;
    const std::filesystem::path& dir = scratch.path();
    // The game folder, where a script's picture names lead.
    CurrentDirectory inGame{dir};
    // The process-wide registry moves the tweens by the engine clock, frame by frame.
    bool realTweens = false;
    // The stage's window; none by default.
    platform::HWND window = nullptr;
};

}  // namespace velorin::testing
