/*
 * Keeps one process-wide core factory, replaced by setEngineCoreFactory and used by
 * makeEngineCore, which makes a CMinimalCore while that factory is empty.
 */
#include "app/engine_core.h"

#include "app/minimal_core.h"

namespace velorin {

namespace {
EngineCoreFactory& installedFactory() {
    static EngineCoreFactory factory;
    return factory;
}
}  // namespace

void setEngineCoreFactory(EngineCoreFactory factory) { installedFactory() = std::move(factory); }

std::shared_ptr<IEngineCore> makeEngineCore(CMainWindow& window) {
    // An empty std::function tests false, so installing an empty one also brings back the minimal
    // core.
    if (const EngineCoreFactory& factory = installedFactory()) return factory(window);
    return std::make_shared<CMinimalCore>(window);
}

}  // namespace velorin
