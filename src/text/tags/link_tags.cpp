#include "text/tags/link_tags.h"

#include "display/stage_port.h"
#include "text/tags/message_text_layer.h"
#include "text/tags/text_tag_support.h"

namespace velorin {

namespace {

CLinkableTextLayer* currentLinkableLayer(ITagContext& context) {
    return asLinkableLayer(context.getStage().getCurrentMessageLayer());
}

}  // namespace

CLinkTags::CLinkTags(ITagContext& context) : context_(context) {}

void CLinkTags::registerTags(CTagTable& table) {
    table.add("link", this, &CLinkTags::tagLink, kHandlerTag);
    table.add("/link", this, &CLinkTags::tagEndLink, kDataTag);
    table.add("linkreset", this, &CLinkTags::tagLinkenable);
    table.add("linkenable", this, &CLinkTags::tagLinkenable);
    table.add("linkdisable", this, &CLinkTags::tagLinkdisable);
}

void CLinkTags::tagLink(CScriptBlock& tag, bool replay) {
    // A link without a file means the script that holds the link, wherever the script is when it is
    // clicked; the recorded tag carries the file, so a load replays the same target. A link that
    // only names a handler tag gets none: with a file it would also jump to that file's start.
    const bool handlerOnly = tag.hasAttribute("handler") && !tag.hasAttribute("label");
    if (!tag.hasAttribute("file") && !handlerOnly) tag.setAttribute("file", context_.getCaret().file);
    if (CLinkableTextLayer* layer = currentLinkableLayer(context_)) {
        ITagContext& context = context_;
        // The click is seen inside the stage's update pass; the script moves once that pass is
        // over, or, when a layer's handler of the same frame has moved it first, after that one.
        // The click is the link's, as a button's is: a click wait it interrupted waits on.
        layer->beginLink([&context, handler = tag] {
            context.takeClick();
            context.defer([&context, handler] { context.runHandler(handler, {}); });
        });
    }
    if (!replay) recordTextTag(context_, tag);
}

void CLinkTags::tagEndLink(CScriptBlock& tag, bool replay) {
    if (CLinkableTextLayer* layer = currentLinkableLayer(context_)) layer->endLink();
    if (!replay) recordTextTag(context_, tag);
}

void CLinkTags::tagLinkenable(CScriptBlock&, bool) {
    if (CLinkableTextLayer* layer = currentLinkableLayer(context_)) layer->enableLinks();
}

void CLinkTags::tagLinkdisable(CScriptBlock&, bool) {
    if (CLinkableTextLayer* layer = currentLinkableLayer(context_)) layer->disableLinks();
}

}  // namespace velorin
