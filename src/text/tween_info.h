#pragma once
// One entry of a message layer's text or window tween list: which property moves, by how much, how
// long, and how the starts of the characters are staggered. The core keeps, per message layer, an
// in, an out, a show and a hide list of these and hands them to the layer to run; the backlog and
// saves keep them as they are.
#include <cstdint>
#include <type_traits>
#include <vector>

#include "foundation/serializer.h"

namespace velorin {

struct CTweenInfo {
    // 0 x, 1 y, 2 alpha, 3 x scale, 4 y scale, 5 rotation; anything else tweens nothing.
    int32_t param = 6;
    // Tween each block's whole-text values instead of each character.
    bool entire = false;
    // 1 to 30 the named curves; 0 and 31 linear.
    int32_t ease = 31;
    // Added to the property, in its own unit (scales 16.16).
    int32_t diff = 0;
    int32_t time = 0;
    // Per order step.
    int32_t delay = 0;
    // Take the order steps from a shuffled copy of the order.
    bool randomdelay = false;
    int32_t yoyo = 0;
    // False: from value + diff back to the value; true: from the value to value + diff.
    bool out = false;
};

using CTweenList = std::vector<CTweenInfo>;

// Tween entries are plain records: saves write them through the save data's serializer extension.
template <>
struct TSerializedByExtension<CTweenInfo> : std::true_type {};

}  // namespace velorin
