#include "engine/install_core.h"

#include "app/engine_core.h"
#include "app/main_window.h"
#include "engine/default_services.h"
#include "script/velorin.h"

namespace velorin {

void installVelorinCore() {
    setEngineCoreFactory([](CMainWindow& window) -> std::shared_ptr<IEngineCore> {
        return std::make_shared<CVelorin>(&window, makeDefaultCoreServices());
    });
}

}  // namespace velorin
