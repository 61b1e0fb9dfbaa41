// Reads arbitrary bytes as persisted Lua data: every input must give a value or a Lua error, never a
// crash, an overread or an allocation beyond what the input describes. Functions read back are only
// loaded, never run.
#include <cstddef>
#include <cstdint>
#include <lua.hpp>

#include "script/lua/clua.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velorin::CLua lua(nullptr);
    lua_State* L = lua.getState();
    if (!L) return 0;
    lua_getglobal(L, "pluto");
    lua_getfield(L, -1, "unpersist");
    // Permanents under a number and a string key, so that data naming them reads back.
    lua_newtable(L);
    lua_getglobal(L, "print");
    lua_rawseti(L, -2, 1);
    lua_getglobal(L, "string");
    lua_setfield(L, -2, "string");
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    lua_pcall(L, 2, 1, 0);
    return 0;
}
