// The methods of the class "CLua" as Lua code calls them on the engine's object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "script/lua_fixture.h"
#include "support/temp_dir.h"

using namespace velorin;
using namespace velorin::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class LuaMethodsTest : public LuaTest {
protected:
    // Runs one call whose result goes to the global R, with the last error cleared first.
    void call(const std::string& expression) {
        // The error is cleared so that any message read afterwards comes from this call. run still
        // asserts that the chunk succeeds, since a bad argument sets the message without raising.
        bridge().setLastError("");
        run("R = " + expression);
    }
};

TEST_F(LuaMethodsTest, AWrongArgumentSetsTheMethodsMessageAndReturnsNil) {
    bootWithLua({{"main.iet", ""}});
    struct Case {
        const char* call;
        const char* message;
    };
    // enqueueTag shares tag's message. In the last two cases the method has no usable self:
    // engine.isPush(13) passes 13 as the object, and CLua.now() passes nothing, yet the message
    // still lands on the engine's object.
    const Case cases[] = {
        {"engine:include(5)", "includeの引数が不正です"},
        {"engine:debug({})", "debugの引数が不正です"},
        {"engine:debugSkip('x')", "debugSkipの引数が不正です"},
        {"engine:file(nil)", "fileの引数が不正です"},
        {"engine:tag(5)", "tagの引数が不正です"},
        {"engine:enqueueTag(true)", "tagの引数が不正です"},
        {"engine:var({})", "varの引数が不正です"},
        {"engine:setScriptStatus('1')", "setScriptStatusの引数が不正です"},
        {"engine:setScriptStack(1)", "setScriptStackの引数が不正です"},
        {"engine:setEventHandler('onEnterFrame')", "setEventHandlerの引数が不正です"},
        {"engine:isPush('a')", "isPushの引数が不正です"},
        {"engine:isDown()", "isDownの引数が不正です"},
        {"engine:isDownEdge({})", "isDownEdgeの引数が不正です"},
        {"engine:isUpEdge(true)", "isUpEdgeの引数が不正です"},
        {"engine:isDecide('13')", "isDecideの引数が不正です"},
        {"engine:overrideKey(1)", "overrideKeyの引数が不正です"},
        // Without the object (a dot in place of the colon) the engine's object takes the message.
        {"engine.isPush(13)", "isPushの引数が不正です"},
        {"CLua.now()", "nowの引数が不正です"},
    };
    for (const Case& c : cases) {
        // One nil, not an empty answer, so that the calling function reading it goes on.
        EXPECT_EQ(eval(c.call), "nil") << c.call;
        // select('#', ...) counts the returned values, so 1 proves that one nil is returned rather
        // than nothing.
        EXPECT_EQ(eval(std::string("select('#', ") + c.call + ")"), "1") << c.call;
        call(c.call);
        EXPECT_EQ(eval("R"), "nil") << c.call;
        EXPECT_EQ(bridge().getLastError(), c.message) << c.call;
    }
    // getScriptBlock answers an empty table instead.
    call("engine:getScriptBlock(1)");
    // next returning nil on the first key shows the table is empty.
    EXPECT_EQ(eval("type(R) == 'table' and next(R) == nil"), "true");
    EXPECT_EQ(bridge().getLastError(), "getScriptBlockの引数が不正です");
}

TEST_F(LuaMethodsTest, TagRunsAtOnceAndEnqueueTagBeforeTheNextBlock) {
    bootWithLua({{"main.iet",
                  "[lua]\n"
                  "function early(self)\n"
                  "  self:enqueueTag({ 'var', name = 'queued', data = '$order' })\n"
                  "  self:tag({ 'var', name = 'order', data = 1 })\n"
                  "end\n"
                  "function leave(self) self:tag({ 'jump', file = 'other.iet', label = 'there' }) end\n"
                  "[/lua]\n"
                  "[calllua function=early]\n"
                  "[var name=order data=2]\n"
                  "[calllua function=leave]\n"
                  "[var name=skipped data=1]\n"},
                 {"other.iet", "*there\n[var name=arrived data=1]\n"}});
    // early queues a var whose data is evaluated later, then sets order to 1 at once. The queued
    // tag runs before the next script block, while order is 1, so queued becomes "1"; the script's
    // own var then sets order to 2.
    runUntil(CVelorin::STATUS_END);
    EXPECT_EQ(core->getVariables().getString("queued"), "1");
    EXPECT_EQ(core->getVariables().getInt("order"), 2);
    // A jump sent through self:tag moves the caret at once. So the var after the second calllua
    // never runs, and other.iet's label is reached.
    EXPECT_EQ(core->getVariables().getInt("arrived"), 1);
    EXPECT_EQ(core->getVariables().find("skipped"), nullptr);
}

