#pragma once
// The default kinsoku sets: characters that may not begin a line and characters that may not end
// one, as byte strings in an encoding (0 Shift_JIS, 1 EUC-JP, 2 UTF-8). The ASCII part is the same
// in every encoding; EUC-JP has no full-width part.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

std::vector<std::string> defaultNoLineStart(int32_t encoding);
std::vector<std::string> defaultNoLineEnd(int32_t encoding);

// A set of characters as sorted numbers, for the lookup made for every block: each member of at most
// four bytes packed with its length; longer members, which no single character equals, are left out.
std::vector<uint64_t> packCharSet(const std::set<std::string>& set);
bool containsChar(const std::vector<uint64_t>& packed, std::string_view text);

}  // namespace velorin
