/*
 * Holds the text of one message layer as lines of blocks and draws it. printText cuts text into
 * tokens and hands each one to putText. putText builds a block, refuses it with a negative result
 * when it cannot fit, and otherwise passes it to addBlock; a refused block's character indices are
 * given back. Layout is lazy: changes clear layoutValid_, and layoutLines places lines and blocks
 * before bounds, update or draw. clearText starts a new page, can leave the old lines fading under
 * out tweens, and then places blocks that a full page carried over.
 */
#include "text/text_layer.h"

#include <algorithm>
#include <cctype>

#include "display/bounds_box.h"
#include "display/tween_registry.h"
#include "foundation/text.h"
#include "text/font_renderer.h"
#include "text/layout_math.h"
#include "text/recycling_allocator.h"
#include "text/text_char.h"
#include "text/text_property.h"

namespace velorin {

namespace {

// A token of ASCII letters is built in a 1024-byte buffer.
constexpr size_t kMaxWordBytes = 1023;

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The width of what a display object draws, measured through its bounds.
int32_t drawnWidth(IDisplayObject& object) {
    PolygonList bounds;
    object.collectBounds(bounds, CMatrix2D(), false);
    // An object with no bounds falls back to its own width. Example: bounds from x 0 to 15.5 give
    // int(15.5) + 1 = 16.
    if (bounds.empty()) return object.getWidth();
    const CFloatBox box = boundsBox(bounds);
    return int32_t(box.maxX - box.minX) + 1;
}

std::vector<CTextLayer::LinePtr> cloneLines(const std::vector<CTextLayer::LinePtr>& lines) {
    std::vector<CTextLayer::LinePtr> copies;
    for (const CTextLayer::LinePtr& line : lines) {
        copies.push_back(std::dynamic_pointer_cast<CTextLayer::COneLine>(line->clone(true)));
    }
    return copies;
}

}  // namespace

CTextLayer::CTextLayer(std::shared_ptr<CFontRenderer> fonts, std::shared_ptr<IGraphicsRenderer> renderer)
    : fonts_(std::move(fonts)), renderer_(std::move(renderer)), style_(std::make_unique<CProperty>()) {
    lines_.push_back(createLine());
    resetKinsoku();
}

// Makes an empty layer with no fonts, no renderer and no line, as the start of a clone. ensureLine
// and the empty checks in layoutLines and getTextHeight cope with the missing line.
CTextLayer::CTextLayer() : style_(std::make_unique<CProperty>()) {}

CTextLayer::~CTextLayer() {
    stopTweens();
    finishAll(outTweenIds_);
}

// A layer without a registry of its own uses the global instance.
CTweenRegistry& CTextLayer::tweens() const { return tweens_ ? *tweens_ : CTweenRegistry::getInstance(); }

std::shared_ptr<IDisplayObject> CTextLayer::clone(bool deep) const {
    auto copy = std::make_shared<CTextLayer>();
    if (deep) copy->copyLayer(*this);
    return copy;
}

void CTextLayer::copyLayer(const CTextLayer& other) {
    // The copy shows the settled text: it has no tweens of its own to finish what runs there.
    auto& source = const_cast<CTextLayer&>(other);
    // The source is changed through const_cast: its running tweens are stopped and its out tweens
    // finished before its lines are copied.
    source.stopTweens();
    source.finishAll(source.outTweenIds_);
    copyFrom(other);
    fonts_ = other.fonts_;
    renderer_ = other.renderer_;
    *style_ = *other.style_;
    encoding_ = other.encoding_;
    noStart_ = other.noStart_;
    noEnd_ = other.noEnd_;
    noStartKeys_ = other.noStartKeys_;
    noEndKeys_ = other.noEndKeys_;
    indentPairs_ = other.indentPairs_;
    indentRange_ = other.indentRange_;
    indentNesting_ = other.indentNesting_;
    layoutValid_ = other.layoutValid_;
    kinsokuSuppressed_ = other.kinsokuSuppressed_;
    pulledDown_ = other.pulledDown_;
    indents_ = other.indents_;
    lastIndentId_ = other.lastIndentId_;
    currentLine_ = other.currentLine_;
    closedHeight_ = other.closedHeight_;
    nextCharIndex_ = other.nextCharIndex_;
    firstUntweened_ = other.firstUntweened_;
    lines_ = cloneLines(other.lines_);
    fadingLines_ = cloneLines(other.fadingLines_);
    carried_.clear();
    // Carried blocks are deep-cloned like the lines, so the copy's next page shares no blocks with
    // the source.
    for (const BlockPtr& block : other.carried_) {
        carried_.push_back(std::dynamic_pointer_cast<COneBlock>(block->clone(true)));
    }
    carriedReleased_ = other.carriedReleased_;
    tweens_ = other.tweens_;
}

void CTextLayer::collectBounds(PolygonList& list, const CMatrix2D& m, bool mIsWorld) {
    layoutLines();
    CMatrix2D transform(m);
    if (!mIsWorld) applyLocalTransform(transform);
    for (const LinePtr& line : lines_) line->collectBounds(list, transform, false);
}

// The fading page first, so the new page draws over it.
void CTextLayer::onUpdate(const CMatrix2D& world, float alpha, int) {
    layoutLines();
    for (const LinePtr& line : fadingLines_) line->update(world, alpha);
    for (const LinePtr& line : lines_) line->update(world, alpha);
}

void CTextLayer::onDraw(const CMatrix2D& world, float alpha, int) {
    layoutLines();
    for (const LinePtr& line : fadingLines_) line->draw(world, alpha);
    for (const LinePtr& line : lines_) line->draw(world, alpha);
}

int32_t CTextLayer::getMaxLineWidth() const {
    int32_t widest = 0;
    for (const LinePtr& line : lines_) widest = std::max(widest, line->getLineWidth());
    return widest;
}

int32_t CTextLayer::getTextHeight() const {
    // closedHeight_ sums the closed lines, and the current line's height is added to it.
    return addSaturated(closedHeight_, lines_.empty() ? 0 : currentLine().getLineHeight());
}

void CTextLayer::ensureLine() {
    if (lines_.empty()) lines_.push_back(createLine());
}

void CTextLayer::setEncoding(int32_t encoding) {
    encoding_ = encoding;
    if (fonts_) fonts_->setEncoding(encoding);
    resetKinsoku();
}

void CTextLayer::setIndent(const std::map<std::string, std::string>& pairs, int32_t range, bool nesting) {
    indentPairs_ = pairs;
    indentRange_ = range;
    indentNesting_ = nesting;
}

int32_t CTextLayer::printText(const char* text, const char** rest) {
    if (!text) return nextCharIndex_;
    const char* at = text;
    while (*at) {
        size_t length = 1;
        int trail = 0;
        if (isLeadByte(static_cast<unsigned char>(*at), &trail, encoding_)) {
            // A character cut off by the end of the text ends the text.
            for (int i = 1; i <= trail; ++i) {
                // Example: in a two-byte encoding, a text that ends in a lone lead byte stops
                // there, and that byte is not printed.
                if (at[i] == '\0') return nextCharIndex_;
            }
            length = size_t(1 + trail);
        } else if (isAsciiLetter(*at)) {
            while (length < kMaxWordBytes && isAsciiLetter(at[length])) ++length;
        }
        const int32_t result = putText(std::string(at, length), "");
        if (result < 0) {
            // rest points at the start of the refused token, and the tokens before it stay
            // printed.
            if (rest) *rest = at;
            return result;
        }
        at += length;
    }
    return nextCharIndex_;
}

int32_t CTextLayer::putText(const std::string& text, const std::string& ruby) {
    // A string that starts with a newline only breaks the line; whatever follows it in that string
    // is not printed.
    if (!text.empty() && text[0] == '\n') {
        newLine();
        return nextCharIndex_;
    }
    // Blocks a full page carried over come first on the next page; nothing may pass them.
    if (!carried_.empty()) return PUT_PAGE_FULL;
    ensureLine();
    const int32_t mark = nextCharIndex_;
    // createBlock takes character indices from nextCharIndex_. Rolling back to mark on a refusal
    // lets the next attempt reuse those indices.
    BlockPtr block = createBlock(text, ruby);
    // A block that an empty page could not take either would overflow every page after this one.
    if (block->getWidth() > style_->width || block->getHeight() > style_->height) {
        nextCharIndex_ = mark;
        return PUT_TOO_WIDE;
    }
    // Through the virtual entry, so that a derived layer sees every block placed. The block opens or
    // closes its indent where it comes to stand.
    if (addBlock(std::move(block))) {
        nextCharIndex_ = mark;
        return PUT_PAGE_FULL;
    }
    return nextCharIndex_;
}

void CTextLayer::newLine() {
    ensureLine();
    layoutValid_ = false;
    // The first block after the break gets no kinsoku flags. The new line starts with an indent
    // block at the innermost indent's x.
    kinsokuSuppressed_ = true;
    closeLine();
    if (!indents_.empty()) appendIndentBlock(indents_.back().x);
}

void CTextLayer::layoutLines() {
    if (layoutValid_ || lines_.empty()) return;
    const CProperty& style = *style_;
    if (!currentLine().getBlocks().empty()) currentLine().align(style);
    int32_t y = 0;
    int32_t widest = 0;
    for (const LinePtr& line : lines_) {
        line->setX(style.left);
        line->setY(addSaturated(style.top, y));
        y = addSaturated(y, line->getLineHeight());
        widest = std::max(widest, line->getLineWidth());
    }
    // Example: with width 400 and a widest line of 300, ALIGN_RIGHT puts the anchor at 400 - 150 =
    // 250, ALIGN_LEFT at 150 and any other alignment at 200. The vertical anchor is half the
    // summed line heights.
    if (style.anchorcenter) {
        switch (style.align) {
            case CProperty::ALIGN_LEFT:
                style_->entireanchorx = widest / 2;
                break;
            case CProperty::ALIGN_RIGHT:
                style_->entireanchorx = subtractSaturated(style.width, widest / 2);
                break;
            default:
                style_->entireanchorx = style.width / 2;
                break;
        }
        style_->entireanchory = y / 2;
    }
    for (const LinePtr& line : lines_) line->placeBlocks(style);
    layoutValid_ = true;
}

void CTextLayer::placeWaitGlyph(const std::shared_ptr<IDisplayObject>& glyph) {
    for (const LinePtr& line : lines_) {
        // Every line and block drops its glyph first, so at most one place holds it. A null glyph
        // only removes it.
        line->attachGlyph(nullptr);
        for (const BlockPtr& block : line->getBlocks()) block->attachGlyph(nullptr, false);
    }
    if (!glyph) return;
    ensureLine();
    COneLine& line = currentLine();
    if (line.getBlocks().empty()) {
        line.attachGlyph(glyph);
        return;
    }
    const CProperty& style = *style_;
    // A hung glyph may stand past the right edge, because only the line itself must fit. Example:
    // width 400, a line of 390 and a glyph of 16 fit when hung; otherwise 406 > 400 puts the glyph
    // under the line's first block.
    const bool fits = style.hung ? line.getLineWidth() <= style.width
                                 : int64_t(drawnWidth(*glyph)) + line.getLineWidth() <= style.width;
    if (fits) {
        line.getBlocks().back()->attachGlyph(glyph, false);
    } else {
        line.getBlocks().front()->attachGlyph(glyph, true);
    }
}

void CTextLayer::clearText(const CTweenList& list) {
    // A layer with nothing printed on its first line has nothing to clear and keeps its state.
    if (nextCharIndex_ == 0 && currentLine_ == 0) return;
    stopTweens();
    finishAll(outTweenIds_);
    fadingLines_.clear();
    // The click-wait glyph stays with the text being written, never with the page fading out.
    placeWaitGlyph(nullptr);
    if (!list.empty()) {
        layoutLines();
        runTweens(list, 0, outTweenIds_);
        // The old lines move to fadingLines_, where update and draw keep showing them under the
        // new page while the out tweens run. The next clear drops them.
        fadingLines_ = std::move(lines_);
    }
    lines_.clear();
    layoutValid_ = false;
    nextCharIndex_ = 0;
    firstUntweened_ = 0;
    currentLine_ = 0;
    closedHeight_ = 0;
    lines_.push_back(createLine());
    if (!indents_.empty()) appendIndentBlock(indents_.back().x);
    placeCarriedBlocks();
}

CTextLayer::LinePtr CTextLayer::createLine() { return std::make_shared<COneLine>(); }

CTextLayer::BlockPtr CTextLayer::createBlock(const std::string& text, const std::string& ruby) {
    return std::allocate_shared<COneBlock>(CRecyclingAllocator<COneBlock>(), *this, text, ruby);
}

std::shared_ptr<CTextLayer::COneBlock::COneChar> CTextLayer::createChar(uint16_t code, bool isRuby) {
    return std::allocate_shared<COneBlock::COneChar>(CRecyclingAllocator<COneBlock::COneChar>(), *this, code,
                                                     isRuby);
}

}  // namespace velorin
