#pragma once
// A check of compiled Lua functions read from outside bytes, before Lua's own loader sees them.
//
// Lua's loader trusts the counts it reads: it allocates what a count asks before it reads the
// elements, and it recurses once per nested function. This check walks the whole chunk first and
// refuses anything this Lua would not have written: another header (version, format, byte order,
// type sizes), a count that the remaining bytes cannot hold, nesting deeper than the compiler allows,
// an unknown constant type, debug tables that do not match the code, or bytes after the end. Lua's
// loader then runs its own code verifier over what passed.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace velorin {

// A lua_Writer for lua_dump that appends to the std::string `target`. Running out of memory stops the
// dump with an error instead of throwing through Lua's C frames.
int appendLuaDump(lua_State* L, const void* data, size_t size, void* target);

// Checks that `chunk` is exactly one compiled function as lua_dump writes it in this process.
// `upvalues` receives the upvalue count of the main function. With `bodies`, each function of the
// chunk adds its code there: its bytes without its source name, which are the same whether the
// function was dumped on its own or inside the chunk that defines it. The main function comes first.
// True when the chunk is refused, with the reason in `error`.
[[nodiscard]] bool checkLuaBytecode(lua_State* L, std::string_view chunk, int& upvalues, std::string& error,
                                    std::vector<std::string_view>* bodies = nullptr);

}  // namespace velorin
