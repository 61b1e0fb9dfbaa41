/*
 * Helpers that build Lua tables from attribute maps and read single number or string fields, using
 * raw table access only, plus a clamping double-to-int conversion.
 */
#include "script/lua/lua_values.h"

#include <climits>
#include <cmath>
#include <lua.hpp>

namespace velorin {

void pushAttributes(lua_State* L, const CScriptBlock::Attributes& attributes) {
    lua_createtable(L, 0, static_cast<int>(attributes.size()));
    for (const auto& [key, value] : attributes) {
        lua_pushlstring(L, key.data(), key.size());
        lua_pushlstring(L, value.data(), value.size());
        // Key and value sit at -2 and -1, so the new table is at -3; rawset pops both.
        lua_rawset(L, -3);
    }
}

int luaNumberToInt(double value) {
    if (std::isnan(value)) return 0;
    // Clamped before the cast, because casting an out-of-range double to int is undefined; e.g.
    // 3e9 gives INT_MAX and -2.7 gives -2.
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

namespace {

// Pushes the raw field and returns its type.
int pushField(lua_State* L, int index, const char* key) {
    lua_pushstring(L, key);
    // Pushing the key shifts a relative index down by one, e.g. -1 becomes -2; absolute and
    // pseudo-indices stay as they are.
    lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
    return lua_type(L, -1);
}

}  // namespace

std::optional<double> numberField(lua_State* L, int index, const char* key) {
    std::optional<double> result;
    if (pushField(L, index, key) == LUA_TNUMBER) result = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return result;
}

std::optional<std::string> stringField(lua_State* L, int index, const char* key) {
    std::optional<std::string> result;
    if (pushField(L, index, key) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        result.emplace(text, length);
    }
    lua_pop(L, 1);
    return result;
}

}  // namespace velorin
