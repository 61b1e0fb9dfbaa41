/*
 * Lines of the message layer. appendBlock and popBlock keep each line's width, height and
 * base-character count in step with its blocks. align then sets each block's x and y, and
 * placeBlocks reads them to set anchors and push stored values to the display objects, so it must
 * run after align. Update and draw pass through the blocks and then the glyph.
 */
#include <algorithm>
#include <cmath>

#include "text/layout_math.h"
#include "text/text_char.h"
#include "text/text_property.h"

namespace velorin {

using COneLine = CTextLayer::COneLine;
using Style = CTextLayer::CProperty;

COneLine::~COneLine() = default;

std::shared_ptr<IDisplayObject> COneLine::clone(bool deep) const {
    auto copy = std::make_shared<COneLine>();
    // A shallow clone is an empty line with no blocks, size or glyph.
    if (!deep) return copy;
    copy->copyFrom(*this);
    copy->width_ = width_;
    copy->height_ = height_;
    copy->baseCount_ = baseCount_;
    for (const BlockPtr& block : blocks_)
        copy->blocks_.push_back(std::dynamic_pointer_cast<COneBlock>(block->clone(true)));
    if (glyph_) copy->glyph_ = glyph_->clone(true);
    return copy;
}

void COneLine::collectBounds(PolygonList& list, const CMatrix2D& m, bool mIsWorld) {
    CMatrix2D transform(m);
    // When m is already the world matrix, the line's own transform is not applied a second time.
    if (!mIsWorld) applyLocalTransform(transform);
    for (const BlockPtr& block : blocks_) block->collectBounds(list, transform, false);
}

void COneLine::onUpdate(const CMatrix2D& world, float alpha, int) {
    for (const BlockPtr& block : blocks_) block->update(world, alpha);
    if (glyph_) glyph_->update(world, alpha);
}

void COneLine::onDraw(const CMatrix2D& world, float alpha, int) {
    for (const BlockPtr& block : blocks_) block->draw(world, alpha);
    if (glyph_) glyph_->draw(world, alpha);
}

void COneLine::placeBlocks(const Style& style) {
    // The line turns (vertical text) about the text area's top-left corner, and every block about the
    // one whole-text anchor, so whole-text alpha, scales and rotation act on the text as one piece.
    setAnchorX(subtractSaturated(style.left, getX()));
    setAnchorY(subtractSaturated(style.top, getY()));
    for (const BlockPtr& block : blocks_) {
        block->setAnchorX(subtractSaturated(style.entireanchorx, block->getLineX()));
        // entireanchory counts from the text area's top. With top 10, line y 70 and block y 5, an
        // anchor of 50 becomes 50 - 60 - 5 = -15 from the block.
        block->setAnchorY(saturateToInt32(int64_t(style.entireanchory) - (int64_t(getY()) - style.top) -
                                          block->getLineY()));
        block->applyProperty();
    }
}

void COneLine::startBlockTweens(int32_t from, const CTweenInfo& entry, std::deque<float>& charOrder,
                                std::deque<float>& rubyOrder, CTweenIds& ids, CTweenRegistry& tweens) {
    for (const BlockPtr& block : blocks_) {
        // Only blocks whose first character index is at least from get the tween, so text already
        // shown keeps its state.
        if (block->getFirstCharIndex() >= from) block->startTweens(entry, charOrder, rubyOrder, ids, tweens);
    }
}

void COneLine::appendBlock(BlockPtr block) {
    width_ = addSaturated(width_, block->getWidth());
    height_ = std::max(height_, int32_t(block->getHeight()));
    baseCount_ += int32_t(block->getBaseChars().size());
    blocks_.push_back(std::move(block));
}

COneLine::BlockPtr COneLine::popBlock() {
    if (blocks_.empty()) return nullptr;
    BlockPtr block = std::move(blocks_.back());
    blocks_.pop_back();
    width_ = subtractSaturated(width_, block->getWidth());
    baseCount_ -= int32_t(block->getBaseChars().size());
    // The height is taken again from the remaining blocks, since the popped one may have been the
    // tallest. An empty line gets 0.
    height_ = 0;
    for (const BlockPtr& other : blocks_) height_ = std::max(height_, int32_t(other->getHeight()));
    return block;
}

void COneLine::align(const Style& style) {
    int32_t mode = style.align;
    // Fewer than two blocks leave no gap to divide by, so the line is left-aligned.
    if (mode == Style::ALIGN_EQUALIZE && blocks_.size() < 2) mode = Style::ALIGN_LEFT;
    if (mode == Style::ALIGN_EQUALIZE) {
        // For example, width 300, line width 240 and 4 blocks give a gap of 20 after each block.
        const float gap = float(double(int64_t(style.width) - width_) / double(blocks_.size() - 1));
        float pos = 0.0f;
        for (const BlockPtr& block : blocks_) {
            block->setBlockX(floorSaturated(pos));
            pos = float(block->getWidth()) + gap + pos;
        }
    } else {
        int32_t x = 0;
        // For example, width 300 and line width 240 put the first block at x = 30.
        if (mode == Style::ALIGN_CENTER) x = saturateToInt32((int64_t(style.width) - width_) / 2);
        if (mode == Style::ALIGN_RIGHT) x = subtractSaturated(style.width, width_);
        for (const BlockPtr& block : blocks_) {
            block->setBlockX(x);
            x = addSaturated(x, block->getWidth());
        }
    }
    // A line with no height gets one from the style: ruby size, spacings and size, plus 2 for a
    // shadow and 4 for an outline.
    if (height_ == 0) {
        int64_t height =
            int64_t(style.rubysize) + style.spacetop + style.spacemiddle + style.size + style.spacebottom;
        if (style.style & Style::STYLE_SHADOW) height += 2;
        if (style.style & Style::STYLE_OUTLINE) height += 4;
        height_ = saturateToInt32(height);
    }
    // Each block's y is the line height minus its own, so all blocks end on the line's bottom.
    for (const BlockPtr& block : blocks_) block->setBlockY(subtractSaturated(height_, block->getHeight()));
    setRotate(style.vertical ? 90 : 0);
}

void COneLine::attachGlyph(const std::shared_ptr<IDisplayObject>& glyph) {
    glyph_ = glyph;
    if (!glyph_) return;
    // The glyph goes to the line's origin.
    glyph_->setX(0);
    glyph_->setY(0);
}

}  // namespace velorin
