#include "script/lua/clua.h"

#include <cmath>
#include <cstdio>
#include <lua.hpp>

#include "platform/system/charset.h"
#include "script/lua/game_code.h"
#include "script/lua/lua_binding.h"
#include "script/lua/lua_values.h"
#include "script/lua/pluto.h"

namespace velorin {

namespace {

// The bodies below run inside lua_cpcall: a Lua error leaves them without unwinding, so they hold no
// C++ object that needs destroying; what they read and report lives in the caller's context.

int runSetup(lua_State* L) {
    CLua* owner = static_cast<CLua*>(lua_touserdata(L, 1));
    luaL_openlibs(L);
    registerLuaClass(L, owner);
    openPluto(L);
    return 0;
}

// Pushes the function that the dotted name leads to. False when a part is missing, is held by a value
// that cannot be indexed, or the end is not a function.
bool pushFunctionByName(lua_State* L, const std::string& name) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    size_t start = 0;
    for (;;) {
        // Tables are indexed; other values only when their metatable says how (strings do).
        if (!lua_istable(L, -1)) {
            if (!luaL_getmetafield(L, -1, "__index")) return false;
            lua_pop(L, 1);
        }
        const size_t dot = name.find('.', start);
        const size_t end = dot == std::string::npos ? name.size() : dot;
        lua_pushlstring(L, name.data() + start, end - start);
        lua_gettable(L, -2);
        lua_remove(L, -2);
        if (lua_isnil(L, -1)) return false;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return lua_isfunction(L, -1);
}

struct CFunctionCall {
    const CLua* self;
    const std::string* name;
    const CScriptBlock::Attributes* attributes;
    // Call only a function whose code the game loaded.
    bool onlyGame;
    bool found;
    bool foreign;
};

int runFunctionCall(lua_State* L) {
    CFunctionCall* call = static_cast<CFunctionCall*>(lua_touserdata(L, 1));
    if (!pushFunctionByName(L, *call->name)) return 0;
    call->found = true;
    if (call->onlyGame && !isGameFunction(L, -1)) {
        call->foreign = true;
        return 0;
    }
    call->self->pushSelf(L);
    int arguments = 1;
    if (!call->attributes->empty()) {
        pushAttributes(L, *call->attributes);
        arguments = 2;
    }
    lua_call(L, arguments, 0);
    return 0;
}

struct CFunctionQuery {
    const std::string* name;
    bool gameFunction;
};

int runFunctionQuery(lua_State* L) {
    CFunctionQuery* query = static_cast<CFunctionQuery*>(lua_touserdata(L, 1));
    query->gameFunction = pushFunctionByName(L, *query->name) && isGameFunction(L, -1);
    return 0;
}

// Remembers the chunk given as the argument as the game's own code.
int rememberChunk(lua_State* L) {
    rememberGameCode(L, 1);
    return 0;
}

struct CFilterCall {
    const CLua* self;
    int filter;
    const CScriptBlock* tag;
    bool called;
    bool answered;
    bool consumed;
};

int runFilter(lua_State* L) {
    CFilterCall* call = static_cast<CFilterCall*>(lua_touserdata(L, 1));
    lua_rawgeti(L, LUA_REGISTRYINDEX, call->filter);
    if (!lua_istable(L, -1)) return 0;
    const std::string& name = call->tag->getName();
    lua_pushlstring(L, name.data(), name.size());
    lua_gettable(L, -2);
    if (!lua_isfunction(L, -1)) return 0;
    call->called = true;
    call->self->pushSelf(L);
    pushAttributes(L, call->tag->getAttributes());
    lua_call(L, 2, 1);
    if (lua_isboolean(L, -1)) {
        call->answered = true;
        call->consumed = lua_toboolean(L, -1) != 0;
    }
    return 0;
}

}  // namespace

CLua::CLua() : tagFilter_(LUA_REFNIL), self_(LUA_NOREF) {}

CLua::CLua(ILuaHost* host) : stateToOpen_(true), host_(host), tagFilter_(LUA_REFNIL), self_(LUA_NOREF) {}

lua_State* CLua::getState() {
    if (!stateToOpen_) return state_;
    stateToOpen_ = false;
    state_ = luaL_newstate();
    if (!state_) {
        lastError_ = "cannot create a Lua state";
        return nullptr;
    }
    if (protectedCall(runSetup, this)) return state_;
    pushLuaObject(state_, this, false);
    self_ = luaL_ref(state_, LUA_REGISTRYINDEX);
    return state_;
}

CLua::~CLua() {
    if (!state_) return;
    // The filter goes first: closing the state may run collectors that still see it.
    luaL_unref(state_, LUA_REGISTRYINDEX, tagFilter_);
    tagFilter_ = LUA_REFNIL;
    luaL_unref(state_, LUA_REGISTRYINDEX, self_);
    lua_close(state_);
    state_ = nullptr;
}

void CLua::setLastErrorText(const char* utf8) { lastError_ = platform::utf8ToGame(utf8); }

void CLua::takeError(lua_State* L) {
    size_t length = 0;
    const char* message = lua_tolstring(L, -1, &length);
    lastError_ = message ? std::string(message, length) : std::string("(error object is not a string)");
    lua_pop(L, 1);
}

bool CLua::protectedCall(int (*body)(lua_State*), void* context) {
    const int top = lua_gettop(state_);
    const int status = lua_cpcall(state_, body, context);
    if (status != 0) takeError(state_);
    lua_settop(state_, top);
    return status != 0;
}

void CLua::pushSelf(lua_State* L) const {
    if (self_ == LUA_NOREF) {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, self_);
}

void CLua::setTagFilter(lua_State* L, int index) {
    if (!state_) return;
    lua_pushvalue(L, index);
    const int filter = luaL_ref(L, LUA_REGISTRYINDEX);
    luaL_unref(state_, LUA_REGISTRYINDEX, tagFilter_);
    tagFilter_ = filter;
}

bool CLua::doString(const std::string& code) {
    if (!getState()) {
        lastError_ = "no Lua state";
        return true;
    }
    const int top = lua_gettop(state_);
    // The chunk is named by its own text, so messages quote the start of the code. Its functions are
    // the game's own from here on, which persisted Lua data may then bring back.
    bool failed = luaL_loadstring(state_, code.c_str()) != 0;
    if (!failed) {
        lua_pushcfunction(state_, rememberChunk);
        lua_pushvalue(state_, -2);
        failed = lua_pcall(state_, 1, 0, 0) != 0;
    }
    failed = failed || lua_pcall(state_, 0, 0, 0) != 0;
    if (failed) takeError(state_);
    lua_settop(state_, top);
    return failed;
}

bool CLua::call(const std::string& function) { return callFunction(function, {}); }

bool CLua::callFunction(const std::string& function, const CScriptBlock::Attributes& attributes) {
    return invoke(function, attributes, false);
}

bool CLua::callGameFunction(const std::string& function, const CScriptBlock::Attributes& attributes) {
    return invoke(function, attributes, true);
}

bool CLua::invoke(const std::string& function, const CScriptBlock::Attributes& attributes, bool onlyGame) {
    if (!getState()) {
        lastError_ = "no Lua state";
        return true;
    }
    CFunctionCall call{this, &function, &attributes, onlyGame, false, false};
    if (protectedCall(runFunctionCall, &call)) return true;
    if (!call.found) {
        setLastErrorText("指定されたfunctionが見つかりません");
        return true;
    }
    if (call.foreign) {
        lastError_ = function + " is no function of the game's Lua code; not called";
        return true;
    }
    return false;
}

bool CLua::isGameFunction(const std::string& function) {
    if (!getState()) return false;
    CFunctionQuery query{&function, false};
    return !protectedCall(runFunctionQuery, &query) && query.gameFunction;
}

bool CLua::filterTag(const CScriptBlock& tag, bool& consumed) {
    consumed = false;
    if (!state_ || tagFilter_ == LUA_REFNIL || tagFilter_ == LUA_NOREF) return false;
    CFilterCall call{this, tagFilter_, &tag, false, false, false};
    if (protectedCall(runFilter, &call)) return true;
    if (call.called && !call.answered) {
        setLastErrorText("タグフィルタの関数がbooleanを返しませんでした");
        return true;
    }
    consumed = call.consumed;
    return false;
}

std::string CLua::numberToText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // Adding 0 turns -0 into 0.
    const double floored = std::floor(value) + 0.0;
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", floored);
    return text;
}

