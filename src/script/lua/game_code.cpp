#include "script/lua/game_code.h"

#include <lua.hpp>
#include <string>
#include <vector>

#include "script/lua/lua_bytecode.h"

namespace velorin {

namespace {

// The registry key of the table whose keys are the remembered function bodies.
char kGameCodeKey;

// Pushes the table of remembered bodies, made on first use.
void pushGameCodeTable(lua_State* L) {
    lua_pushlightuserdata(L, &kGameCodeKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, &kGameCodeKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The compiled form of the Lua function at `index`; empty for a C function or a dump that fails.
std::string dumpFunction(lua_State* L, int index) {
    std::string code;
    if (!lua_isfunction(L, index) || lua_iscfunction(L, index)) return code;
    lua_pushvalue(L, index);
    if (lua_dump(L, appendLuaDump, &code) != 0) code.clear();
    lua_pop(L, 1);
    return code;
}

}  // namespace

void rememberGameCode(lua_State* L, int index) {
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    const std::string code = dumpFunction(L, index);
    std::vector<std::string_view> bodies;
    int upvalues = 0;
    std::string error;
    if (code.empty() || checkLuaBytecode(L, code, upvalues, error, &bodies)) return;
    pushGameCodeTable(L);
    for (std::string_view body : bodies) {
        lua_pushlstring(L, body.data(), body.size());
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

bool isGameCode(lua_State* L, std::string_view body) {
    pushGameCodeTable(L);
    lua_pushlstring(L, body.data(), body.size());
    lua_rawget(L, -2);
    const bool known = lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
    return known;
}

bool isGameFunction(lua_State* L, int index) {
    const std::string code = dumpFunction(L, index);
    std::vector<std::string_view> bodies;
    int upvalues = 0;
    std::string error;
    if (code.empty() || checkLuaBytecode(L, code, upvalues, error, &bodies)) return false;
    return isGameCode(L, bodies.front());
}

}  // namespace velorin
