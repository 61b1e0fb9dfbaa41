#pragma once
// How tag handlers read attribute values: numbers as decimal integers (leading blanks skipped, an
// optional sign, digits up to the first other byte, no digits giving 0; beyond the 32-bit range the
// nearest end of it), flags true unless the text is exactly "0".
#include <cstdint>
#include <string>
#include <string_view>

#include "script/language/script_block.h"

namespace velorin {

int32_t attributeToInt(std::string_view text);

inline bool attributeToFlag(std::string_view text) { return text != "0"; }

// A switch attribute is on when present with any value but "0"; an absent one is off.
inline bool isSwitchOn(const CScriptBlock& tag, const std::string& key) {
    return tag.hasAttribute(key) && attributeToFlag(tag.getAttribute(key));
}

}  // namespace velorin
