#pragma once
// Scales are kept in 16.16 fixed point (65536 is 100 %) and shown to scripts as integer percents.
// Every place that converts between the two goes through these, so that a value read back from a
// layer or a text style always rounds the same way.
#include <cstdint>

namespace velorin {

// p % as 16.16: the whole hundreds shifted, the rest scaled, each division truncated toward zero
// (50 gives 32768, -50 gives -32768). Wraps in 32 bits for percents beyond the 16.16 range.
constexpr int32_t percentToFixed(int32_t percent) {
    const int64_t whole = static_cast<int64_t>(percent / 100) * 65536;
    const int64_t rest = static_cast<int64_t>(percent % 100) * 65536 / 100;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole + rest)));
}

// A 16.16 value as a percent, rounded toward minus infinity, so that a percent set and read back
// never grows (33 % is stored as 21626 and reads back as 32 %), and -150 % reads as -150.
constexpr int32_t fixedToPercent(int32_t fixed) {
    const int64_t scaled = static_cast<int64_t>(fixed) * 100;
    // Floor division by 65536: an arithmetic shift rounds toward minus infinity.
    return static_cast<int32_t>(scaled >> 16);
}

}  // namespace velorin
