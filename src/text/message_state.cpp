#include "text/message_state.h"

namespace velorin {

void CIconInfo::save(CSerializer& serializer) {
    serializer.save(shown, 1);
    serializer.save(layer, 2);
}

void CIconInfo::load(CSerializer& serializer) {
    serializer.load(shown, 1);
    serializer.load(layer, 2);
}

void CGlyphInfo::save(CSerializer& serializer) {
    serializer.save(homing, 1);
    serializer.save(hasGlyph, 2);
    serializer.save(hasPageGlyph, 3);
    serializer.save(glyphLayer, 4);
    serializer.save(pageGlyphLayer, 5);
    serializer.save(static_cast<int32_t>(glyphPosition.getX()), 6);
    serializer.save(static_cast<int32_t>(glyphPosition.getY()), 7);
    serializer.save(static_cast<int32_t>(pageGlyphPosition.getX()), 8);
    serializer.save(static_cast<int32_t>(pageGlyphPosition.getY()), 9);
}

void CGlyphInfo::load(CSerializer& serializer) {
    serializer.load(homing, 1);
    serializer.load(hasGlyph, 2);
    serializer.load(hasPageGlyph, 3);
    serializer.load(glyphLayer, 4);
    serializer.load(pageGlyphLayer, 5);
    int32_t x = glyphPosition.getX();
    int32_t y = glyphPosition.getY();
    serializer.load(x, 6);
    serializer.load(y, 7);
    glyphPosition = CPoint(x, y);
    x = pageGlyphPosition.getX();
    y = pageGlyphPosition.getY();
    serializer.load(x, 8);
    serializer.load(y, 9);
    pageGlyphPosition = CPoint(x, y);
}

void CMessageState::reset() {
    currentMessageLayer.clear();
    textInTweens.clear();
    showTweens.clear();
    hideTweens.clear();
    backlogLayer = "backlog";
    backlogIndicators.clear();
    clickWaitGlyphs.clear();
}

const CTweenList& CMessageState::tweenListOf(const std::map<std::string, CTweenList>& lists,
                                             const std::string& layer) {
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
    return &indicator->second.layer;
}

}  // namespace velorin