bool CLua::toScriptBlock(lua_State* L, int index, CScriptBlock& block) {
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    block.clear();
    block.setLine(-1);
    size_t length = 0;
    if (lua_type(L, index) == LUA_TSTRING) {
        const char* name = lua_tolstring(L, index, &length);
        block.setName(std::string(name, length));
        return false;
    }
    if (!lua_istable(L, index)) return true;

    lua_rawgeti(L, index, 1);
    if (lua_type(L, -1) == LUA_TSTRING) {
        const char* name = lua_tolstring(L, -1, &length);
        block.setName(std::string(name, length));
    }
    lua_pop(L, 1);

    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // Only string keys are attributes; the type test also keeps lua_tolstring from turning a
        // number key into a string, which would break the walk.
        if (lua_type(L, -2) == LUA_TSTRING) {
            const char* key = lua_tolstring(L, -2, &length);
            std::string name(key, length);
            if (lua_type(L, -1) == LUA_TSTRING) {
                const char* value = lua_tolstring(L, -1, &length);
                block.setAttribute(name, std::string(value, length));
            } else if (lua_type(L, -1) == LUA_TNUMBER) {
                block.setAttribute(name, numberToText(lua_tonumber(L, -1)));
            }
        }
        lua_pop(L, 1);
    }
    return false;
}

}  // namespace velorin
