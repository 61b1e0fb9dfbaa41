// How a message layer runs its tween lists: every entry makes one tween per character (or per block
// for the whole-text values), each started after the entry's delay times the character's place in
// the reading order, or in a shuffled order.
#include <algorithm>
#include <random>

#include "display/tween_registry.h"
#include "text/text_char.h"

namespace velorin {

namespace {

// Takes the vector by value, so the caller's order stays as it was. The generator is static per
// element type and seeded once, so each call continues the same random sequence and gives a new
// permutation.
template <typename T>
std::vector<T> shuffled(std::vector<T> values) {
    static std::mt19937 random{std::random_device{}()};
    std::shuffle(values.begin(), values.end(), random);
    return values;
}

// Builds a fresh deque for each tween entry. runTweens passes that deque by reference to every
// line in turn, so all lines of one entry draw from one sequence.
template <typename T>
std::deque<float> toSteps(const std::vector<T>& values) {
    return std::deque<float>(values.begin(), values.end());
}

// An empty id list counts as finished.
bool allFinished(const CTweenRegistry& registry, const CTextLayer::CTweenIds& ids) {
    return std::none_of(ids.begin(), ids.end(),
                        [&registry](int id) { return registry.isTweenRegistered(id); });
}

}  // namespace

// Numbers the characters from 0 in reading order, counting only blocks whose first character index
// is at least from. A block records the number of its first character, so a whole-block tween is
// staggered like its first character.
void CTextLayer::collectChars(int32_t from, std::vector<int32_t>& charOrder, std::vector<float>& rubyOrder,
                              std::vector<int32_t>& blockOrder) const {
    charOrder.clear();
    rubyOrder.clear();
    blockOrder.clear();
    int32_t n = 0;
    for (const LinePtr& line : lines_) {
        for (const BlockPtr& block : line->getBlocks()) {
            if (block->getFirstCharIndex() < from) continue;
            const int32_t start = n;
            blockOrder.push_back(start);
            for (size_t i = 0; i < block->getBaseChars().size(); ++i) charOrder.push_back(n++);
            const size_t rubyCount = block->getRubyChars().size();
            if (rubyCount == 0) continue;
            // A ruby character takes its place between the base characters it stands over.
            const float step = float(block->getBaseChars().size()) / float(rubyCount);
            // Example: a block whose base characters are numbered 6, 7 and 8, with 2 ruby
            // characters, gives a step of 1.5 and ruby places 6 and 7.5.
            for (size_t k = 0; k < rubyCount; ++k) rubyOrder.push_back(float(start) + float(k) * step);
        }
    }
}

void CTextLayer::runTweens(const CTweenList& list, int32_t from, CTweenIds& ids) {
    if (list.empty()) return;
    std::vector<int32_t> charOrder;
    std::vector<float> rubyOrder;
    std::vector<int32_t> blockOrder;
    collectChars(from, charOrder, rubyOrder, blockOrder);
    // Shuffled once per call, so every randomdelay entry in this list uses the same random order.
    const std::vector<int32_t> charShuffled = shuffled(charOrder);
    const std::vector<float> rubyShuffled = shuffled(rubyOrder);
    const std::vector<int32_t> blockShuffled = shuffled(blockOrder);
    for (const CTweenInfo& entry : list) {
        const std::vector<int32_t>& orders = entry.entire ? (entry.randomdelay ? blockShuffled : blockOrder)
                                                          : (entry.randomdelay ? charShuffled : charOrder);
        std::deque<float> steps = toSteps(orders);
        // Ruby steps follow the entry's randomdelay flag even when entire is set.
        std::deque<float> rubySteps = toSteps(entry.randomdelay ? rubyShuffled : rubyOrder);
        for (const LinePtr& line : lines_)
            line->startBlockTweens(from, entry, steps, rubySteps, ids, tweens());
    }
}

void CTextLayer::startTweens(const CTweenList& list, bool onlyNew) {
    layoutLines();
    // With onlyNew false, every character is tweened again from index 0; otherwise only those
    // added since the previous call are.
    if (!onlyNew) firstUntweened_ = 0;
    runTweens(list, firstUntweened_, showTweenIds_);
    // The next call with onlyNew starts at the first character that did not exist yet.
    firstUntweened_ = nextCharIndex_;
}

void CTextLayer::finishAll(CTweenIds& ids) {
    CTweenRegistry& registry = tweens();
    for (int id : ids) registry.finishTween(id);
    ids.clear();
}

void CTextLayer::stopTweens() { finishAll(showTweenIds_); }

void CTextLayer::resetTweens() {
    stopTweens();
    // firstUntweened_ is left unchanged here; only the layout flag is cleared after the tweens are
    // finished.
    layoutValid_ = false;
}

bool CTextLayer::areTweensDone() const { return allFinished(tweens(), showTweenIds_); }

bool CTextLayer::areClearTweensDone() const { return allFinished(tweens(), outTweenIds_); }

}  // namespace velorin
