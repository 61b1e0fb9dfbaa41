#include "engine/install_core.h"

#include "app/engine_core.h"
#include "app/main_window.h"
#include "engine/default_services.h"
#include "platform/system/stop_signals.h"
#include "script/core/velorin.h"

namespace velorin {

void installVelorinCore() {
    setEngineCoreFactory([](CMainWindow& window) -> std::shared_ptr<IEngineCore> {
        auto core = std::make_shared<CVelorin>(&window, makeDefaultCoreServices());
        // A program stopped by a signal while a frame never ends names the script position that
        // holds it, "main.iet(12)". The reporter runs in a frozen copy of the process only.
        platform::setStopPositionReporter([weak = std::weak_ptr<CVelorin>(core)]() -> std::string {
            const std::shared_ptr<CVelorin> running = weak.lock();
            if (!running || running->getCaret().file.empty()) return "";
            return running->getCaret().file + "(" + std::to_string(running->runningLine()) + ")";
        });
        return core;
    });
}

}  // namespace velorin
