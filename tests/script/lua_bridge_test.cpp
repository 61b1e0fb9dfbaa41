// The engine's side of the Lua bridge: running chunks, calling functions by dotted name, the tag filter,
// tags read from Lua values, and the events and the "calllua" tag as the engine core uses them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/system/charset.h"
#include "script/lua_fixture.h"

using namespace velorin;
using namespace velorin::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The bridge's last error when a dotted name does not end at a function. It is kept here in UTF-8;
// EngineTextsFollowTheGamesCharacterSet checks that the engine hands it out converted to the
// game's character set.
const char kNotFound[] = "指定されたfunctionが見つかりません";

// A CLua built without a host still registers the standard libraries, pluto and the CLua class.
// The chunk asserts that each of them is a table, so doString gives false only when all are there,
// and on failure the streamed message names the missing one.
TEST(LuaStateTest, OpensTheStandardLibrariesTheClassAndPluto) {
    CLua lua(nullptr);
    EXPECT_FALSE(lua.doString(R"(
        for _, name in ipairs({ "coroutine", "package", "table", "io", "os", "string", "math", "debug", "pluto" }) do
            assert(type(_G[name]) == "table", name)
        end
        assert(type(CLua) == "table" and type(CLua.isPush) == "function")
        assert(tostring(CLua()) == "CLua")
    )")) << lua.getLastError();
}

// doString returns true on failure and stores the message. A syntax error, a runtime error and a
// non-string error object each replace it, and the last one gets a fixed placeholder text.
TEST(LuaStateTest, DoStringKeepsTheMessageOfEveryFailure) {
    CLua lua(nullptr);
    EXPECT_FALSE(lua.doString("x = 1"));
    EXPECT_TRUE(lua.doString("x = = 1"));
    EXPECT_THAT(lua.getLastError(), HasSubstr("unexpected symbol"));
    EXPECT_TRUE(lua.doString("error('boom')"));
    EXPECT_THAT(lua.getLastError(), HasSubstr("boom"));
    EXPECT_TRUE(lua.doString("error({})"));
    EXPECT_EQ(lua.getLastError(), "(error object is not a string)");
    // A success leaves the last message alone.
    EXPECT_FALSE(lua.doString("x = 2"));
    EXPECT_EQ(lua.getLastError(), "(error object is not a string)");
}

// numberToText floors rather than truncates, so -1.5 gives -2, -0.25 gives -1 and -0.0 gives a
// plain 0. 9007199254740993.0 is already 9007199254740992 as a double, so the text shows nothing
// else is lost. Values beyond 32 bits, such as 1e20 and -2147483649, are written out in full.
TEST(LuaStateTest, NumbersBecomeFlooredIntegerTexts) {
    const std::pair<double, const char*> cases[] = {
        {1.9, "1"},
        {-1.5, "-2"},
        {16777217, "16777217"},
        {9007199254740993.0, "9007199254740992"},
        {-0.0, "0"},
        {0.5, "0"},
        {-0.25, "-1"},
        {1e20, "100000000000000000000"},
        {-2147483649.0, "-2147483649"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(CLua::numberToText(value), text) << value;
}

TEST(LuaStateTest, ToScriptBlockReadsNamesAndStringKeyedEntries) {
    CLua lua(nullptr);
    lua_State* L = lua.getState();
    ASSERT_FALSE(lua.doString(R"(
        T = { "lyc", id = 16777217, file = "a.png", x = -1.5, [2] = "skipped", flag = true, sub = {} }
    )"));
    CScriptBlock block("old", "k", "v", 7);
    lua_getglobal(L, "T");
    // false means success. Element [1] becomes the name, and string keys with string or number
    // values become attributes, numbers through numberToText (16777217 is kept, -1.5 becomes -2).
    // The integer key 2, the boolean and the subtable are dropped.
    ASSERT_FALSE(CLua::toScriptBlock(L, -1, block));
    lua_pop(L, 1);
    EXPECT_EQ(block.getName(), "lyc");
    EXPECT_EQ(block.getLine(), -1);
    EXPECT_EQ(block.getAttributes(),
              (CScriptBlock::Attributes{{"file", "a.png"}, {"id", "16777217"}, {"x", "-2"}}));

    // A plain string is also a tag: its bytes, the embedded NUL included, become the name, and the
    // attributes left from the table are cleared.
    lua_pushlstring(L, "a\0b", 3);
    ASSERT_FALSE(CLua::toScriptBlock(L, -1, block));
    EXPECT_EQ(block.getName(), std::string("a\0b", 3));
    EXPECT_TRUE(block.getAttributes().empty());
    lua_pushnumber(L, 5);
    // A number or nil is refused with true. The final pop removes the string, the number and the
    // nil together.
    EXPECT_TRUE(CLua::toScriptBlock(L, -1, block));
    lua_pushnil(L);
    EXPECT_TRUE(CLua::toScriptBlock(L, -1, block));
    lua_pop(L, 3);
}

class LuaBridgeTest : public LuaTest {};

TEST_F(LuaBridgeTest, CallFunctionWalksDottedNamesAndPassesTheObjectAndAttributes) {
    // An empty script is enough, since bootWithLua has already bound the global engine to the
    // engine's CLua.
    bootWithLua({{"main.iet", ""}});
    run(R"(
        got = {}
        function top(self, ...) got.top = { self = self, n = select("#", ...), args = ... } end
        a = { b = { c = function(self, t) got.c = t.x end } }
        number = 5
        notfunction = { x = 1 }
        function fails() error("inside") end
    )");

    // call passes only the engine object, so n is 0. callFunction adds the attributes as one
    // table, so n is 1 and args is that table, the function key included.
    EXPECT_FALSE(bridge().call("top"));
    EXPECT_EQ(eval("got.top.self == engine"), "true");
    EXPECT_EQ(eval("got.top.n"), "0");
    EXPECT_FALSE(bridge().callFunction("top", {{"function", "top"}, {"x", "1"}}));
    EXPECT_EQ(eval("got.top.n .. got.top.args['function'] .. got.top.args.x"), "1top1");
    // Each dot-separated part is looked up in the table reached so far, starting from the globals.
    EXPECT_FALSE(bridge().callFunction("a.b.c", {{"x", "deep"}}));
    EXPECT_EQ(eval("got.c"), "deep");

    // Every case stops short of a function: a missing global, a missing middle key, a table at the
    // end, indexing a number, a non-function value, an empty part and an empty name. The error is
    // cleared first, so each message comes from this call.
    for (const char* missing : {"nothing", "a.missing.c", "a.b", "number.x", "notfunction", "a..c", ""}) {
        bridge().setLastError("");
        EXPECT_TRUE(bridge().call(missing)) << missing;
        EXPECT_EQ(bridge().getLastError(), kNotFound) << missing;
    }
    // A function that raises also returns true, but with Lua's message instead of the not-found
    // text.
    EXPECT_TRUE(bridge().call("fails"));
    EXPECT_THAT(bridge().getLastError(), HasSubstr("inside"));
}

TEST_F(LuaBridgeTest, FilterTagAsksTheFunctionForTheTagsNameAndWantsABoolean) {
    bootWithLua({{"main.iet", ""}});
    CScriptBlock tag("lyc", "id", "bg", 3);
    bool consumed = true;
    // No filter, a filter that is not a table, a table without the name: nothing applies.
    EXPECT_FALSE(bridge().filterTag(tag, consumed));
    EXPECT_FALSE(consumed);
    // setTagFilter accepts a non-table, but filterTag ignores it.
    run("engine:setTagFilter(5)");
    EXPECT_FALSE(bridge().filterTag(tag, consumed));
    EXPECT_FALSE(consumed);

    run(R"(
        engine:setTagFilter({
            lyc = function(self, t) seen = (self == engine) and t.id; return true end,
            keep = function() return false end,
            text = function() return "yes" end,
            broken = function() error("filter error") end,
            other = 1,
        })
    )");
    // The filter function gets the engine and the tag's attributes as a table. Its true answer
    // sets consumed, while the false return means the filter ran without error.
    EXPECT_FALSE(bridge().filterTag(tag, consumed));
    EXPECT_TRUE(consumed);
    EXPECT_EQ(eval("seen"), "bg");
    // An explicit false leaves the tag to run. A non-function entry such as other = 1 is treated
    // as absent.
    EXPECT_FALSE(bridge().filterTag(CScriptBlock("keep"), consumed));
    EXPECT_FALSE(consumed);
    EXPECT_FALSE(bridge().filterTag(CScriptBlock("other"), consumed));
    EXPECT_FALSE(consumed);
    // A non-boolean answer is an error: consumed stays false and a fixed message is set.
    EXPECT_TRUE(bridge().filterTag(CScriptBlock("text"), consumed));
    EXPECT_FALSE(consumed);
    EXPECT_EQ(bridge().getLastError(), "タグフィルタの関数がbooleanを返しませんでした");
    EXPECT_TRUE(bridge().filterTag(CScriptBlock("broken"), consumed));
    EXPECT_THAT(bridge().getLastError(), HasSubstr("filter error"));

    // Passing nil removes the filter, so the tag that was consumed above now runs.
    run("engine:setTagFilter(nil)");
    EXPECT_FALSE(bridge().filterTag(tag, consumed));
    EXPECT_FALSE(consumed);
}

TEST_F(LuaBridgeTest, ScriptTagsPassTheFilterButTagsFromLuaDoNot) {
    bootWithLua(
        {{"main.iet",
          "[lua]\n"
          "function hide(self) self:setTagFilter({ var = function(_, t) return t.name ~= 'kept' end }) end\n"
          "function fromLua(self) self:tag({ 'var', name = 'lua', data = 1 }) end\n"
          "[/lua]\n"
          "[calllua function=hide]\n"
          "[var name=dropped data=1]\n"
          "[var name=kept data=1]\n"
          "[calllua function=fromLua]\n"}});
    // hide installs a filter that consumes every var tag except one named kept, so dropped is
    // never set. The var sent by fromLua through self:tag is set even though its name is not kept,
    // because tags issued from Lua skip the filter.
    runUntil(CVelorin::STATUS_END);
    EXPECT_EQ(core->getVariables().find("dropped"), nullptr);
    EXPECT_EQ(core->getVariables().getInt("kept"), 1);
    EXPECT_EQ(core->getVariables().getInt("lua"), 1);
}

TEST_F(LuaBridgeTest, LuaBlocksDefineFunctionsThatCallluaCallsWithTheTagsAttributes) {
    bootWithLua(
        {{"main.iet",
          "[lua]\n"
          "function greet(self, t) self:tag({ 'var', name = 'out', data = t['function'] .. t.who }) end\n"
          "function broken() error('broken call') end\n"
          "[/lua]\n"
          "[calllua function=greet who=World]\n"
          "[calllua function=broken]\n"
          "[calllua function=missing]\n"
          "[var name=after data=1]\n"}});
    // This discards what booting logged, so only the run's lines are searched.
    takeLog();
    runUntil(CVelorin::STATUS_END);
    EXPECT_EQ(core->getVariables().getString("out"), "greetWorld");
    EXPECT_EQ(core->getVariables().getInt("after"), 1);
    std::vector<std::string> errors;
    for (const std::string& line : takeLog()) {
        if (line.find("[Lua]") != std::string::npos) errors.push_back(line);
    }
    // greet succeeds without logging. broken and missing each give one line prefixed with the
    // calling tag's file and line, and the script still reaches the last var.
    ASSERT_EQ(errors.size(), 2u);
    // The runtime error carries Lua's chunk location, which starts with "[string".
    EXPECT_THAT(errors[0], ::testing::StartsWith("main.iet(6): [Lua] [string"));
    EXPECT_THAT(errors[0], HasSubstr("broken call"));
    EXPECT_EQ(errors[1], std::string("main.iet(7): [Lua] ") + kNotFound);
}

TEST_F(LuaBridgeTest, AFailingLuaBlockIsLoggedAndTheScriptLoads) {
    // The syntax error in the block is logged instead of stopping the load, so the var after it
    // still runs.
    bootWithLua({{"main.iet", "[lua]\nx = = 1\n[/lua]\n[var name=a data=1]\n"}});
    runUntil(CVelorin::STATUS_END);
    EXPECT_EQ(core->getVariables().getInt("a"), 1);
}

TEST_F(LuaBridgeTest, EventsRunEachFrameAndAFailingOneIsLoggedOnceAndForgotten) {
    bootWithLua({{"main.iet", "@\n[var name=a data=1]\n@\n"}});
    run(R"(
        frames, waits, leaves = 0, 0, 0
        function tick() frames = frames + 1; if frames == 3 then error("third frame") end end
        function waitIn() waits = waits + 1 end
        function waitOut() leaves = leaves + 1 end
        engine:setEventHandler({ onEnterFrame = "tick", onClickWait = "waitIn", onClickWaitOut = "waitOut",
                                 [1] = "ignored", onLoad = 5 })
    )");
    EXPECT_EQ(core->getLuaHandler(CVelorin::LUA_ON_CLICK_WAIT_IN), "waitIn");
    EXPECT_EQ(core->getLuaHandler(CVelorin::LUA_ON_LOAD), "");
    takeLog();
    // tick raises on its third call, and the handler is then cleared. Five frames therefore count
    // only 3, with one log line, while the script rests at its first wait, where waitIn ran once.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(eval("frames"), "3");
    EXPECT_EQ(eval("waits"), "1");
    EXPECT_EQ(core->getLuaHandler(CVelorin::LUA_ON_ENTER_FRAME), "");
    int logged = 0;
    for (const std::string& line : takeLog()) {
        if (line.find("[Lua] onEnterFrame tick: ") != std::string::npos) {
            ++logged;
            EXPECT_THAT(line, HasSubstr("third frame"));
        }
    }
    EXPECT_EQ(logged, 1);

    luaInput->decided.insert(13);  // the click role's key
    // With the key decided, the wait ends. By the next frame waitOut has run once, and waitIn has
    // run again at the second wait.
    frame();
    luaInput->decided.clear();
    frame();
    EXPECT_EQ(eval("leaves"), "1");
    EXPECT_EQ(eval("waits"), "2");
}

TEST_F(LuaBridgeTest, EngineTextsFollowTheGamesCharacterSet) {
    bootWithLua({{"main.iet", ""}});
    // After the game's character set is switched, the error equals the converted text and no
    // longer the UTF-8 one, so the conversion changes this message.
    platform::setGameCharset(0);
    EXPECT_TRUE(bridge().call("missing"));
    EXPECT_EQ(bridge().getLastError(), platform::utf8ToGame(kNotFound));
    EXPECT_NE(bridge().getLastError(), kNotFound);
}

}  // namespace
