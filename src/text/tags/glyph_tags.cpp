#include "text/tags/glyph_tags.h"

#include "script/values/attribute_values.h"
#include "text/message_state.h"
#include "text/tags/text_tag_support.h"

namespace velorin {

namespace {

// Sets the point's coordinates that the tag gives; the others stay.
void readPoint(const CScriptBlock& tag, const char* xKey, const char* yKey, CPoint& point) {
    if (tag.hasAttribute(xKey)) point.setX(attributeToInt(tag.getAttribute(xKey)));
    if (tag.hasAttribute(yKey)) point.setY(attributeToInt(tag.getAttribute(yKey)));
}

}  // namespace

void CGlyphTags::registerTags(CTagTable& table) { table.add("glyph", this, &CGlyphTags::tagGlyph); }

void CGlyphTags::hideLayer(const std::string& path) {
    // A missing layer keeps its name: nothing is shown for it at a click wait.
    if (std::shared_ptr<IStageLayer> layer = context_.getStage().findLayer(path)) layer->setVisible(false);
}

void CGlyphTags::tagGlyph(CScriptBlock& tag, bool) {
    CMessageState* state = findMessageState(context_);
    if (!state) return;
    CMessageState& messages = *state;
    CGlyphInfo& glyph = messages.clickWaitGlyphs[messages.currentMessageLayer];

    glyph.hasGlyph = tag.hasAttribute("layer");
    if (glyph.hasGlyph) {
        glyph.glyphLayer = tag.getAttribute("layer");
        hideLayer(glyph.glyphLayer);
    }
    readPoint(tag, "left", "top", glyph.glyphPosition);

    if (tag.hasAttribute("rplayer")) {
        glyph.hasPageGlyph = true;
        glyph.pageGlyphLayer = tag.getAttribute("rplayer");
        readPoint(tag, "rpleft", "rptop", glyph.pageGlyphPosition);
        hideLayer(glyph.pageGlyphLayer);
    } else {
        // Without a page glyph of its own, a page end shows the click glyph.
        glyph.hasPageGlyph = glyph.hasGlyph;
        glyph.pageGlyphLayer = glyph.glyphLayer;
        glyph.pageGlyphPosition = glyph.glyphPosition;
    }

    if (tag.hasAttribute("homing")) glyph.homing = attributeToFlag(tag.getAttribute("homing"));
}

}  // namespace velorin
