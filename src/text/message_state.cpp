/*
 * Keeps the per-message-layer settings that saves carry, and drives the stage from them, each
 * looked up by currentMessageLayer's name. showClickGlyph and hideClickGlyph pair through
 * shownGlyphName: it holds a name only while a glyph is up, so a hide undoes exactly the last show
 * that succeeded.
 */
#include "text/message_state.h"

namespace velorin {

void CIconInfo::transfer(CFieldTransfer& fields) {
    fields.field(shown, 1);
    fields.field(layer, 2);
}

void CGlyphInfo::transfer(CFieldTransfer& fields) {
    // Tags 1 to 5 come first, and each position takes two more: glyphPosition uses 6 and 7, and
    // pageGlyphPosition uses 8 and 9.
    fields.field(homing, 1);
    fields.field(hasGlyph, 2);
    fields.field(hasPageGlyph, 3);
    fields.field(glyphLayer, 4);
    fields.field(pageGlyphLayer, 5);
    // The positions stand in the stream as their coordinates.
    for (auto [point, tag] : {std::pair{&glyphPosition, 6}, std::pair{&pageGlyphPosition, 8}}) {
        auto x = static_cast<int32_t>(point->getX());
        auto y = static_cast<int32_t>(point->getY());
        fields.field(x, tag);
        fields.field(y, tag + 1);
        if (!fields.isSaving()) *point = CPoint(x, y);
    }
}

// Only the saved base part returns to its defaults; backlog, skippedTextInTweens, shownGlyphName
// and the stage keep their values.
void CMessageState::reset() { static_cast<CMessageSavedFields&>(*this) = CMessageSavedFields(); }

const CTweenList& CMessageState::tweenListOf(const std::map<std::string, CTweenList>& lists,
                                             const std::string& layer) {
    // A layer without a list gets this shared empty one, so the returned reference never refers to
    // a temporary.
    static const CTweenList kNone;
    auto found = lists.find(layer);
    return found == lists.end() ? kNone : found->second;
}

void CMessageState::startTextInTweens(bool skipped) {
    IMessageLayer* layer = stage_.getCurrentMessageLayer();
    if (!layer) return;
    layer->startTweens(skipped ? skippedTextInTweens : tweenListOf(textInTweens, currentMessageLayer), true);
}

const CTweenList& CMessageState::coverTweens(bool covered) const {
    return tweenListOf(covered ? hideTweens : showTweens, currentMessageLayer);
}

void CMessageState::showClickGlyph(bool pageNext) {
    if (!shownGlyphName.empty()) return;
    // operator[] adds a default entry for a layer that has none; its flags are all false, so
    // nothing is shown.
    const CGlyphInfo& glyph = clickWaitGlyphs[currentMessageLayer];
    const bool enabled = pageNext ? glyph.hasPageGlyph : glyph.hasGlyph;
    const std::string& name = pageNext ? glyph.pageGlyphLayer : glyph.glyphLayer;
    const CPoint& position = pageNext ? glyph.pageGlyphPosition : glyph.glyphPosition;
    if (!enabled || name.empty()) return;

    // The name is kept only while a glyph is really up, so hiding always finds what it shows.
    auto layer = stage_.findLayer(name);
    if (!layer) return;
    if (glyph.homing) {
        layer->setX(position.getX());
        layer->setY(position.getY());
        layer->setVisible(true);
        // When the stage refuses to attach the glyph, the glyph is hidden again and no name is
        // kept.
        if (!stage_.attachWaitGlyph(name)) {
            layer->setVisible(false);
            return;
        }
    } else {
        layer->setVisible(true);
    }
    shownGlyphName = name;
}

void CMessageState::hideClickGlyph() {
    if (shownGlyphName.empty()) return;
    // Whatever follows the text comes back, even when homing was switched off while it was up.
    stage_.detachWaitGlyph(shownGlyphName);
    if (auto layer = stage_.findLayer(shownGlyphName)) layer->setVisible(false);
    shownGlyphName.clear();
}

const std::string* CMessageState::backlogIndicatorLayer() const {
    auto indicator = backlogIndicators.find(currentMessageLayer);
    if (indicator == backlogIndicators.end() || !indicator->second.shown || indicator->second.layer.empty())
        return nullptr;
    // The pointer refers into the map and stays valid until the map changes.
    return &indicator->second.layer;
}

}  // namespace velorin