TEST_F(LuaMethodsTest, VarEvaluatesExpressions) {
    bootWithLua({{"main.iet", ""}});
    core->getVariables().setInt("n", 16777217);
    // var evaluates its argument as a script expression, so 16777217 + 1 comes back exact. A
    // malformed expression gives an empty string.
    EXPECT_EQ(eval("engine:var('n + 1')"), "16777218");
    EXPECT_EQ(eval("engine:var('(')"), "");
    // The numeric data goes through numberToText, so the variable keeps every digit.
    run("engine:tag({ 'var', name = 'big', data = 16777217 })");
    EXPECT_EQ(core->getVariables().getString("big"), "16777217");
}

TEST_F(LuaMethodsTest, ScriptStackStatusAndBlocks) {
    bootWithLua({{"main.iet", "[call file=sub.iet]\n[var name=back data=1]\n"}, {"sub.iet", "\n[stop]\n"}});
    // The stack table is indexed from 0 and Lua's # counts from 1, so a one-frame stack has length
    // 0. Before running, frame 0 is main.iet at block 0.
    EXPECT_EQ(eval("#engine:getScriptStack() .. engine:getScriptStack()[0].file .. "
                   "engine:getScriptStack()[0].index"),
              "0main.iet0");
    runUntil(CVelorin::STATUS_STOP);
    run("S = engine:getScriptStack()");
    // Stopped in sub.iet, each frame's index is the block after the one last run: main.iet is at
    // 1, past the call, and sub.iet is at 1, past the stop. No frame 2 exists.
    EXPECT_EQ(eval("S[0].file .. S[0].index .. S[1].file .. S[1].index .. tostring(S[2])"),
              "main.iet1sub.iet1nil");

    // getScriptStatus gives the caret's status as a number, here the stop reached above.
    EXPECT_EQ(eval("engine:getScriptStatus()"), "3");
    // Only the caret changes: leaving the stop this way runs no status side effect.
    run("engine:setScriptStatus(0)");
    EXPECT_EQ(core->getCaret().getStatus(), CVelorin::STATUS_RUN);
    EXPECT_EQ(core->getCaret().previousStatus, CVelorin::STATUS_STOP);

    run("B = engine:getScriptBlock({ file = 'sub.iet', index = 0 })");
    // The block's line is the 1-based source line, 2 because of the blank first line, and the
    // parameter table of a stop is empty.
    EXPECT_EQ(eval("B.command .. B.line .. tostring(next(B.parameter))"), "stop2nil");
    run("B = engine:getScriptBlock({ file = 'main.iet', index = 0 })");
    EXPECT_EQ(eval("B.command .. B.parameter.file"), "callsub.iet");
    // A negative or past-the-end index, an unknown file, a missing field and a NaN index are each
    // answered with an empty table and the longer not-found message.
    for (const char* missing : {"{ file = 'sub.iet', index = -1 }", "{ file = 'sub.iet', index = 1 }",
                                "{ file = 'never.iet', index = 0 }", "{ file = 'sub.iet' }", "{ index = 0 }",
                                "{ file = 'sub.iet', index = 0/0 }"}) {
        call(std::string("engine:getScriptBlock(") + missing + ")");
        EXPECT_EQ(eval("next(R)"), "nil") << missing;
        EXPECT_EQ(bridge().getLastError(),
                  "getScriptBlockの引数が不正です。指定されたブロックは見つかりません")
            << missing;
    }

    // Only the current position moves.
    run("engine:setScriptStack({ file = 'main.iet', index = 1 })");
    EXPECT_EQ(core->getCaret().file, "main.iet");
    EXPECT_EQ(core->getCaret().blockIndex, 1);
    // Only file and blockIndex change, and the call stack keeps its single frame. Without a file,
    // the current file stays.
    EXPECT_EQ(core->getCallStack().size(), 1u);
    run("engine:setScriptStack({ index = 0 })");
    EXPECT_EQ(core->getCaret().file, "main.iet");
    EXPECT_EQ(core->getCaret().blockIndex, 0);
}

TEST_F(LuaMethodsTest, DebugWritesTheLogAtLevelZero) {
    bootWithLua({{"main.iet", ""}});
    takeLog();
    run("engine:debug('hello')");
    // The message gets a fixed prefix and is written at level zero, so it appears without any
    // debug mode.
    EXPECT_THAT(takeLog(), ElementsAre("Lua: hello"));
}

