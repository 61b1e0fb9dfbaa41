#pragma once
// Our thin binding of CLua into Lua. A CLua object appears in Lua as a full userdata that holds a
// pointer to it; its metatable gives the methods. The engine's object is pushed without ownership (the
// engine deletes it, after closing the state); objects made by Lua's constructor, CLua(), belong to
// Lua and are deleted when collected.
//
// The global "CLua" is the class: a table of the methods (so CLua.now(object) works as
// object:now() does) that can be called as the constructor.
struct lua_State;
struct luaL_Reg;

namespace velorin {

class CLua;

// Registers the class in the state of `owner`, whose object receives the argument messages of method
// calls that come without an object of the class.
void registerLuaClass(lua_State* L, CLua* owner);
// Pushes a new Lua object for `object`; with `owned` Lua deletes the object when it is collected.
void pushLuaObject(lua_State* L, CLua* object, bool owned);
// The object that the Lua value at `index` stands for, or null for any other value.
CLua* toLuaObject(lua_State* L, int index);
// The CLua that owns the state.
CLua* luaStateOwner(lua_State* L);

// The methods in their order, ending with a null entry (lua_methods.cpp).
const luaL_Reg* luaMethodTable();

}  // namespace velorin
