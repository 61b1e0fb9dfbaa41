#include "script/lua/lua_binding.h"

#include <lua.hpp>

#include "script/lua/clua.h"

namespace velorin {

namespace {

const char kClassName[] = "CLua";
// Its address is the registry key of the state's owner.
const char kOwnerKey = 0;

struct CLuaBox {
    CLua* object;
    bool owned;
};

// The box of a value that is an object of the class, or null.
CLuaBox* toBox(lua_State* L, int index) {
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
    luaL_getmetatable(L, kClassName);
    const bool ours = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return ours ? static_cast<CLuaBox*>(lua_touserdata(L, index)) : nullptr;
}

int collect(lua_State* L) {
    CLuaBox* box = toBox(L, 1);
    if (box && box->owned) {
        delete box->object;
        box->object = nullptr;
        box->owned = false;
    }
    return 0;
}

int toString(lua_State* L) {
    lua_pushstring(L, kClassName);
    return 1;
}

// CLua(): the class table comes first, as for every __call.
int construct(lua_State* L) {
    CLua* object = nullptr;
    try {
        object = new CLua();
    } catch (...) {
        return 0;
    }
    pushLuaObject(L, object, true);
    return 1;
}

}  // namespace

void registerLuaClass(lua_State* L, CLua* owner) {
    lua_pushlightuserdata(L, const_cast<char*>(&kOwnerKey));
    lua_pushlightuserdata(L, owner);
    lua_rawset(L, LUA_REGISTRYINDEX);

    // The class table holds the methods.
    lua_newtable(L);
    const int methods = lua_gettop(L);
    luaL_register(L, nullptr, luaMethodTable());

    luaL_newmetatable(L, kClassName);
    lua_pushvalue(L, methods);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, collect);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, toString);
    lua_setfield(L, -2, "__tostring");
    // Lua code sees the class name in place of the metatable, so it cannot take __gc into its hands.
    lua_pushstring(L, kClassName);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);

    lua_newtable(L);
    lua_pushcfunction(L, construct);
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, methods);

    lua_setglobal(L, kClassName);
}

void pushLuaObject(lua_State* L, CLua* object, bool owned) {
    CLuaBox* box = static_cast<CLuaBox*>(lua_newuserdata(L, sizeof(CLuaBox)));
    box->object = object;
    box->owned = owned;
    luaL_getmetatable(L, kClassName);
    lua_setmetatable(L, -2);
}

CLua* toLuaObject(lua_State* L, int index) {
    CLuaBox* box = toBox(L, index);
    return box ? box->object : nullptr;
}

CLua* luaStateOwner(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kOwnerKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    CLua* owner = static_cast<CLua*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return owner;
}

}  // namespace velorin
