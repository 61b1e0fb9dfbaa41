#pragma once
// The save subsystem's tag module, as the composition root installs it.
#include <memory>
#include <vector>

#include "script/tag_context.h"

namespace velorin {

class CStage;

// `stage` may be null (a screen without a layer tree).
void addSaveTagModules(std::vector<std::unique_ptr<ITagModule>>& modules, ITagContext& context,
                       CStage* stage);

}  // namespace velorin
