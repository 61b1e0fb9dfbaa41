#pragma once
// The text subsystem's tag modules, in the order the composition root installs them.
#include <memory>
#include <vector>

#include "script/tag_context.h"

namespace velorin {

class CStage;

// `stage` may be null (a screen without message layers).
void addTextTagModules(std::vector<std::unique_ptr<ITagModule>>& modules, ITagContext& context,
                       CStage* stage);

}  // namespace velorin