TEST_F(LuaMethodsTest, DebugSkipFindsItsTargetByIndexLineOrLabel) {
    bootWithLua({{"main.iet", "[var name=a data=1]\n\n*mark\n[var name=b data=1]\n[stop]\n"}});
    struct Case {
        const char* argument;
        int target;
    };
    for (const Case& c :
         {Case{"{ index = 1 }", 1}, Case{"{ line = 4 }", 1}, Case{"{ line = 99, label = 'mark' }", 1},
          Case{"{ line = 5 }", 2}, Case{"{ index = 0, line = 4 }", 0}}) {
        // The target is set to 7 first so that each case shows the method wrote a new one.
        core->setDebugSkipTarget(7);
        call(std::string("engine:debugSkip(") + c.argument + ")");
        EXPECT_EQ(core->getDebugSkipTarget(), c.target) << c.argument;
        EXPECT_EQ(bridge().getLastError(), "") << c.argument;
    }
    core->setDebugSkipTarget(0);
    // When neither the line nor the label matches, the target is left as it was and the message is
    // set.
    call("engine:debugSkip({ line = 99, label = 'nowhere' })");
    EXPECT_EQ(core->getDebugSkipTarget(), 0);
    EXPECT_EQ(bridge().getLastError(),
              "debugSkipのターゲットを見つけられませんでした。lineパラメータまたはlabelパラメータを確認してく"
              "ださい");
}

TEST_F(LuaMethodsTest, NowAndRandomStayInRange) {
    bootWithLua({{"main.iet", ""}});
    // random gives integers from 0 to 65535 over 2000 draws, and now is non-negative and fits a
    // signed 32-bit integer.
    run(R"(
        for i = 1, 2000 do
            local r = engine:random()
            assert(r >= 0 and r <= 65535 and r == math.floor(r))
        end
        local t = engine:now()
        assert(t >= 0 and t <= 2147483647)
    )");
}

TEST_F(LuaMethodsTest, FileReadsEveryByteAndIncludeRunsLuaFiles) {
    bootWithLua({{"main.iet", ""}});
    (*files)["data.bin"] = std::string("a\0b\xff", 4);
    (*files)["lib.lua"] = "included = (included or 0) + 1";
    (*files)["bad.lua"] = "x = = 1";
    // file returns the raw bytes, NUL and 0xFF included, so the length is 4.
    EXPECT_EQ(
        eval("#engine:file('data.bin') .. (engine:file('data.bin') == 'a\\0b\\255' and 'same' or 'diff')"),
        "4same");
    call("engine:file('none.bin')");
    EXPECT_EQ(eval("R"), "nil");
    EXPECT_EQ(bridge().getLastError(), "指定されたファイルが見つかりません");

    // include runs the file as a chunk in the engine's state, and the syntax error from bad.lua
    // names that file.
    run("engine:include('lib.lua')");
    EXPECT_EQ(eval("included"), "1");
    call("engine:include('none.lua')");
    EXPECT_EQ(bridge().getLastError(), "includeで対象のファイルが見つかりません");
    call("engine:include('bad.lua')");
    EXPECT_THAT(bridge().getLastError(), HasSubstr("bad.lua"));
}

TEST_F(LuaMethodsTest, IncludeRunsAFileOnDiskOnceEvenWhenItFails) {
    CurrentTempDir game;
    bootWithLua({{"main.iet", ""}});
    // The file is written to disk after boot. include runs it once even though it raises, so the
    // side effect stays and Lua's error becomes the last error.
    game.write("lib/once.lua", "runs = (runs or 0) + 1\nerror('after the side effect')\n");
    call("engine:include('lib/once.lua')");
    EXPECT_EQ(eval("runs"), "1");
    EXPECT_THAT(bridge().getLastError(), HasSubstr("after the side effect"));
}

