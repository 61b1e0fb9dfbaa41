#pragma once
// Layout arithmetic on values that scripts and saved data choose (sizes, spacings, kerning, the text
// area, margins): results saturate at the limits of int32 instead of wrapping, so that absurd values
// give an absurd layout, never undefined behaviour.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace velorin {

inline int32_t saturateToInt32(int64_t value) {
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

inline int32_t addSaturated(int32_t a, int64_t b) { return saturateToInt32(int64_t(a) + b); }

inline int32_t subtractSaturated(int32_t a, int32_t b) { return saturateToInt32(int64_t(a) - int64_t(b)); }

// value truncated toward zero as an int32; values beyond the range saturate, NaN gives 0.
inline int32_t truncateSaturated(double value) {
    if (std::isnan(value)) return 0;
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

// floor(value) as an int32, saturating as truncateSaturated does.
inline int32_t floorSaturated(double value) { return truncateSaturated(std::floor(value)); }

}  // namespace velorin
