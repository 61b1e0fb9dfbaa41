// Code that the running game computes (a tag built from text, a module named by a variable) stays
// within what the game writes: a tag that stays inside the game, a macro of its own or a tag it
// writes with that name, handlers and Lua code of the same kind, and a module it names.
#include <gtest/gtest.h>

#include <algorithm>

#include "script/core_fixture.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

class ComputedCodeTest : public testing::CoreTest {};

struct ComputedCase {
    CODE_KIND kind;
    const char* value;
    // In the reason, or null for a value that stays within the game.
    const char* why;
};

TEST_F(ComputedCodeTest, ComputedTagsAndModulesStayWithinWhatTheGameWrites) {
    boot({{"main.iet",
           "[stop]\n[callnative module=plug method=run]\n[setonclick id=b handler=exit]\n"
           "[setonclick id=c handler=callnative module=clicked method=run]\n"
           "[tag data=\"caption,data,hi\"]\n[nativecall mod=helper.dll]\n[callnative module=\"$f.mod\"]\n"
           "[lua]\nfunction f(self) self:tag({ 'openbrowser', url = 'https://example.org/' }) end\n"
           "function g(self) T(self, 'httppost', {url = 'x'}) self:tag({'caption', data = 'title'})\n"
           "  self:tag({'callnative', module = 'luaplug', method = 'run'})\n"
           "  if k == 'dialog' then return 'shipped.so' end end\n[/lua]\n"},
          {"macro.iet", "*nativecall\n[return]\n"}});
    const char* const notWritten = "names a tag the game never writes";
    const char* const notNamed = "names a module the game never names";
    const ComputedCase cases[] = {
        // Tags that stay inside the game, whatever their values.
        {CODE_TAG_TEXT, "lyc,id,a,file,x.png", nullptr},
        {CODE_TAG_TEXT, "var,name,x,data,1", nullptr},
        // Tags the game writes: in a script, as a handler, inside a text, in its Lua, a macro of its own.
        {CODE_TAG_TEXT, "callnative,module,plug,method,other", nullptr},
        {CODE_TAG_TEXT, "exit", nullptr},
        {CODE_TAG_TEXT, "caption,data,other", nullptr},
        {CODE_TAG_TEXT, "openbrowser,url,https://example.org/x", nullptr},
        {CODE_TAG_TEXT, "nativecall,mod,x", nullptr},
        // A value still to be evaluated is judged when its tag runs.
        {CODE_TAG_TEXT, "callnative,module,$f.mod", nullptr},
        // Text that is no tag runs nothing: the tag tag says so itself.
        {CODE_TAG_TEXT, "", nullptr},
        {CODE_TAG_TEXT, "httpget,url,http://127.0.0.1:9/x", notWritten},
        // The game writes a lua tag, never this code.
        {CODE_TAG_TEXT, "lua,script,os.exit()", "holds Lua code the game never writes"},
        {CODE_TAG_TEXT, "mymacro", notWritten},
        // A string of the game's Lua names a tag where the code hands it on whole (to a helper), not
        // where it compares it.
        {CODE_TAG_TEXT, "httppost,url,http://127.0.0.1:9/x", nullptr},
        {CODE_TAG_TEXT, "dialog", notWritten},
        // What a tag the game writes runs is bounded the same way.
        {CODE_TAG_TEXT, "callnative,module,fx,method,run", notNamed},
        {CODE_TAG_TEXT, "setonclick,id,b,handler,httpget,url,http://127.0.0.1:9/x", notWritten},
        {CODE_TAG_TEXT, "setonclick,id,b,handler,callnative,module,fx", notNamed},
        {CODE_TAG_TEXT, "tag,data,httpget\\,url\\,x", notWritten},
        {CODE_TAG_TEXT, "tag,data,lyc\\,id\\,a", nullptr},
        {CODE_TAG_TEXT, "setonclick,id,b,handler,setonclick", "nests tags deeper than the game does"},
        // A module is the game's under every name the loader tries the same files for.
        {CODE_MODULE, "plug", nullptr},
        {CODE_MODULE, "plug.dll", nullptr},
        {CODE_MODULE, "plug.so", nullptr},
        {CODE_MODULE, "helper", nullptr},
        {CODE_MODULE, "clicked", nullptr},
        {CODE_MODULE, "fx", notNamed},
        {CODE_MODULE, "libplug", notNamed},
        // The game's Lua names a module in a callnative table or by its file; any other string of it
        // is data.
        {CODE_MODULE, "luaplug", nullptr},
        {CODE_MODULE, "shipped.so", nullptr},
        {CODE_MODULE, "title", notNamed},
        {CODE_MODULE, "caption", notNamed},
    };
    CGameScripts& scripts = core->getGameScripts();
    const std::vector<std::string> macroFiles = {"macro.iet"};
    const CGameScripts::CRunning now{scripts.macrosIn(macroFiles), {}};
    for (const ComputedCase& c : cases) {
        const char* why = scripts.whyNotWritten(c.kind, c.value, now);
        if (c.why) {
            EXPECT_STREQ(why, c.why) << c.value;
        } else {
            EXPECT_EQ(why, nullptr) << c.value << ": " << why;
        }
    }
}

