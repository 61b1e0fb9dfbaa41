#include "app/command_line.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace velorin {
namespace {

using Args = std::map<std::string, std::string>;

struct Case {
    const char* line;
    Args expected;
};

TEST(ParseCommandLine, Examples) {
    const Case cases[] = {
        {"", {}},
        {"   ", {{"0", ""}}},
        {"a 'b c' /x y /z", {{"0", "a"}, {"1", "b c"}, {"x", "y"}, {"z", ""}}},
        {"/p 1234", {{"p", "1234"}}},
        {"/s", {{"s", ""}}},
        {"/c /s", {{"c", ""}, {"s", ""}}},
        {"-fsr  /x   -y v", {{"fsr", ""}, {"x", ""}, {"y", "v"}}},
        {"/t \"two words\" w", {{"t", "two words"}, {"0", "w"}}},
        {"'unclosed value", {{"0", "unclosed value"}}},
        {"\"ab\"cd", {{"0", "ab"}, {"1", "cd"}}},
        // Only the blank separates: tabs are part of a word.
        {"a\tb c", {{"0", "a\tb"}, {"1", "c"}}},
        // A later entry with the same key replaces the earlier one.
        {"/k 1 /k 2", {{"k", "2"}}},
        // Switch names are not quoted.
        {"/\"q r\"", {{"\"q", "r\""}}},
        // Case is kept: the screen-saver code asks for "s" and "S" separately.
        {"/S", {{"S", ""}}},
        {"a  b   ", {{"0", "a"}, {"1", "b"}}},
    };
    for (const Case& c : cases) {
        Args out;
        parseCommandLine(c.line, out);
        EXPECT_EQ(out, c.expected) << "command line: [" << c.line << "]";
    }
}

TEST(ParseCommandLine, EmbeddedNulEndsTheText) {
    Args out;
    parseCommandLine(std::string("a\0b", 3), out);
    EXPECT_EQ(out, (Args{{"0", "a"}}));
}

TEST(ParseCommandLine, AddsToTheGivenMap) {
    Args out{{"keep", "me"}, {"0", "old"}};
    parseCommandLine("new", out);
    EXPECT_EQ(out, (Args{{"keep", "me"}, {"0", "new"}}));
}

}  // namespace
}  // namespace velorin