// Names Lua code gives may come from a save's variables: code is read from the game's data only,
// other files from the game's data or the save folder. A refusal is the method's own failure and
// one log line.
TEST_F(LuaMethodsTest, IncludeAndFileReadOnlyTheGamesDataOrTheSaveFolder) {
    CurrentTempDir game;
    TempDir outside;
    const std::string save = (game.path() / "save").string();
    // The save folder is set before boot and lies inside the current game directory, while foreign
    // lies outside both.
    CDynamicVariables::getInstance().set("SaveDataPath", save);
    game.write("save/slot.lua", "fromSave = 1");
    const std::string foreign = outside.write("evil.lua", "evil = 1").string();
    bootWithLua({{"main.iet", ""}});
    takeLog();

    struct Case {
        std::string call;
        std::string error;
        std::string logged;
    };
    const std::string notFound = "includeで対象のファイルが見つかりません";
    // include refuses an absolute path outside, a parent-relative path and an existing save-folder
    // file alike. Each gets include's not-found message and one log line with the reason.
    const Case cases[] = {
        {"engine:include('" + foreign + "')", notFound,
         "[Lua] include (" + foreign + ": Lua code is read from the game's data only)"},
        {"engine:include('../evil.lua')", notFound,
         "[Lua] include (../evil.lua: Lua code is read from the game's data only)"},
        {"engine:include('" + save + "/slot.lua')", notFound,
         "[Lua] include (" + save + "/slot.lua: Lua code is read from the game's data only)"},
        {"engine:file('" + foreign + "')", "指定されたファイルが見つかりません",
         "[Lua] file (" + foreign + ": it is neither the game's data nor a file of the save folder)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        call(c.call);
        EXPECT_EQ(eval("R"), "nil");
        EXPECT_EQ(bridge().getLastError(), c.error);
        EXPECT_EQ(takeLog(), std::vector<std::string>{c.logged});
    }
    // Neither refused file ran.
    EXPECT_EQ(eval("evil"), "nil");
    EXPECT_EQ(eval("fromSave"), "nil");
    // A file of the save folder named with the folder's path is data a script may read; it is read
    // from the disk, through the save folder's handle.
    game.write("save/note.txt", "saved note");
    EXPECT_EQ(eval("engine:file('" + save + "/note.txt')"), "saved note");
}

// A game below its save folder (a launcher's data folder holding it) includes its own Lua files; a
// computed name of a file without ".lua" that none of its names gives stays refused there.
TEST_F(LuaMethodsTest, AGameInsideItsSaveFolderIncludesItsOwnLua) {
    CurrentTempDir data;
    data.write("game/util.lua", "util = 1");
    data.write("game/notes.txt", "evil = 1");
    // The current directory is the game folder, which lies below the save folder, so the game's
    // files are also files of the save folder.
    const CurrentDirectory inGame(data.path() / "game");
    CDynamicVariables::getInstance().set("GameDataPath", (data.path() / "game").string());
    CDynamicVariables::getInstance().set("SaveDataPath", data.path().string());
    bootWithLua({{"main.iet", ""}});
    takeLog();
    call("engine:include('util.lua')");
    EXPECT_EQ(eval("util"), "1");
    // util.lua is included without any log line.
    EXPECT_EQ(takeLog(), std::vector<std::string>{});
    call("engine:include('notes.txt')");
    EXPECT_EQ(eval("evil"), "nil");
    const std::vector<std::string> log = takeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], HasSubstr("notes.txt"));
}

TEST_F(LuaMethodsTest, KeyQueriesAskTheInput) {
    bootWithLua({{"main.iet", ""}});
    // decided feeds isPush and isDecide, down feeds isDown, and the two edge sets feed the edge
    // queries.
    luaInput->decided = {13};
    luaInput->down = {65};
    luaInput->downEdges = {1};
    luaInput->upEdges = {2};
    EXPECT_EQ(eval("engine:isPush(13)"), "true");
    // The fractional key 13.7 is read as key 13.
    EXPECT_EQ(eval("engine:isDecide(13.7)"), "true");
    EXPECT_EQ(eval("engine:isPush(14)"), "false");
    EXPECT_EQ(eval("engine:isDown(65)"), "true");
    EXPECT_EQ(eval("engine:isDownEdge(1)"), "true");
    EXPECT_EQ(eval("engine:isUpEdge(2)"), "true");
    EXPECT_EQ(eval("engine:isUpEdge(1)"), "false");
    // Keys outside the range, -1 and 320, answer false.
    EXPECT_EQ(eval("engine:isDown(-1)"), "false");
    EXPECT_EQ(eval("engine:isDown(320)"), "false");
}

