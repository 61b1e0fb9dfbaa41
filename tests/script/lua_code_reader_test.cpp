// The game's Lua read without running it: what it writes literally, and nothing it only computes,
// comments out or keeps in a string.
#include "script/lua/lua_code_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velorin {
namespace {

std::vector<CLuaTableLiteral> calls(const std::string& code, const char* method) {
    std::vector<CLuaTableLiteral> found;
    forEachLuaTableCall(code, method, [&](const CLuaTableLiteral& table) { found.push_back(table); });
    return found;
}

TEST(LuaCodeReaderTest, TablesOfCallsAsWritten) {
    struct Case {
        const char* code;
        std::vector<std::string> positional;
        std::map<std::string, std::string> named;
    };
    const Case cases[] = {
        {"self:enqueueTag({ \"var\", name = \"woke\", data = frames })",
         {"var"},
         {{"name", "woke"}, {"data", "$"}}},
        {"x.enqueueTag{'jump', file='a.iet', [\"label\"]=\"start\"; }",
         {"jump"},
         {{"file", "a.iet"}, {"label", "start"}}},
        {"self:enqueueTag(\"exit\")", {"exit"}, {}},
        // Numbers become attribute texts as the engine makes them; nil and booleans are no attribute;
        // anything computed is "$".
        {"self:enqueueTag({ 'var', a = 16777217, b = 1.5, c = -1, d = nil, e = true, f = g(1, 2), h = { 1, 2 "
         "}, "
         "i = 'x' .. y, j = [[long]], k = a == b })",
         {"var"},
         {{"a", "16777217"},
          {"b", "1"},
          {"c", "$"},
          {"f", "$"},
          {"h", "$"},
          {"i", "$"},
          {"j", "long"},
          {"k", "$"}}},
        {"self:enqueueTag({ name, 'b' })", {"$", "b"}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<CLuaTableLiteral> found = calls(c.code, "enqueueTag");
        ASSERT_EQ(found.size(), 1u) << c.code;
        EXPECT_EQ(found[0].positional, c.positional) << c.code;
        EXPECT_EQ(found[0].named, c.named) << c.code;
    }
}

TEST(LuaCodeReaderTest, CallsThatAreNotWrittenAsCodeAreNotRead) {
    for (const char* code : {
             "self:enqueueTag(t)",
             "-- self:enqueueTag({ 'exit' })",
             "--[[ self:enqueueTag({ 'exit' }) ]]",
             "--[==[ ]] self:enqueueTag({ 'exit' }) ]==]",
             "print(\"self:enqueueTag({'exit'})\")",
             "local s = [[ self:enqueueTag({ 'exit' }) ]]",
             "self:myenqueueTag({ 'exit' })",
             "function enqueueTag(a, b) end",
             "self:enqueueTag({ 'exit'",
         }) {
        EXPECT_TRUE(calls(code, "enqueueTag").empty()) << code;
    }
    // Two calls, the second after a table of tables.
    EXPECT_EQ(calls("a:tag({ 'x', t = { { 1 }, '}' } }) a:tag({ 'y' })", "tag").size(), 2u);
}

TEST(LuaCodeReaderTest, StringsOfTheCode) {
    std::vector<std::string> found;
    forEachLuaString("a = \"b\" .. 'c.iet' .. [[long]] -- 'comment'\nd = 'e\\'f'",
                     [&](const std::string& text) { found.push_back(text); });
    EXPECT_EQ(found, (std::vector<std::string>{"b", "c.iet", "long", "e'f"}));
}

// Only a string handed on whole may be a tag's name: one compared, joined, assigned or stored under
// a key stays data.
TEST(LuaCodeReaderTest, StringsThatTheCodePassesOnWhole) {
    std::vector<std::string> found;
    forEachLuaPassedString(
        "T(self, 'caption', {data = 'title'})\n"
        "local c = {\"dialog\", [\"key\"] = 'keyed', 'second'}\n"
        "if kind == 'httpget' then x = 'openbrowser' .. y end\n"
        "f(('a' .. b), [[long]]) -- g('comment')\n"
        "return 'exit', 'end'\n",
        [&](const std::string& text) { found.push_back(text); });
    EXPECT_EQ(found, (std::vector<std::string>{"caption", "dialog", "second", "long"}));
}

}  // namespace
}  // namespace velorin
