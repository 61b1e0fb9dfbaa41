/*
 * Builds one block of a message layer: a row of base characters with an optional ruby row above
 * it, laid out as one display object. The constructor reads the layer's current style and, for a
 * single-character block, sets kinsoku and indent flags. buildRow then creates one character per
 * encoded character through the layer. The narrower row is spread under or over the wider one, and
 * the height stacks the ruby row, the spacing and the base row. startTweens staggers tweens over
 * the characters in reading order, and renumber gives the base characters and then the ruby
 * characters consecutive indices.
 */
#include <cmath>

#include "display/display_tween.h"
#include "display/tween_registry.h"
#include "foundation/text.h"
#include "text/font_renderer.h"
#include "text/kinsoku.h"
#include "text/layout_math.h"
#include "text/text_char.h"
#include "text/text_property.h"

namespace velorin {

using COneBlock = CTextLayer::COneLine::COneBlock;
using Style = CTextLayer::CProperty;

namespace {

// The bytes of the character at the start of text: its lead byte and trail bytes, cut at the end.
size_t charLength(std::string_view text, int encoding) {
    // text must not be empty, because its first byte is read unchecked. A byte that is not a lead
    // byte counts as one byte, and a lead byte near the end is cut to the bytes that remain, so
    // the length never runs past the text.
    int trail = 0;
    if (!isLeadByte(static_cast<unsigned char>(text[0]), &trail, encoding)) trail = 0;
    return std::min(text.size(), size_t(1 + trail));
}

bool isSingleChar(const std::string& text, int encoding) {
    return !text.empty() && charLength(text, encoding) == text.size();
}

// Spreads a row of characters over a wider width with equal gaps before, between and after them.
void spreadRow(std::vector<COneBlock::CharPtr>& row, int32_t wider, int32_t narrower) {
    // Example: wider 100, narrower 40 and two characters of advance 20 give a gap of 60 / 3 = 20.
    // The characters land at 20 and 60, the row ends at 80, and 20 is left after it.
    const float gap = float((double(wider) - double(narrower)) / double(row.size() + 1));
    float p = gap;
    for (const COneBlock::CharPtr& c : row) {
        c->setCharX(floorSaturated(p));
        p = float(c->getAdvance()) + gap + p;
    }
}

void packRow(std::vector<COneBlock::CharPtr>& row) {
    int32_t x = 0;
    for (const COneBlock::CharPtr& c : row) {
        c->setCharX(x);
        x = addSaturated(x, c->getAdvance());
    }
}

// The tween of one entry on one object, delayed by delay; 0 when the entry names no property.
int createCharTween(const std::shared_ptr<IDisplayObject>& object, const CTextLayer::CTweenInfo& entry,
                    int delay, CTweenRegistry& tweens) {
    // Only the values 0 to 5 map to a display property. Any other value makes no tween and returns
    // 0, which startTweens does not record.
    if (entry.param < 0 || entry.param > 5) return 0;
    const auto property = EDisplayProperty(entry.param);
    const int value = getDisplayProperty(*object, property);
    int from = value;
    // An out tween runs from the current value to the value plus diff. An in tween starts at the
    // value plus diff and comes back to the current value.
    int to = addSaturated(value, entry.diff);
    if (!entry.out) {
        // Set at once, so text tweened in the frame it is printed never shows its final state first.
        setDisplayProperty(*object, property, to);
        std::swap(from, to);
    }
    auto tween = createPropertyTween(object, property, from, to, entry.time, delay);
    tween->setEase(entry.ease);
    tween->setYoyoCount(entry.yoyo);
    return tweens.registerTween(std::move(tween));
}

float takeStep(std::deque<float>& order) {
    // When the order list is shorter than the characters, the remaining characters get a step of 0
    // and so start with no delay.
    if (order.empty()) return 0.0f;
    const float step = order.front();
    order.pop_front();
    return step;
}

}  // namespace

COneBlock::COneBlock(CTextLayer& layer, const std::string& text, const std::string& ruby)
    : text_(text), rubyText_(ruby) {
    const Style& style = layer.getProperty();
    placement_.alpha = style.entirealpha;
    placement_.xScale = style.entirexscale;
    placement_.yScale = style.entireyscale;
    placement_.rotate = style.entirerotate;
    styleBits_ = style.style;
    const int encoding = layer.encoding_;
    if (isSingleChar(text, encoding)) {
        // Kinsoku flags are checked only for single-character blocks. newLine sets
        // kinsokuSuppressed_, so the first block after a break gets no flags, and the suppression
        // is cleared here by every block.
        if (!layer.kinsokuSuppressed_) {
            if (containsChar(layer.noStartKeys_, text)) flags_ |= NO_LINE_START;
            if (containsChar(layer.noEndKeys_, text)) flags_ |= NO_LINE_END;
        }
        // Opening takes precedence: a character that opens an indent in indentPairs_ is never also
        // marked as closing the innermost open indent.
        if (!layer.indentPairs_.empty() && layer.indentPairs_.count(text)) {
            flags_ |= OPENS_INDENT;
        } else if (!layer.indents_.empty() && layer.indents_.back().closing == text) {
            flags_ |= CLOSES_INDENT;
        }
    }
    layer.kinsokuSuppressed_ = false;

    int32_t baseSum = 0;
    int32_t rubySum = 0;
    // A zero font size or empty text leaves a row empty with a sum of 0. Base characters are
    // created before ruby characters, so the ruby indices follow the base ones.
    if (style.size > 0 && !text.empty()) baseSum = buildRow(layer, text, false, base_);
    if (style.rubysize > 0 && !ruby.empty()) rubySum = buildRow(layer, ruby, true, ruby_);

    // The trailing kerning does not count when the rows are compared.
    const int32_t baseWidth = base_.empty() ? 0 : subtractSaturated(baseSum, style.kerning);
    const int32_t rubyWidth = ruby_.empty() ? 0 : subtractSaturated(rubySum, style.rubykerning);
    if (rubyWidth > baseWidth) {
        width_ = rubySum;
        packRow(ruby_);
        spreadRow(base_, rubyWidth, baseWidth);
    } else {
        width_ = baseSum;
        packRow(base_);
        if (baseWidth > rubyWidth) {
            spreadRow(ruby_, baseWidth, rubyWidth);
        } else {
            packRow(ruby_);
        }
    }

    const int32_t shadow = (styleBits_ & Style::STYLE_SHADOW) ? 1 : 0;
    const int32_t outline = (styleBits_ & Style::STYLE_OUTLINE) ? 2 : 0;
    const int64_t rubyRow = int64_t(style.rubysize) + style.spacetop + style.spacemiddle;
    // Example: rubysize 10, spacetop 2, spacemiddle 1, size 24, spacebottom 3 and a shadow give a
    // height of 13 + 24 + 3 + 2 = 42, with the base row at y 14 and the ruby row at y 2.
    height_ = saturateToInt32(rubyRow + style.size + style.spacebottom + 2 * shadow + 2 * outline);
    const int32_t baseY = saturateToInt32(rubyRow + shadow + outline);
    for (const CharPtr& c : base_) c->setCharY(baseY);
    for (const CharPtr& c : ruby_) c->setCharY(style.spacetop);
}

COneBlock::~COneBlock() = default;

int32_t COneBlock::buildRow(CTextLayer& layer, const std::string& text, bool isRuby,
                            std::vector<CharPtr>& row) {
    const Style& style = layer.getProperty();
    CFontRenderer* fonts = layer.fonts_.get();
    // The renderer keeps its selected font between calls, so a font is selected again only when
    // the face, the size or one of the four style flags differs. Shadow and outline are set on
    // every call.
    if (fonts) {
        const std::string& face = isRuby ? style.rubyface : style.face;
        const uint8_t size = isRuby ? style.rubysize : style.size;
        const bool bold = style.style & Style::STYLE_BOLD;
        const bool italic = style.style & Style::STYLE_ITALIC;
        const bool underline = style.style & Style::STYLE_UNDERLINE;
        const bool strikeout = style.style & Style::STYLE_STRIKEOUT;
        const uint32_t flags = fonts->getFlags();
        if (fonts->getFace() != face || fonts->getSize() != size ||
            bool(flags & CFontRenderer::FLAG_BOLD) != bold ||
            bool(flags & CFontRenderer::FLAG_ITALIC) != italic ||
            bool(flags & CFontRenderer::FLAG_UNDERLINE) != underline ||
            bool(flags & CFontRenderer::FLAG_STRIKEOUT) != strikeout) {
            // What is drawn when no font opens is the renderer's business.
            (void)fonts->selectFont(face, 128, size, bold, italic, underline, strikeout, false);
        }
        fonts->setShadow(style.style & Style::STYLE_SHADOW);
        fonts->setOutline(style.style & Style::STYLE_OUTLINE);
    }
    int32_t sum = 0;
    const std::string_view all(text);
    for (size_t at = 0; at < all.size();) {
        const std::string_view rest = all.substr(at);
        // Without a renderer the character code is the first byte alone, while the step forward
        // still follows the encoding's character length.
        const uint16_t code = fonts ? fonts->getCharCode(rest) : uint16_t(uint8_t(rest[0]));
        CharPtr c = layer.createChar(code, isRuby);
        sum = addSaturated(sum, c->getAdvance());
        row.push_back(std::move(c));
        at += charLength(rest, layer.encoding_);
    }
    return sum;
}

std::shared_ptr<IDisplayObject> COneBlock::clone(bool deep) const {
    // A shallow clone is an empty block. Only a deep clone copies the layout, the characters and
    // the attached glyph, and it clones each character deeply.
    auto copy = std::make_shared<COneBlock>();
    if (!deep) return copy;
    copy->copyFrom(*this);
    copy->width_ = width_;
    copy->height_ = height_;
    copy->placement_ = placement_;
    copy->flags_ = flags_;
    for (const CharPtr& c : base_) copy->base_.push_back(std::dynamic_pointer_cast<COneChar>(c->clone(true)));
    for (const CharPtr& c : ruby_) copy->ruby_.push_back(std::dynamic_pointer_cast<COneChar>(c->clone(true)));
    copy->styleBits_ = styleBits_;
    copy->text_ = text_;
    copy->rubyText_ = rubyText_;
    copy->openedIndent_ = openedIndent_;
    if (glyph_) copy->glyph_ = glyph_->clone(true);
    return copy;
}

void COneBlock::collectBounds(PolygonList& list, const CMatrix2D& m, bool mIsWorld) {
    CMatrix2D transform(m);
    if (!mIsWorld) applyLocalTransform(transform);
    CDisplayObject::collectBounds(list, transform, true);
    for (const CharPtr& c : base_) c->collectBounds(list, transform, false);
    for (const CharPtr& c : ruby_) c->collectBounds(list, transform, false);
}

// Ruby first, so that base text is drawn over it where they touch.
void COneBlock::onUpdate(const CMatrix2D& world, float alpha, int) {
    for (const CharPtr& c : ruby_) c->update(world, alpha);
    for (const CharPtr& c : base_) c->update(world, alpha);
    if (glyph_) glyph_->update(world, alpha);
}

void COneBlock::onDraw(const CMatrix2D& world, float alpha, int) {
    for (const CharPtr& c : ruby_) c->draw(world, alpha);
    for (const CharPtr& c : base_) c->draw(world, alpha);
    if (glyph_) glyph_->draw(world, alpha);
}

void CTextLayer::CPlacement::applyTo(IDisplayObject& object) const {
    object.setX(x);
    object.setY(y);
    object.setAlpha(alpha);
    object.setXScale(xScale);
    object.setYScale(yScale);
    object.setRotate(rotate);
}

void COneBlock::applyProperty() {
    placement_.applyTo(*this);
    for (const CharPtr& c : base_) c->applyProperty();
    for (const CharPtr& c : ruby_) c->applyProperty();
}

void COneBlock::startTweens(const CTweenInfo& entry, std::deque<float>& charOrder,
                            std::deque<float>& rubyOrder, CTweenIds& ids, CTweenRegistry& tweens) {
    auto record = [&ids](int id) {
        if (id != 0) ids.insert(id);
    };
    // An entire tween moves the block as one object and takes a single step from charOrder for it.
    if (entry.entire) {
        const float step = takeStep(charOrder);
        record(
            createCharTween(shared_from_this(), entry, truncateSaturated(float(entry.delay) * step), tweens));
        return;
    }
    // Every character takes its step, with or without an image, so the stagger follows the reading order.
    for (const CharPtr& c : base_) {
        const float step = takeStep(charOrder);
        if (c->getGlyphLayer())
            record(createCharTween(c, entry, truncateSaturated(float(entry.delay) * step), tweens));
    }
    for (const CharPtr& c : ruby_) {
        const float step = takeStep(rubyOrder);
        if (c->getGlyphLayer())
            record(createCharTween(c, entry, truncateSaturated(step * float(entry.delay)), tweens));
    }
}

void COneBlock::attachGlyph(const std::shared_ptr<IDisplayObject>& glyph, bool below) {
    glyph_ = glyph;
    if (!glyph_) return;
    // With below set, the glyph goes under the block's left edge. Otherwise it sits to the right
    // of the block, at its top.
    glyph_->setX(below ? 0 : width_);
    glyph_->setY(below ? height_ : 0);
}

// A block with no base characters reports index 0 for both its first and its last character,
// whatever its ruby row holds.
int32_t COneBlock::getFirstCharIndex() const { return base_.empty() ? 0 : base_.front()->getIndex(); }

int32_t COneBlock::getLastCharIndex() const {
    if (base_.empty()) return 0;
    return ruby_.empty() ? base_.back()->getIndex() : ruby_.back()->getIndex();
}

void COneBlock::renumber(int32_t& next) {
    // Example: with next at 5, two base characters and one ruby character get 5, 6 and 7, and next
    // becomes 8.
    for (const CharPtr& c : base_) c->setIndex(next++);
    for (const CharPtr& c : ruby_) c->setIndex(next++);
}

}  // namespace velorin
