/*
 * Adds the network tag modules, HTTP, debug and unison, to the engine's module list, each built on
 * the same tag context.
 */
#include "net/tags/net_tag_modules.h"

#include "net/tags/debug_tags.h"
#include "net/tags/http_tags.h"
#include "net/tags/unison_tag.h"

namespace velorin {

void addNetTagModules(std::vector<std::unique_ptr<ITagModule>>& modules, ITagContext& context,
                      CStage* stage) {
    modules.push_back(std::make_unique<CHttpTags>(context));
    modules.push_back(std::make_unique<CDebugTags>(context, stage));
    modules.push_back(std::make_unique<CUnisonTag>(context));
}

}  // namespace velorin