// With the saves in the game folder, where a download may put any file that is no code, a script
// ending in ".iet" or a Lua file ending in ".lua" is the game's whoever names it; any other file to
// run or include only when the game's scripts or Lua code name it. A Lua function is the game's only
// when its Lua code defined it; a tag only when the game writes it or it stays inside the game.
TEST_F(ComputedCodeTest, BesideTheSavesTheGateTakesScriptsAndLuaFilesByTheirEnding) {
    testing::TempDir folder;
    const std::string saves = CDynamicVariables::getInstance().getString("SaveDataPath");
    CDynamicVariables::getInstance().set("GameDataPath", folder.path().string());
    CDynamicVariables::getInstance().set("SaveDataPath", folder.path().string());
    boot({{"main.iet",
           "[stop]\n[var name=f.addon data=extra.lua]\n[jump file=chapter.iet]\n"
           "[lua]\nfunction f(self) self:include(\"lib/util\") local other = \"other.lua\" end\n[/lua]\n"},
          {"evil.lua", "marker = 1\n"},
          {"notes.iet", "[stop]\n"},
          {"addon.txt", "marker = 1\n"},
          {"notes.txt", "[stop]\n"}});
    const char* const notNamed = "is named by none of the game's scripts and Lua code";
    const ComputedCase cases[] = {
        {CODE_LUA_FILE, "extra.lua", nullptr},
        {CODE_LUA_FILE, "lib\\UTIL", nullptr},
        {CODE_LUA_FILE, "other.lua", nullptr},
        {CODE_LUA_FILE, "addon.txt", notNamed},
        // What opens nothing runs nothing; without the ending it stays bound, as a download may land
        // under it before the include reads.
        {CODE_LUA_FILE, "missing.txt", notNamed},
        {CODE_LUA_FILE, "missing.lua", nullptr},
        {CODE_LUA_FILE, "evil.lua", nullptr},
        {CODE_LUA_FILE, "../extra.lua", "leaves the game folder"},
        {CODE_LUA_FILE, "$f.addon", "is an expression"},
        {CODE_SCRIPT, "chapter", nullptr},
        {CODE_SCRIPT, "notes.iet", nullptr},
        {CODE_SCRIPT, "notes", nullptr},
        {CODE_SCRIPT, "notes.txt", "is named by none of the game's scripts"},
        {CODE_LUA_FUNCTION, "f", nullptr},
        {CODE_LUA_FUNCTION, "os.exit", "names no function of the game's Lua code"},
        {CODE_LUA_FUNCTION, "$f.fn", "names no function of the game's Lua code"},
        {CODE_HANDLER, "lyc", nullptr},
        {CODE_HANDLER, "httpget", "names a tag the game never writes"},
    };
    CGameScripts& scripts = core->getGameScripts();
    const CGameScripts::CRunning now{[](const std::string&) { return false; },
                                     [](const std::string& function) { return function == "f"; }};
    for (const ComputedCase& c : cases) {
        const char* why = scripts.whyNotWritten(c.kind, c.value, now);
        if (c.why) {
            EXPECT_STREQ(why, c.why) << c.value;
        } else {
            EXPECT_EQ(why, nullptr) << c.value << ": " << why;
        }
    }
    CDynamicVariables::getInstance().set("GameDataPath", "");
    CDynamicVariables::getInstance().set("SaveDataPath", saves);
}

// Only what the game computed is judged: a tag as its script writes it runs whatever it names, the
// same tag with an expression is refused with one line and the script goes on.
TEST_F(ComputedCodeTest, OnlyWhatTheGameComputedIsJudged) {
    boot({{"main.iet",
           "[var name=f.fx data=\"callnative,module,fx\"]\n[tag data=\"var,name,t.literal,data,1\"]\n"
           "[tag data=\"$f.fx\"]\n[tag data=\"callnative,module,$f.mod\"]\n[var name=t.after "
           "data=1]\n[stop]\n"}});
    core->getVariables().setString("f.mod", "evil");
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    EXPECT_EQ(core->getVariables().getString("t.literal"), "1");
    EXPECT_EQ(core->getVariables().getString("t.after"), "1");
    const std::vector<std::string> log = takeLog();
    const auto count = [&](const std::string& text) {
        return std::count_if(log.begin(), log.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("main.iet(3): [tag] data=\"callnative,module,fx\" came from variables and names a "
                    "module the game never names; not run"),
              1)
        << ::testing::PrintToString(log);
    // Evaluated inside a tag built from the game's own text: judged as the inner tag runs, before
    // the tag filter sees it.
    EXPECT_EQ(count("main.iet(4): [callnative] module=\"evil\" came from variables and names a module the "
                    "game never names; not run"),
              1)
        << ::testing::PrintToString(log);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "filter callnative"), 0);
}

// A name the game writes itself that leaves the game folder is refused as such, never as one that
// came from variables; the same name computed says where it came from.
TEST_F(ComputedCodeTest, TheGamesOwnNamesDidNotComeFromVariables) {
    boot({{"main.iet",
           "[call file=../outside.iet]\n[var name=f.to data=../other.iet]\n[call file=\"$f.to\"]\n"
           "[var name=t.after data=1]\n[stop]\n"}});
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    EXPECT_EQ(core->getVariables().getString("t.after"), "1");
    const std::vector<std::string> log = takeLog();
    const auto count = [&](const std::string& text) {
        return std::count_if(log.begin(), log.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("[call] file=\"../outside.iet\" leaves the game folder; not run"), 1)
        << ::testing::PrintToString(log);
    EXPECT_EQ(count("[call] file=\"../other.iet\" came from variables and leaves the game folder; not run"),
              1)
        << ::testing::PrintToString(log);
}

}  // namespace
}  // namespace velorin
