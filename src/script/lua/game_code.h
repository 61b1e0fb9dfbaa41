#pragma once
// The compiled code of the game's own Lua functions, remembered as the game's scripts load it, so that
// code read from outside bytes (Lua data persisted into a save) is loaded only when it is byte for byte
// code of the game's. Lua 5.1 does not verify compiled code, so any other compiled function could do
// anything the process can.
//
// A function is known by its code without its source name (see checkLuaBytecode): the same bytes
// whether it was dumped on its own or inside the chunk that defines it.
#include <string_view>

struct lua_State;

namespace velorin {

// Remembers the function at `index` (a chunk just loaded from one of the game's scripts) and every
// function nested in it. Must run where a Lua error is caught: only running out of memory raises.
void rememberGameCode(lua_State* L, int index);

// True when `body`, the code of a function as checkLuaBytecode gives it, is code the game loaded.
// Must run where a Lua error is caught.
bool isGameCode(lua_State* L, std::string_view body);

// True when the value at `index` is a Lua function (not one of C) whose code the game loaded: a
// function the game's own scripts define, never one of Lua's libraries. Must run where a Lua error is
// caught.
bool isGameFunction(lua_State* L, int index);

}  // namespace velorin
