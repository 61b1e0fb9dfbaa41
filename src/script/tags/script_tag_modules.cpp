/*
 * Appends the script tag modules to the list in flow, var, mode order; only the var module gets
 * the stage, which may be null.
 */
#include "script/tags/script_tag_modules.h"

#include "script/tags/flow_tags.h"
#include "script/tags/mode_tags.h"
#include "script/tags/var_tag.h"

namespace velorin {

void addScriptTagModules(std::vector<std::unique_ptr<ITagModule>>& modules, ITagContext& context,
                         CStage* stage) {
    modules.push_back(std::make_unique<CFlowTags>(context));
    modules.push_back(std::make_unique<CVarTag>(context, stage));
    modules.push_back(std::make_unique<CModeTags>(context));
}

}  // namespace velorin
