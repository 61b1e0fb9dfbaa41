#pragma once
// Small conversions between Lua values and the engine's, shared by CLua and its methods. None of them
// calls a metamethod, so none can raise a Lua error other than running out of memory.
#include <optional>
#include <string>

#include "script/language/script_block.h"

struct lua_State;

namespace velorin {

// Pushes a new table holding every attribute (key to value, both strings).
void pushAttributes(lua_State* L, const CScriptBlock::Attributes& attributes);

// A Lua number as an int: truncated toward zero, NaN as 0, and clamped to the int range.
int luaNumberToInt(double value);

// The field `key` of the table at `index` (read raw), when it is a number, or a string.
std::optional<double> numberField(lua_State* L, int index, const char* key);
std::optional<std::string> stringField(lua_State* L, int index, const char* key);

}  // namespace velorin
