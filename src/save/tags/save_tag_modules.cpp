/*
 * Appends the save tags' module, bound to the context and the possibly null stage, to the list.
 */
#include "save/tags/save_tag_modules.h"

#include "save/tags/save_tags.h"

namespace velorin {

void addSaveTagModules(std::vector<std::unique_ptr<ITagModule>>& modules, ITagContext& context,
                       CStage* stage) {
    modules.push_back(std::make_unique<CSaveTags>(context, stage));
}

}  // namespace velorin
