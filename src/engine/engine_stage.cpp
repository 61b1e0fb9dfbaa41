#include "engine/engine_stage.h"

#include "app/main_window.h"
#include "display/tween_registry.h"
#include "foundation/dynamic_variables.h"
#include "input/input_base.h"
#include "sound/video.h"
#include "text/tags/message_text_layer.h"

namespace velorin {

namespace {

// The full-window movie, told of its completion through the main window's messages.
std::shared_ptr<IStageMovie> makeMovie(CStage& stage, CMainWindow* window) {
    auto video = std::make_shared<CVideo>(stage.getWindow(), stage.getRenderer(), window != nullptr);
    if (!window) return video;
    const auto owner = reinterpret_cast<uintptr_t>(video.get());
    window->addMessageHandler(owner, [weak = std::weak_ptr<CVideo>(video)](
                                         platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                                         platform::LPARAM lParam, platform::LRESULT* result) {
        std::shared_ptr<CVideo> live = weak.lock();
        return !live || live->onGraphEvent(hwnd, message, wParam, lParam, result);
    });
    // The hook goes with the movie; the window outlives the stage that owns it.
    return std::shared_ptr<IStageMovie>(video.get(), [video, window, owner](IStageMovie*) mutable {
        window->removeMessageHandler(owner);
        video.reset();
    });
}

CStageParts makeStageParts(CMainWindow* window) {
    CStageParts parts;
    parts.makeMovie = [window](CStage& stage) { return makeMovie(stage, window); };
    parts.makeMessageLayer = [](CStage& stage) { return makeMessageTextLayer(stage); };
    parts.mapInput = [](float scale, float offsetX, float offsetY) {
        // The engine's input is made before the stage; without one there is no mouse to map.
        if (CInputBase* input = CInputBase::getInstance()) {
            input->setScale(scale);
            input->setOffset(offsetX, offsetY);
        }
    };
    return parts;
}

// Without a main window the settings come from the store, as the core's tests and tools set them.
CEngineSettings storedSettings() { return CEngineSettings::fromStore(CDynamicVariables::getInstance()); }

std::shared_ptr<CStage> makeStage(CMainWindow* main, platform::HWND window, const CEngineSettings& settings) {
    return std::make_shared<CStage>(window, settings, CTweenRegistry::getInstance(), makeStageParts(main));
}

}  // namespace

std::shared_ptr<CStage> makeEngineStage(CMainWindow* window) {
    if (!window) return makeStage(nullptr, nullptr, storedSettings());
    return makeStage(window, window->getHandle(), window->getSettings());
}

std::shared_ptr<CStage> makeEngineStage(platform::HWND window) {
    return makeStage(nullptr, window, storedSettings());
}

}  // namespace velorin
