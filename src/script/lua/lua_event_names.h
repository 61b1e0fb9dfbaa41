#pragma once
// The names Lua code gives the engine's event functions (the keys of setEventHandler's table).
#include <string_view>

namespace velorin {

// The event (CVelorin::LUA_EVENT) that `name` binds, or -1 when it names none.
int findLuaEvent(std::string_view name);

}  // namespace velorin
