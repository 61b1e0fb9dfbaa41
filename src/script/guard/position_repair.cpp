#include "script/guard/position_repair.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "script/language/script_block_list.h"

namespace velorin {
namespace {

// The parser's jump target: an index into the same file.
constexpr std::string_view kTargetKey = "\vindex";

// A target as a distance from the block that holds it; a text that is no number compares as text.
bool sameTarget(std::string_view a, size_t aIndex, std::string_view b, size_t bIndex) {
    int64_t aTarget = 0;
    int64_t bTarget = 0;
    const auto aRead = std::from_chars(a.data(), a.data() + a.size(), aTarget);
    const auto bRead = std::from_chars(b.data(), b.data() + b.size(), bTarget);
    if (aRead.ec != std::errc() || aRead.ptr != a.data() + a.size() || bRead.ec != std::errc() ||
        bRead.ptr != b.data() + b.size())
        return a == b;
    return aTarget - static_cast<int64_t>(aIndex) == bTarget - static_cast<int64_t>(bIndex);
}

bool sameBlockAt(const CScriptBlockView& block, size_t index, const CScriptBlock& copy, size_t savedIndex) {
    if (block.getName() != copy.getName() || block.getAttributeCount() != copy.getAttributes().size())
        return false;
    // Both hold their attributes in key order.
    auto saved = copy.getAttributes().begin();
    bool same = true;
    block.forEachAttribute([&](std::string_view key, std::string_view value) {
        if (!same) return;
        const std::string_view savedValue = saved->second;
        same = key == saved->first &&
               (key == kTargetKey ? sameTarget(value, index, savedValue, savedIndex) : value == savedValue);
        ++saved;
    });
    return same;
}

}  // namespace

std::optional<size_t> findSavedBlock(const CScriptBlockList& blocks, const CScriptBlock& copy,
                                     size_t savedIndex) {
    const size_t count = blocks.size();
    // Tags removed above the position can leave it past the end: the nearest blocks are the last.
    if (savedIndex >= count) {
        for (size_t index = count; index-- > 0;)
            if (sameBlockAt(blocks[index], index, copy, savedIndex)) return index;
        return std::nullopt;
    }
    // Outward from the saved index, the earlier side first at each distance.
    for (size_t distance = 0; distance <= savedIndex || savedIndex + distance < count; ++distance) {
        if (distance <= savedIndex) {
            const size_t before = savedIndex - distance;
            if (sameBlockAt(blocks[before], before, copy, savedIndex)) return before;
        }
        const size_t after = savedIndex + distance;
        if (distance > 0 && after < count && sameBlockAt(blocks[after], after, copy, savedIndex))
            return after;
    }
    return std::nullopt;
}

}  // namespace velorin
