// The debug tags on the real core: log mode and level, debugprint's line, the channel made once, and
// the reload of the running scripts.
#include "net/tags/debug_tags.h"

#include "script/core_fixture.h"

namespace velorin::testing {
namespace {

class DebugTagsTest : public CoreTest {
protected:
    // Lines that contain data= are left out, so only the printed text remains, as in main.iet(4):
    // debugprint hello.
    std::vector<std::string> printed() {
        std::vector<std::string> lines;
        for (const std::string& line : takeLog())
            if (line.find("debugprint ") != std::string::npos && line.find("data=") == std::string::npos)
                lines.push_back(line);
        return lines;
    }
};

TEST_F(DebugTagsTest, DebugprintWritesThePositionOnlyWithinModeAndLevel) {
    // With mode 0 from the ini, the first print is hidden. Once mode 1 and level 0 are set, a
    // print without a level shows, but one at level 1 is above the level and is not printed.
    CDynamicVariables::getInstance().set("ini.DebugMode", 0);
    boot({{"main.iet",
           "[debug level=3]\n[debugprint data=hidden]\n[debug mode=1 level=0]\n"
           "[debugprint data=hello]\n[debugprint level=1 data=above]\n[stop]\n"}});
    runUntil(CVelorin::STATUS_STOP);
    EXPECT_EQ(printed(), std::vector<std::string>{"main.iet(4): debugprint hello"});
}

TEST_F(DebugTagsTest, ModeTwoMakesTheChannelOnce) {
    // again.iet switches to mode 1 and back to 2. The channel must stay the same object rather
    // than be made again.
    boot({{"main.iet", "[debug mode=2]\n[stop]\n"},
          {"again.iet", "[debug mode=1]\n[debug mode=2]\n[stop]\n"}});
    runUntil(CVelorin::STATUS_STOP);
    const std::shared_ptr<IDebugChannel> channel = core->findModule<CDebugTags>()->getChannel();
    ASSERT_NE(channel, nullptr);
    ASSERT_FALSE(core->jump("again.iet", ""));
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(core->findModule<CDebugTags>()->getChannel(), channel);
}

TEST_F(DebugTagsTest, ServerPortsOutsideTheRangeStartNothing) {
    // 1023 and 49152 lie just outside the accepted range, and abc is no number, so none of them
    // starts a server.
    boot({{"main.iet", "[debug server=1023]\n[debug server=49152]\n[debug server=abc]\n[stop]\n"}});
    runUntil(CVelorin::STATUS_STOP);
    EXPECT_EQ(core->findModule<CDebugTags>()->getServer(), nullptr);
}

TEST_F(DebugTagsTest, DebugreloadLoadsTheFilesOfThePositionsAgain) {
    boot({{"main.iet", "[call file=other.iet]\n[call file=sub.iet]\n[stop]\n"},
          {"other.iet", "[return]\n"},
          {"sub.iet", "[stop]\n"}});
    runUntil(CVelorin::STATUS_STOP);
    ASSERT_NE(core->findScript("other.iet"), nullptr);
    (*files)["sub.iet"] = "\n[stop]\n[stop]\n";
    core->execScriptTag(CScriptBlock("debugreload"), false);
    EXPECT_EQ(core->findScript("other.iet"), nullptr) << "not on the call stack";
    ASSERT_NE(core->findScript("main.iet"), nullptr);
    ASSERT_NE(core->findScript("sub.iet"), nullptr);
    EXPECT_EQ(core->findScript("sub.iet")->blocks.size(), 2u);
}

}  // namespace
}  // namespace velorin::testing
