// A line read as a line tag that does nothing is pointed out on standard error, whatever the debug
// mode: plain text that begins with a Latin letter becomes a line tag and would vanish unseen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "script/core_fixture.h"

using namespace velorin;
using namespace velorin::testing;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

class LineTagNoticeTest : public CoreTest {
protected:
    // Boots on `scripts` with the debug mode given and runs to the end; returns standard error.
    std::string run(const Files& scripts, int debugMode) {
        CDynamicVariables::getInstance().set("ini.DebugMode", debugMode);
        ::testing::internal::CaptureStderr();
        boot(scripts);
        EXPECT_TRUE(runUntil(CVelorin::STATUS_END));
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(LineTagNoticeTest, TextTakenForALineTagIsNotedWithItsOwnLineEvenWithoutDebugMode) {
    // The two lines of an English game: one with a comma (values, and no tag.ini to name them),
    // one without (a tag of its own name, which nothing knows).
    const std::string errors = run({{"main.iet", "[var name=a data=1]\nHello, world.\nGoodbye\n"}}, 0);
    EXPECT_THAT(errors, HasSubstr("velorin: main.iet(2): \"Hello,\" begins a line tag, but tag.ini names no "
                                  "attribute for its values, so the line is skipped"));
    EXPECT_THAT(errors, HasSubstr("velorin: main.iet(3): \"Goodbye\" begins a line tag, but no tag or macro "
                                  "has that name, so the line does nothing"));
    EXPECT_THAT(errors, HasSubstr("[&linetag allow=0]"));
}

TEST_F(LineTagNoticeTest, KnownTagsMacrosBracketTagsAndTextStayQuiet) {
    const std::string errors = run({{"main.iet",
                                     "[macroadd file=macro.iet]\n"
                                     "greet\n"
                                     "[nowhere]\n"
                                     "[&linetag allow=0]\n"
                                     "Hello, world.\n"
                                     "exit\n"},
                                    {"macro.iet", "*greet\n[return]\n"}},
                                   1);
    // "[nowhere]" is logged at level 1 as every unknown tag is, but a bracket is no slip of text.
    EXPECT_THAT(errors, IsEmpty());
    bool unknownLogged = false;
    for (const std::string& line : takeLog()) unknownLogged |= line.find("main.iet(3): [nowhere]") == 0;
    EXPECT_TRUE(unknownLogged);
}

TEST_F(LineTagNoticeTest, AnUnknownLineTagInALoopIsNotedOnce) {
    const std::string errors = run({{"main.iet",
                                     "[var name=n data=0]\n"
                                     "[loop estimate=\"$n < 3\"]\n"
                                     "[var name=n data=\"$n + 1\"]\n"
                                     "oops\n"
                                     "[/loop]\n"}},
                                   0);
    const size_t first = errors.find("\"oops\"");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(errors.find("\"oops\"", first + 1), std::string::npos) << errors;
    EXPECT_THAT(errors, HasSubstr("main.iet(4): \"oops\""));
    EXPECT_THAT(errors, Not(HasSubstr("main.iet(5)")));
}

}  // namespace