TEST_F(LuaMethodsTest, MouseAndTouchPointsAreLogical) {
    bootWithLua({{"main.iet", ""}});
    luaInput->mouse = CPoint(12, -3);
    // The mouse point is read before the offsets and scale are changed, so negative coordinates
    // pass through as they are.
    EXPECT_EQ(eval("engine:getMousePoint().x .. ',' .. engine:getMousePoint().y"), "12,-3");
    luaInput->offsetX = 10;
    luaInput->offsetY = 20;
    luaInput->scale = 0.5f;
    luaTouch->points = {{7, CPoint(15, 20)}, {9, CPoint(110, 121)}, {0, CPoint(0, 0)}};
    EXPECT_EQ(eval("engine:getTouchCount()"), "3");
    run("T = engine:getTouchPoint()");
    // floor((p - offset) * scale + 0.5), keyed by touch id.
    EXPECT_EQ(
        eval("T[7].x .. ',' .. T[7].y .. ' ' .. T[9].x .. ',' .. T[9].y .. ' ' .. T[0].x .. ',' .. T[0].y"),
        "3,0 50,51 -5,-10");
}

TEST_F(LuaMethodsTest, OverrideKeyTranslatesTheStatusIntoOverrideBits) {
    bootWithLua({{"main.iet", ""}});
    struct Case {
        const char* argument;
        std::pair<int, int> call;
    };
    // A status n from 1 to 5 sets bit 0 plus bit n, so 2 gives 0b101. Status 0, or 8, which lies
    // out of that range, gives only bit 0, and a missing or negative status gives -1. A missing or
    // non-number key, such as the string '65', arrives as key -1.
    const Case cases[] = {
        {"{ key = 65, status = 1 }", {65, 0b11}},   {"{ key = 65, status = 2 }", {65, 0b101}},
        {"{ key = 65, status = 3 }", {65, 0b1001}}, {"{ key = 65, status = 4 }", {65, 0b10001}},
        {"{ key = 0, status = 5 }", {0, 0b100001}}, {"{ key = 255, status = 0 }", {255, 1}},
        {"{ key = 65, status = 8 }", {65, 1}},      {"{ key = 65 }", {65, -1}},
        {"{ key = 65, status = -1 }", {65, -1}},    {"{ status = 2 }", {-1, 0b101}},
        {"{ key = -1, status = 1 }", {-1, 0b11}},   {"{ key = '65', status = 1 }", {-1, 0b11}},
    };
    for (const Case& c : cases) {
        luaInput->overrides.clear();
        call(std::string("engine:overrideKey(") + c.argument + ")");
        EXPECT_THAT(luaInput->overrides, ElementsAre(c.call)) << c.argument;
        EXPECT_EQ(bridge().getLastError(), "") << c.argument;
    }
    // Keys above 255 or below -1 are refused before the input is reached, with a message under
    // another method name.
    for (const char* refused : {"{ key = 300, status = 1 }", "{ key = 256 }", "{ key = -2, status = 1 }"}) {
        luaInput->overrides.clear();
        call(std::string("engine:overrideKey(") + refused + ")");
        EXPECT_TRUE(luaInput->overrides.empty()) << refused;
        EXPECT_EQ(bridge().getLastError(), "emulateKeyEventの引数が不正です") << refused;
    }
}

TEST_F(LuaMethodsTest, ObjectsMadeInLuaReachNothingButTheirOwnChecks) {
    bootWithLua({{"main.iet", "[var name=a data=1]\n"}});
    // A CLua made in Lua has no host. Its methods that need the engine return nil and do nothing,
    // yet each still returns exactly one value and leaves the engine's last error empty. It is
    // collected before the script runs.
    run(R"(
        local o = CLua()
        assert(o:isPush("a") == nil and o:isPush(13) == nil)
        assert(o:tag({ "var", name = "fromMade", data = 1 }) == nil)
        assert(o:getScriptStack() == nil and o:random() == nil)
        -- Methods with an answer still give one value each.
        for method, argument in pairs({ random = 0, var = "1", getScriptStatus = 0, getScriptStack = 0,
                                        getMousePoint = 0, getTouchCount = 0, getTouchPoint = 0,
                                        isDown = 13, file = "main.iet" }) do
            assert(select("#", o[method](o, argument)) == 1, method)
        end
        assert(type(o:now()) == "number")
        o:setTagFilter({ var = function() return true end })
        o:setEventHandler({ onEnterFrame = "x" })
        o = nil
        collectgarbage()
    )");
    EXPECT_EQ(bridge().getLastError(), "");
    EXPECT_EQ(core->getVariables().find("fromMade"), nullptr);
    // The made object's handler never reached the engine.
    EXPECT_EQ(core->getLuaHandler(CVelorin::LUA_ON_ENTER_FRAME), "");
    runUntil(CVelorin::STATUS_END);
    // The made object's filter, which would consume every var, was never installed on the engine,
    // so a is set.
    EXPECT_EQ(core->getVariables().getInt("a"), 1);
}

}  // namespace
