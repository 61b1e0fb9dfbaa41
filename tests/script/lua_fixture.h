#pragma once
// The engine core of core_fixture.h with the real Lua bridge in place of the fake, and input and touch
// fakes that also answer Lua's own queries.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "script/core_fixture.h"
#include "script/lua/clua.h"
#include "script/lua/lua_input.h"

namespace velorin::testing {

class LuaInput : public FakeInput, public ILuaInputQueries {
public:
    bool isDownEdge(int key) override { return downEdges.count(key) > 0; }
    bool isUpEdge(int key) override { return upEdges.count(key) > 0; }
    CPoint getMousePoint() override { return mouse; }
    float getScale() override { return scale; }
    float getOffsetX() override { return offsetX; }
    float getOffsetY() override { return offsetY; }
    void overrideKey(int key, int bits) override { overrides.emplace_back(key, bits); }
    void overrideAllKeys(int bits) override { overrides.emplace_back(-1, bits); }

    std::set<int> downEdges;
    std::set<int> upEdges;
    CPoint mouse;
    float scale = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    // (key, bits) per call; key -1 for every key.
    std::vector<std::pair<int, int>> overrides;
};

class LuaTouch : public FakeTouch, public ILuaTouchQueries {
public:
    int getTouchCount() override { return static_cast<int>(points.size()); }
    std::map<int, CPoint> getTouchPoints() override { return points; }

    std::map<int, CPoint> points;
};

class LuaTest : public CoreTest {
protected:
    // Builds the core with the real bridge and boots it. The Lua global `engine` is then the
    // engine's CLua object, as the functions the engine calls receive it.
    void bootWithLua(const Files& scripts) {
        input = luaInput;
        touch = luaTouch;
        realLua = true;
        makeCore(scripts);
        ASSERT_FALSE(core->start());
        ASSERT_FALSE(bridge().doString("function __grab(o) engine = o end"));
        ASSERT_FALSE(bridge().call("__grab"));
        calls.clear();
    }

    void adjustServices(CCoreServices& services) override {
        if (realLua) services.makeLua = [](ILuaHost& host) { return std::make_shared<CLua>(&host); };
    }

    CLua& bridge() { return static_cast<CLua&>(core->getLua()); }

    // Runs Lua code that must succeed.
    void run(const std::string& code) { ASSERT_FALSE(bridge().doString(code)) << bridge().getLastError(); }

    // A Lua expression's value as tostring gives it.
    std::string eval(const std::string& expression) {
        if (bridge().doString("__result = tostring(" + expression + ")"))
            return "error: " + bridge().getLastError();
        lua_State* L = bridge().getState();
        lua_getglobal(L, "__result");
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }

    std::shared_ptr<LuaInput> luaInput = std::make_shared<LuaInput>();
    std::shared_ptr<LuaTouch> luaTouch = std::make_shared<LuaTouch>();
    // The core is built with the real bridge in place of the recording fake.
    bool realLua = false;
};

}  // namespace velorin::testing
