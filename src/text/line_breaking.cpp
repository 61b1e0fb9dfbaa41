// How blocks find their lines: wrapping, kinsoku (carrying no-line-end characters to the next line,
// hanging or pulling down no-line-start ones) and indents that carry over to following lines.
#include "text/kinsoku.h"
#include "text/layout_math.h"
#include "text/text_char.h"
#include "text/text_layer.h"
#include "text/text_property.h"

namespace velorin {

namespace {

std::set<std::string> toSet(const std::vector<std::string>& list) { return {list.begin(), list.end()}; }

bool isIndentBlock(const CTextLayer::COneBlock& block) {
    return block.getBaseChars().empty() && block.getRubyChars().empty();
}

}  // namespace

void CTextLayer::setKinsoku(const std::vector<std::string>& noStart, const std::vector<std::string>& noEnd) {
    noStart_ = toSet(noStart.empty() ? defaultNoLineStart(encoding_) : noStart);
    noEnd_ = toSet(noEnd.empty() ? defaultNoLineEnd(encoding_) : noEnd);
    noStartKeys_ = packCharSet(noStart_);
    noEndKeys_ = packCharSet(noEnd_);
}

void CTextLayer::resetKinsoku() { setKinsoku({}, {}); }

bool CTextLayer::addBlock(BlockPtr block) {
    ensureLine();
    return fitBlock(std::move(block)) != nullptr;
}

CTextLayer::BlockPtr CTextLayer::fitBlock(BlockPtr block) {
    layoutValid_ = false;
    const CProperty& style = *style_;
    COneLine& line = currentLine();

    // An empty line is never wrapped: the next line could not take the block either.
    if (!line.getBlocks().empty() && int64_t(line.getLineWidth()) + block->getWidth() > style.width) {
        // The first block of a line is never carried.
        std::vector<BlockPtr> carry;
        while (line.getBlocks().size() >= 2 && (line.getBlocks().back()->getFlags() & COneBlock::NO_LINE_END)) {
            carry.insert(carry.begin(), line.popBlock());
        }
        closeLine();
        if (!indentPositions_.empty()) {
            const int32_t x = indentPositions_.back();
            if (int64_t(x) + block->getWidth() > style.width) {
                indentPositions_.pop_back();
                closingStack_.pop_back();
            } else {
                appendIndentBlock(x);
            }
        }
        for (size_t i = 0; i < carry.size(); ++i) {
            if (BlockPtr refused = fitBlock(carry[i])) {
                // The page is full: what was carried off the line begins the next page.
                carried_.push_back(std::move(refused));
                carried_.insert(carried_.end(), carry.begin() + std::ptrdiff_t(i) + 1, carry.end());
                return block;
            }
        }
        return fitBlock(std::move(block));
    }

    if (int64_t(closedHeight_) + block->getHeight() > style.height) return block;

    const bool lineStart =
        line.getBlocks().empty() ||
        (line.getBlocks().size() == 1 && isIndentBlock(*line.getBlocks().front()) && !indentPositions_.empty());
    if (currentLine_ > 0 && (block->getFlags() & COneBlock::NO_LINE_START) && lineStart) {
        COneLine& previous = *lines_[lines_.size() - 2];
        if (style.hung && !pulledDown_ && previous.getLineWidth() > 0 && previous.getLineWidth() <= style.width) {
            // Hanging: the character may stick out past the right edge of the area.
            previous.appendBlock(std::move(block));
            previous.align(style);
            return nullptr;
        }
        if (previous.getBlocks().size() >= 2) {
            // While a block is pulled down it cannot hang, so a run of no-line-start characters pulls
            // down one block after another.
            pulledDown_ = true;
            BlockPtr pulled = previous.popBlock();
            BlockPtr refused = fitBlock(std::move(pulled));
            previous.align(style);
            if (refused) {
                carried_.push_back(std::move(refused));
                return block;
            }
            return fitBlock(std::move(block));
        }
    }
    pulledDown_ = false;
    line.appendBlock(std::move(block));
    return nullptr;
}

void CTextLayer::closeLine() {
    COneLine& line = currentLine();
    line.align(*style_);
    closedHeight_ = addSaturated(closedHeight_, line.getLineHeight());
    ++currentLine_;
    lines_.push_back(createLine());
}

void CTextLayer::appendIndentBlock(int32_t x) {
    BlockPtr indent = createBlock("", "");
    indent->setWidth(x);
    currentLine().appendBlock(std::move(indent));
}

void CTextLayer::placeCarriedBlocks() {
    std::vector<BlockPtr> carried;
    carried.swap(carried_);
    if (carriedReleased_) {
        carriedReleased_ = false;
        return;
    }
    for (BlockPtr& block : carried) {
        const int32_t first = nextCharIndex_;
        block->renumber(nextCharIndex_);
        // A block that does not fit even on an empty page can be shown nowhere.
        if (fitBlock(block)) nextCharIndex_ = first;
    }
}

}  // namespace velorin
