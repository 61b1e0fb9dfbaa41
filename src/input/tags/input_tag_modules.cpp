/*
 * Adds the input tag modules to the engine's list: the system tags first, then the input-window
 * tags that draw on the given stage.
 */
#include "input/tags/input_tag_modules.h"

#include "input/tags/input_window_tags.h"
#include "input/tags/system_tags.h"

namespace velorin {

void addInputTagModules(std::vector<std::unique_ptr<ITagModule>>& modules, ITagContext& context,
                        CStage* stage) {
    modules.push_back(std::make_unique<CSystemTags>(context));
    modules.push_back(std::make_unique<CInputWindowTags>(context, stage));
}

}  // namespace velorin
