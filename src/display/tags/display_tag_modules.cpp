/*
 * Builds the display subsystem's tag modules, one per tag family, and appends them to the caller's
 * list in a fixed order: layers, tweens, events, image editing, animation, transitions and UI.
 * Each one is given the same context and the same stage pointer, which may be null, and the list
 * owns every module it gets.
 */
#include "display/tags/display_tag_modules.h"

#include "display/tags/anime_tags.h"
#include "display/tags/event_tags.h"
#include "display/tags/image_edit_tags.h"
#include "display/tags/layer_tags.h"
#include "display/tags/transition_tags.h"
#include "display/tags/tween_tags.h"
#include "display/tags/ui_tags.h"

namespace velorin {

void addDisplayTagModules(std::vector<std::unique_ptr<ITagModule>>& modules, ITagContext& context,
                          CStage* stage) {
    modules.push_back(std::make_unique<CLayerTags>(context, stage));
    modules.push_back(std::make_unique<CTweenTags>(context, stage));
    modules.push_back(std::make_unique<CEventTags>(context, stage));
    modules.push_back(std::make_unique<CImageEditTags>(context, stage));
    modules.push_back(std::make_unique<CAnimeTags>(context, stage));
    modules.push_back(std::make_unique<CTransitionTags>(context, stage));
    modules.push_back(std::make_unique<CUiTags>(context, stage));
}

}  // namespace velorin
