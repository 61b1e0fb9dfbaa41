// Lua, loaded with dlopen when the first Lua state is made rather than by the program loader: a game
// without Lua code never maps it. The functions of its API that the engine calls are defined here under
// their own names and forward to the library (lazy_library.h); the other functions stay unused. When
// the library cannot be loaded, luaL_newstate returns null (the engine then has no Lua state and says
// so) and nothing else is reached.
#include <lua.hpp>

#include "platform/libraries/lazy_library.h"

VELORIN_LAZY_LIBRARY(luaLibrary, "liblua5.1.so.0")

#define LUA(failure, result, name, parameters, arguments) \
    VELORIN_FORWARD(luaLibrary, failure, result, name, parameters, arguments)
#define LUA_VOID(name, parameters, arguments) VELORIN_FORWARD_VOID(luaLibrary, name, parameters, arguments)

// The state, the stack and calls.
LUA(nullptr, lua_State*, luaL_newstate, (void), ())
LUA_VOID(luaL_openlibs, (lua_State * L), (L))
LUA_VOID(lua_close, (lua_State * L), (L))
LUA(0, int, lua_gettop, (lua_State * L), (L))
LUA_VOID(lua_settop, (lua_State * L, int idx), (L, idx))
LUA_VOID(lua_pushvalue, (lua_State * L, int idx), (L, idx))
LUA_VOID(lua_remove, (lua_State * L, int idx), (L, idx))
LUA_VOID(lua_replace, (lua_State * L, int idx), (L, idx))
LUA(0, int, lua_checkstack, (lua_State * L, int sz), (L, sz))
LUA_VOID(lua_call, (lua_State * L, int nargs, int nresults), (L, nargs, nresults))
LUA(LUA_ERRRUN, int, lua_pcall, (lua_State * L, int nargs, int nresults, int errfunc),
    (L, nargs, nresults, errfunc))
LUA(LUA_ERRRUN, int, lua_cpcall, (lua_State * L, lua_CFunction func, void* ud), (L, func, ud))
LUA(0, int, lua_error, (lua_State * L), (L))
LUA(0, int, lua_next, (lua_State * L, int idx), (L, idx))

// Loading and dumping chunks.
LUA(LUA_ERRRUN, int, lua_load, (lua_State * L, lua_Reader reader, void* dt, const char* chunkname),
    (L, reader, dt, chunkname))
LUA(1, int, lua_dump, (lua_State * L, lua_Writer writer, void* data), (L, writer, data))
LUA(LUA_ERRFILE, int, luaL_loadfile, (lua_State * L, const char* filename), (L, filename))
LUA(LUA_ERRRUN, int, luaL_loadbuffer, (lua_State * L, const char* buff, size_t sz, const char* name),
    (L, buff, sz, name))
LUA(LUA_ERRRUN, int, luaL_loadstring, (lua_State * L, const char* s), (L, s))

// Reading values.
LUA(LUA_TNONE, int, lua_type, (lua_State * L, int idx), (L, idx))
LUA(nullptr, const char*, lua_typename, (lua_State * L, int tp), (L, tp))
LUA(0, int, lua_isstring, (lua_State * L, int idx), (L, idx))
LUA(0, int, lua_iscfunction, (lua_State * L, int idx), (L, idx))
LUA(0, int, lua_rawequal, (lua_State * L, int idx1, int idx2), (L, idx1, idx2))
LUA(0, lua_Number, lua_tonumber, (lua_State * L, int idx), (L, idx))
LUA(0, int, lua_toboolean, (lua_State * L, int idx), (L, idx))
LUA(nullptr, const char*, lua_tolstring, (lua_State * L, int idx, size_t* len), (L, idx, len))
LUA(nullptr, void*, lua_touserdata, (lua_State * L, int idx), (L, idx))

// Pushing values.
LUA_VOID(lua_pushnil, (lua_State * L), (L))
LUA_VOID(lua_pushnumber, (lua_State * L, lua_Number n), (L, n))
LUA_VOID(lua_pushinteger, (lua_State * L, lua_Integer n), (L, n))
LUA_VOID(lua_pushlstring, (lua_State * L, const char* s, size_t l), (L, s, l))
LUA_VOID(lua_pushstring, (lua_State * L, const char* s), (L, s))
LUA_VOID(lua_pushcclosure, (lua_State * L, lua_CFunction fn, int n), (L, fn, n))
LUA_VOID(lua_pushboolean, (lua_State * L, int b), (L, b))
LUA_VOID(lua_pushlightuserdata, (lua_State * L, void* p), (L, p))
LUA(nullptr, void*, lua_newuserdata, (lua_State * L, size_t sz), (L, sz))
LUA_VOID(lua_createtable, (lua_State * L, int narr, int nrec), (L, narr, nrec))

// Tables, metatables, environments and upvalues.
LUA_VOID(lua_gettable, (lua_State * L, int idx), (L, idx))
LUA_VOID(lua_getfield, (lua_State * L, int idx, const char* k), (L, idx, k))
LUA_VOID(lua_rawget, (lua_State * L, int idx), (L, idx))
LUA_VOID(lua_rawgeti, (lua_State * L, int idx, int n), (L, idx, n))
LUA_VOID(lua_setfield, (lua_State * L, int idx, const char* k), (L, idx, k))
LUA_VOID(lua_rawset, (lua_State * L, int idx), (L, idx))
LUA_VOID(lua_rawseti, (lua_State * L, int idx, int n), (L, idx, n))
LUA(0, int, lua_getmetatable, (lua_State * L, int objindex), (L, objindex))
LUA(0, int, lua_setmetatable, (lua_State * L, int objindex), (L, objindex))
LUA_VOID(lua_getfenv, (lua_State * L, int idx), (L, idx))
LUA(0, int, lua_setfenv, (lua_State * L, int idx), (L, idx))
LUA(nullptr, const char*, lua_getupvalue, (lua_State * L, int funcindex, int n), (L, funcindex, n))
LUA(nullptr, const char*, lua_setupvalue, (lua_State * L, int funcindex, int n), (L, funcindex, n))
LUA(0, int, lua_getinfo, (lua_State * L, const char* what, lua_Debug* ar), (L, what, ar))
LUA(0, int, luaL_getmetafield, (lua_State * L, int obj, const char* e), (L, obj, e))
LUA(0, int, luaL_newmetatable, (lua_State * L, const char* tname), (L, tname))
LUA_VOID(luaL_register, (lua_State * L, const char* libname, const luaL_Reg* l), (L, libname, l))
LUA(LUA_REFNIL, int, luaL_ref, (lua_State * L, int t), (L, t))
LUA_VOID(luaL_unref, (lua_State * L, int t, int ref), (L, t, ref))
