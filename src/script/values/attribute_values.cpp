/*
 * Parses attribute numbers by handing the text unchanged to decimalToInt.
 */
#include "script/values/attribute_values.h"

#include "foundation/text.h"

namespace velorin {

int32_t attributeToInt(std::string_view text) { return decimalToInt(text); }

}  // namespace velorin
