#pragma once
// The composition root: the real parts of the engine core and its tag modules.
#include <functional>
#include <memory>

#include "script/services/core_services.h"

namespace velorin {

class CStage;

// The real parts the engine is built from.
CCoreServices makeDefaultCoreServices();

// The core's stage made by `make`; the tag modules and the backlog of that core get the same display
// stage, whose tree they edit directly. A stage set into makeStage afterwards is not one of these:
// the modules and the backlog then get none.
void useDisplayStage(CCoreServices& services, std::function<std::shared_ptr<CStage>(CMainWindow*)> make);

// The tag modules over the display module's stage (null: a screen without a layer tree), in the
// order they register their tags and see each boot and frame.
std::vector<std::unique_ptr<ITagModule>> makeTagModules(ITagContext& context, CStage* stage);

}  // namespace velorin
