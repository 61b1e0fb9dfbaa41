/*
 * Builds one character of a message layer from the layer's current style. It takes the layer's
 * next character index and advances the counter, asks the font renderer for the glyph image, and
 * shows that image through a glyph layer of the graphics renderer. It also stores the pen advance
 * that the block uses to place the next character.
 */
#include "text/text_char.h"

#include "text/font_renderer.h"
#include "text/layout_math.h"
#include "text/text_property.h"

namespace velorin {

using COneChar = CTextLayer::COneLine::COneBlock::COneChar;

COneChar::COneChar(CTextLayer& layer, uint16_t code, bool isRuby) {
    const CProperty& style = layer.getProperty();
    // The index is taken before the glyph is rendered, and the counter advances even when no image
    // comes, so every character uses up one index.
    index_ = layer.nextCharIndex_;
    placement_.alpha = style.alpha;
    placement_.xScale = style.xscale;
    placement_.yScale = style.yscale;
    placement_.rotate = style.rotate;
    const int32_t kerning = isRuby ? style.rubykerning : style.kerning;
    CFontRenderer::CClippedSurface cell;
    if (layer.fonts_)
        cell = layer.fonts_->renderChar(code, style.color, style.shadowcolor, style.outlinecolor);
    if (!cell.isEmpty() && layer.renderer_) glyphLayer_ = layer.renderer_->createLayer();
    if (glyphLayer_) {
        glyphLayer_->setSurface(cell.surface);
        glyphLayer_->setClip(cell.rect);
        glyphLayer_->setLayerMode(style.layermode);
        // Anchoring at the glyph's centre makes scaling and rotation turn about that centre.
        setAnchorX(glyphLayer_->getWidth() / 2);
        setAnchorY(glyphLayer_->getHeight() / 2);
        // Example: a glyph 20 wide with kerning 2 moves the pen by 22.
        advance_ = addSaturated(glyphLayer_->getWidth(), kerning);
    } else if (cell.isZeroCell()) {
        // A zero-width character shows nothing and moves the pen by the kerning alone; a character
        // without any image does not move it at all.
        advance_ = kerning;
    }
    ++layer.nextCharIndex_;
}

std::shared_ptr<IDisplayObject> COneChar::clone(bool deep) const {
    auto copy = std::make_shared<COneChar>();
    if (deep) copy->copyCharFrom(*this);
    return copy;
}

void COneChar::copyCharFrom(const COneChar& other) {
    copyFrom(other);
    index_ = other.index_;
    placement_ = other.placement_;
    if (other.glyphLayer_) glyphLayer_ = std::dynamic_pointer_cast<ILayer>(other.glyphLayer_->clone(true));
    advance_ = other.advance_;
}

void COneChar::collectBounds(PolygonList& list, const CMatrix2D& m, bool mIsWorld) {
    if (!glyphLayer_) return;
    CMatrix2D transform(m);
    if (!mIsWorld) applyLocalTransform(transform);
    glyphLayer_->collectBounds(list, transform, false);
}

void COneChar::onDraw(const CMatrix2D& world, float alpha, int) {
    if (glyphLayer_) glyphLayer_->draw(world, alpha);
}

void COneChar::applyProperty() { placement_.applyTo(*this); }

}  // namespace velorin
