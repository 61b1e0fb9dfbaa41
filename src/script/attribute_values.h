#pragma once
// How tag handlers read attribute values: numbers as decimal integers (leading blanks skipped, an
// optional sign, digits up to the first other byte, no digits giving 0; beyond the 32-bit range the
// nearest end of it), flags true unless the text is exactly "0".
#include <cstdint>
#include <string_view>

namespace velorin {

int32_t attributeToInt(std::string_view text);

inline bool attributeToFlag(std::string_view text) { return text != "0"; }

}  // namespace velorin
