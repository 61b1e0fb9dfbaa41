#pragma once
// The default kinsoku sets: characters that may not begin a line and characters that may not end
// one, as byte strings in an encoding (0 Shift_JIS, 1 EUC-JP, 2 UTF-8). The ASCII part is the same
// in every encoding; EUC-JP has no full-width part.
#include <cstdint>
#include <string>
#include <vector>

namespace velorin {

std::vector<std::string> defaultNoLineStart(int32_t encoding);
std::vector<std::string> defaultNoLineEnd(int32_t encoding);

}  // namespace velorin
