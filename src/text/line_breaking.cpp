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

// Taking the last block off the line would still leave a character on it.
bool leavesACharacter(const CTextLayer::COneLine& line) {
    const auto& blocks = line.getBlocks();
    return blocks.size() > 2 || (blocks.size() == 2 && !isIndentBlock(*blocks.front()));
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
    const bool fits = int64_t(line.getLineWidth()) + block->getWidth() <= style.width;

    if (!fits && holdsOnlyIndent()) {
        // A line without characters is never wrapped, for the next line could not take the block
        // either: the indents that leave it no room end here.
        indentLineFor(block->getWidth());
    } else if (!fits && !line.getBlocks().empty()) {
        // What is carried always leaves a character behind, so that every line, and with it every
        // page, shows one.
        std::vector<BlockPtr> carry;
        while (leavesACharacter(line) && (line.getBlocks().back()->getFlags() & COneBlock::NO_LINE_END)) {
            carry.insert(carry.begin(), takeOffLine(line));
        }
        closeLine();
        indentLineFor(block->getWidth());
        for (size_t i = 0; i < carry.size(); ++i) {
            if (BlockPtr refused = fitBlock(carry[i])) {
                // The page is full: what was carried off the line begins the next page.
                carried_.push_back(std::move(refused));
                carried_.insert(carried_.end(), carry.begin() + std::ptrdiff_t(i) + 1, carry.end());
                return block;
            }
        }
        // The blank between two words that did not fit after the first would begin the next line
        // and push its first word right: it stays with the text (a link, the backlog, the order of
        // the characters) but takes no room.
        if (carry.empty() && block->getText() == " ") block->setWidth(0);
        return fitBlock(std::move(block));
    }

    if (int64_t(closedHeight_) + block->getHeight() > style.height) return block;

    const bool lineStart = line.getBlocks().empty() || holdsOnlyIndent();
    if (currentLine_ > 0 && (block->getFlags() & COneBlock::NO_LINE_START) && lineStart) {
        COneLine& previous = *lines_[lines_.size() - 2];
        if (style.hung && !pulledDown_ && previous.getLineWidth() > 0 &&
            previous.getLineWidth() <= style.width) {
            // Hanging: the character may stick out past the right edge of the area.
            placeOnLine(previous, std::move(block));
            previous.align(style);
            return nullptr;
        }
        if (leavesACharacter(previous)) {
            // While a block is pulled down it cannot hang, so a run of no-line-start characters pulls
            // down one block after another.
            pulledDown_ = true;
            BlockPtr refused = fitBlock(takeOffLine(previous));
            previous.align(style);
            if (refused) {
                carried_.push_back(std::move(refused));
                return block;
            }
            return fitBlock(std::move(block));
        }
    }
    pulledDown_ = false;
    placeOnLine(line, std::move(block));
    return nullptr;
}

void CTextLayer::placeOnLine(COneLine& line, BlockPtr block) {
    const uint32_t flags = block->getFlags();
    if (flags & COneBlock::OPENS_INDENT) {
        // With a range, only an opener among the first characters of its line opens an indent.
        const int64_t baseCount = int64_t(line.getBaseCount()) + int64_t(block->getBaseChars().size());
        const bool tooLate = indentRange_ != 0 && baseCount > indentRange_;
        const auto pair = indentPairs_.find(block->getText());
        if (!tooLate && pair != indentPairs_.end() && (indents_.empty() || indentNesting_)) {
            if (++lastIndentId_ == 0) ++lastIndentId_;
            indents_.push_back(
                {addSaturated(line.getLineWidth(), block->getWidth()), pair->second, lastIndentId_});
            block->setOpenedIndent(lastIndentId_);
        }
    } else if ((flags & COneBlock::CLOSES_INDENT) && !indents_.empty() &&
               indents_.back().closing == block->getText()) {
        indents_.pop_back();
    }
    line.appendBlock(std::move(block));
}

CTextLayer::BlockPtr CTextLayer::takeOffLine(COneLine& line) {
    BlockPtr block = line.popBlock();
    if (block && block->getOpenedIndent() != 0) {
        // Blocks leave their lines last first, so an indent the block began is the innermost one,
        // unless a wrap has ended it already.
        if (!indents_.empty() && indents_.back().id == block->getOpenedIndent()) indents_.pop_back();
        block->setOpenedIndent(0);
    }
    return block;
}

void CTextLayer::closeLine() {
    COneLine& line = currentLine();
    line.align(*style_);
    closedHeight_ = addSaturated(closedHeight_, line.getLineHeight());
    ++currentLine_;
    lines_.push_back(createLine());
}

void CTextLayer::indentLineFor(int32_t blockWidth) {
    COneLine& line = currentLine();
    if (!line.getBlocks().empty()) line.popBlock();
    while (!indents_.empty() && int64_t(indents_.back().x) + blockWidth > style_->width) indents_.pop_back();
    if (!indents_.empty()) appendIndentBlock(indents_.back().x);
}

bool CTextLayer::holdsOnlyIndent() const {
    const COneLine& line = currentLine();
    return line.getBlocks().size() == 1 && isIndentBlock(*line.getBlocks().front()) && !indents_.empty();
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
    for (size_t i = 0; i < carried.size(); ++i) {
        const int32_t first = nextCharIndex_;
        carried[i]->renumber(nextCharIndex_);
        BlockPtr refused = fitBlock(carried[i]);
        if (!refused) continue;
        nextCharIndex_ = first;
        // The first block meets an empty page: one that does not fit there can be shown nowhere.
        if (i == 0) continue;
        // Others wait for the next page, after the page shows the ones before them.
        carried_.push_back(std::move(refused));
        carried_.insert(carried_.end(), carried.begin() + std::ptrdiff_t(i) + 1, carried.end());
        return;
    }
}

}  // namespace velorin
