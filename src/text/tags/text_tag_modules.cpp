/*
 * Installs the text subsystem's tag modules, one of each, in the composition root's module list.
 */
#include "text/tags/text_tag_modules.h"

#include "text/tags/backlog_tags.h"
#include "text/tags/font_tags.h"
#include "text/tags/glyph_tags.h"
#include "text/tags/link_tags.h"
#include "text/tags/message_layer_tags.h"
#include "text/tags/text_tags.h"

namespace velorin {

void addTextTagModules(std::vector<std::unique_ptr<ITagModule>>& modules, ITagContext& context,
                       CStage* stage) {
    modules.push_back(std::make_unique<CFontTags>(context));
    // Only the message layer and backlog modules take the stage, which is passed on as given, null
    // included.
    modules.push_back(std::make_unique<CMessageLayerTags>(context, stage));
    modules.push_back(std::make_unique<CTextTags>(context));
    modules.push_back(std::make_unique<CLinkTags>(context));
    modules.push_back(std::make_unique<CGlyphTags>(context));
    modules.push_back(std::make_unique<CBacklogTags>(context, stage));
}

}  // namespace velorin
