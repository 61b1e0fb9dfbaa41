#pragma once
// "pluto": turns a Lua value into a string and back, for saving Lua state with a game.
//
//   pluto.persist(permanents, value) -> string
//   pluto.unpersist(permanents, string) -> value
//
// Values: nil, booleans, numbers, strings, tables (shared references and cycles kept, metatables
// included) and Lua functions (their compiled prototype, the values of their upvalues, their
// environment). Anything else (C functions, userdata, coroutines) must be a permanent: persist's
// permanents table maps such a value to a key (boolean, number or string) that is written instead,
// and unpersist's table maps the key back to the value. A value that can be neither raises a Lua
// error, as does data that does not read back. A function comes back only when its code is code the
// game's own scripts loaded in this run; any other makes unpersist answer nil and a message.
//
// The byte format (all integers little-endian):
//   "VLP" and the format version (1 byte)
//   u32 object count, then the objects, then the root value
//   value:  0 nil | 1 false | 2 true | 3 f64 number | 4 u32 length + bytes | 5 u32 object index
//           | 6 the globals table (only as a function's environment)
//   object: 1 table: u32 entry count, key and value per entry, then the metatable value
//           2 function: u32 length + the compiled prototype, u8 upvalue count, the upvalue values,
//             the environment value
//           3 permanent: the key value
#include <string>
#include <string_view>

struct lua_State;

namespace velorin {

// The first bytes of every persisted string, and the format version that follows them.
inline constexpr std::string_view kPlutoMagic = "VLP";
inline constexpr unsigned char kPlutoVersion = 1;

// Opens the library into the state as the global table "pluto" (also package.loaded.pluto).
// Leaves nothing on the stack.
void openPluto(lua_State* L);

// Persists the value at `valueIndex` with the permanents table at `permanentsIndex` into `out`.
// True on failure, with the reason in `error`. Leaves the stack as it was. Must run where a Lua error
// is caught (inside a protected call): only running out of memory raises.
[[nodiscard]] bool plutoPersist(lua_State* L, int permanentsIndex, int valueIndex, std::string& out,
                                std::string& error);

// Reads `bytes` back with the permanents table at `permanentsIndex` and pushes the value. True on
// failure, with the reason in `error`, and nothing pushed; `refused` (when given) tells a failure that
// is a function whose code the game's own scripts never loaded (see game_code.h). Must run inside a
// protected call.
[[nodiscard]] bool plutoUnpersist(lua_State* L, int permanentsIndex, std::string_view bytes,
                                  std::string& error, bool* refused = nullptr);

}  // namespace velorin
