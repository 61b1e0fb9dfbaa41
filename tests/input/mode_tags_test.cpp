// The mode tags ("automode", "skip", "hide", "alreadyread", "rclick", "exec") and "keyconfig", run by
// the engine core over its test doubles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "script/core_fixture.h"

namespace velorin::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// 13 is the click key, and the fake input's A is the auto-mode key.
constexpr int kKeyEnter = 13;
constexpr int kKeyA = 65;

class ModeTagsTest : public CoreTest {
protected:
    // Reads a script variable as an integer.
    int var(const std::string& name) { return core->getVariables().getInt(name); }
};

// Each automode tag sets the options it names and turns permission on last. A later tag without
// layer hides the indicator but keeps its name, and other options it does not name stay as they
// were.
TEST_F(ModeTagsTest, AutomodeSetsItsOptionsAndThePermissionLast) {
    boot({{"main.iet",
           "[automode layer=indicator stopbyclick=0 syncse=\"v1,v2\"]\n@\n[automode "
           "stopbystop=0]\n@\n[exit]\n"}});
    // The indicator layer must be on the stage before the first frame, so the mode can show it.
    auto indicator = std::make_shared<FakeLayer>();
    stage->layers["indicator"] = indicator;
    frame();
    ASSERT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
    EXPECT_TRUE(modeScene()->automodeIndicators[""].shown);
    EXPECT_EQ(modeScene()->automodeIndicators[""].layer, "indicator");
    EXPECT_FALSE(modeScene()->automodeStopByClick);
    EXPECT_TRUE(modeScene()->automodeStopByStop);
    // syncse is split at its commas.
    EXPECT_THAT(modeScene()->automodeVoiceIds, ElementsAre("v1", "v2"));
    EXPECT_TRUE(modes().isAutomodeAllowed());

    // Allowed, the auto-mode key works and shows the indicator.
    input->decided = {kKeyA};
    frame();
    input->decided.clear();
    EXPECT_TRUE(modes().isAutomode());
    EXPECT_TRUE(indicator->visible);
    EXPECT_EQ(var("s.status.automode"), 1);

    // Enter passes the first click wait, and the next frame runs the second automode tag.
    input->decided = {kKeyEnter};
    frame();
    input->decided.clear();
    frame();
    // Without "layer" the indicator is switched off but keeps its name; other options stay.
    EXPECT_FALSE(modeScene()->automodeIndicators[""].shown);
    EXPECT_EQ(modeScene()->automodeIndicators[""].layer, "indicator");
    EXPECT_FALSE(modeScene()->automodeStopByClick);
    EXPECT_FALSE(modeScene()->automodeStopByStop);
    EXPECT_THAT(modeScene()->automodeVoiceIds, ElementsAre("v1", "v2"));
}

// automode allow=0 ends auto mode while it is on and runs its out handler. The handler replaces
// the rest of the script, so "after" is never set.
TEST_F(ModeTagsTest, WithdrawingAutoModeEndsItAndRunsItsOutHandler) {
    boot({{"main.iet",
           "[automode]\n[exec command=automode]\n[automode allow=0]\n[var name=after data=1]\n[exit]\n"
           "*out\n[var name=left data=\"$s.status.automode\"]\n[exit]\n"}});
    modes().setHandlerBlock(IModes::HANDLER_AUTOMODEOUT, CScriptBlock("seton", "label", "out", 0));
    frame();
    EXPECT_FALSE(modes().isAutomode());
    EXPECT_FALSE(modes().isAutomodeAllowed());
    ASSERT_NE(core->getVariables().find("left"), nullptr);
    // Inside the handler, auto mode already reads as off.
    EXPECT_EQ(var("left"), 0);
    EXPECT_FALSE(core->getVariables().find("after") != nullptr);
}

// exec switches auto mode and skip even though neither is allowed. Without mode it toggles, mode=1
// turns on, and mode=0 turns off. Switching on twice still leaves the mode on.
TEST_F(ModeTagsTest, ExecSwitchesAutoModeAndSkipWhatEverTheyAllow) {
    boot({{"main.iet",
           "[alreadyread mode=0]\n[skip allow=0]\n"
           "[exec command=automode]\n[var name=a1 data=\"$s.status.automode\"]\n"
           "[exec command=automode mode=0]\n[var name=a2 data=\"$s.status.automode\"]\n"
           "[exec command=automode mode=1]\n[var name=a3 data=\"$s.status.automode\"]\n"
           "[exec command=skip]\n[var name=s1 data=\"$s.status.commandskip\"]\n"
           "[exec command=skip]\n[var name=s2 data=\"$s.status.commandskip\"]\n"
           "[exec command=skip mode=1]\n[exec command=skip mode=1]\n[var name=s3 "
           "data=\"$s.status.commandskip\"]\n"
           "[exec command=skip mode=0]\n[var name=s4 data=\"$s.status.commandskip\"]\n"
           "[exit]\n"}});
    frame();
    // The script has no automode tag, so auto mode is never allowed, yet exec still turned it on.
    EXPECT_FALSE(modes().isAutomodeAllowed());
    EXPECT_EQ(var("a1"), 1);
    EXPECT_EQ(var("a2"), 0);
    EXPECT_EQ(var("a3"), 1);
    EXPECT_EQ(var("s1"), 1);
    EXPECT_EQ(var("s2"), 0);
    EXPECT_EQ(var("s3"), 1);
    EXPECT_EQ(var("s4"), 0);
}

// skip allow=0 ends a control skip that is running. Ctrl held afterwards no longer skips, so the
// second click wait holds.
TEST_F(ModeTagsTest, WithdrawingSkipEndsControlSkip) {
    boot({{"main.iet", "@\n[skip allow=0]\n[var name=during data=\"$s.status.controlskip\"]\n@\n[exit]\n"}});
    frame();
    ASSERT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
    input->down = {17};  // Ctrl holds control skip, which passes the first click wait
    frame();
    EXPECT_EQ(var("during"), 0);
    EXPECT_FALSE(modeScene()->controlSkip);
    // Still held, but skip is no longer allowed: the second wait holds.
    frame();
    frame();
    EXPECT_FALSE(modeScene()->controlSkip);
    EXPECT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
}

// A hide tag with window replaces the whole list, so "c" alone is left. A hide tag without window
// keeps the list and allows hiding again. rclick allow=0 keeps the file. alreadyread without mode
// turns read tracking back on.
TEST_F(ModeTagsTest, PermissionsAndListsOfHideRclickSkipAndAlreadyread) {
    boot({{"main.iet",
           "[hide window=\"a,b\"]\n[hide window=c allow=0]\n[rclick file=menu.iet]\n[skip unread=1]\n"
           "[alreadyread mode=0]\n[stop]\n"
           "[hide]\n[rclick allow=0]\n[skip unread=0 allow=1]\n[alreadyread]\n[stop]\n"}});
    frame();
    EXPECT_EQ(modeScene()->hideModeLayers, (std::set<std::string>{"c"}));
    EXPECT_FALSE(modeScene()->hideAllowed);
    EXPECT_TRUE(modeScene()->rightClickAllowed);
    EXPECT_EQ(modeScene()->rightClickFile, "menu.iet");
    EXPECT_TRUE(modeScene()->skipUnread);
    EXPECT_TRUE(modeScene()->skipAllowed);
    EXPECT_FALSE(modes().isReadTracking());

    // [stop] halted the script, and setting STATUS_RUN lets it go on to the second half.
    core->setStatus(CVelorin::STATUS_RUN);
    frame();
    EXPECT_EQ(modeScene()->hideModeLayers, (std::set<std::string>{"c"}));
    EXPECT_TRUE(modeScene()->hideAllowed);
    EXPECT_FALSE(modeScene()->rightClickAllowed);
    EXPECT_EQ(modeScene()->rightClickFile, "menu.iet");
    EXPECT_FALSE(modeScene()->skipUnread);
    EXPECT_TRUE(modes().isReadTracking());
}

// An exec request does not act at once. It waits for the next click wait, even when the mode it
// asks for is not allowed.
TEST_F(ModeTagsTest, ExecRequestsWaitForTheNextClickWaitAndIgnoreThePermissions) {
    boot({{"main.iet", "[exec command=rclick]\n[var name=a data=1]\n@\n[exec command=hide]\n@\n[exit]\n"},
          {"rclick.iet", "[var name=inside data=1]\n[stop]\n*leave\n[return]\n"}});
    frame();
    // A wait that ends in the next frame, whose deadline is the moment of the tag.
    EXPECT_EQ(status(), CVelorin::STATUS_WAIT);
    // The wait's deadline is the current moment, so the next frame ends it.
    EXPECT_EQ(core->getCaret().waitDeadline, core->getNow());
    EXPECT_TRUE(modes().isRequested(CModeTags::REQUEST_RIGHT_CLICK));
    EXPECT_FALSE(core->getVariables().find("a") != nullptr);
    frame();
    EXPECT_EQ(var("a"), 1);
    EXPECT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
    // At the click wait the request is taken, and the right-click routine from rclick.iet runs.
    frame();
    EXPECT_TRUE(modeScene()->inRightClickMode);
    EXPECT_FALSE(modes().isRequested(CModeTags::REQUEST_RIGHT_CLICK));
    EXPECT_EQ(var("inside"), 1);

    // Inside the routine the request leaves it.
    modes().request(CModeTags::REQUEST_RIGHT_CLICK);
    // A right-click request made inside the routine leaves it, which brings back the click wait.
    frame();
    EXPECT_FALSE(modeScene()->inRightClickMode);
    EXPECT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);

    // The click passes the first wait, and the hide request is then taken at the second wait.
    input->decided = {1};
    frame();
    input->decided.clear();
    EXPECT_TRUE(modes().isRequested(CModeTags::REQUEST_HIDE));
    frame();
    frame();
    EXPECT_EQ(status(), CVelorin::STATUS_HIDE);
    EXPECT_FALSE(modes().isRequested(CModeTags::REQUEST_HIDE));
}

// A bogus command, an exec without a command, and "Backlog" with a capital letter request nothing
// and do not stop the script. Only lowercase "backlog" makes a request.
TEST_F(ModeTagsTest, ExecBacklogAndUnknownCommands) {
    boot({{"main.iet",
           "[exec command=bogus]\n[exec]\n[exec command=Backlog]\n[var name=ran data=1]\n"
           "[exec command=backlog]\n@\n[exit]\n"}});
    frame();
    EXPECT_EQ(var("ran"), 1);
    EXPECT_TRUE(modes().isRequested(CModeTags::REQUEST_BACKLOG));
    EXPECT_FALSE(modes().isRequested(CModeTags::REQUEST_RIGHT_CLICK) ||
                 modes().isRequested(CModeTags::REQUEST_HIDE));
    frame();
    frame();
    // The request is taken at the click wait; a backlog without pages does not open.
    EXPECT_FALSE(modes().isRequested(CModeTags::REQUEST_BACKLOG));
    EXPECT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
}

TEST_F(ModeTagsTest, ExecFullscreenRelaysTheScreenUnlessTheSoftwareRendererDraws) {
    // Each pass builds a fresh core and clears the calls log, so the two renderers are counted
    // apart.
    for (bool software : {true, false}) {
        SCOPED_TRACE(software);
        stage->softwareRenderer = software;
        boot({{"main.iet", "[exec command=fullscreen]\n[exec command=minimize]\n[exit]\n"}});
        frame();
        // The screen is applied once for fullscreen when the software renderer is off, and never
        // when it is on.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "applyScreenSize"), software ? 0 : 1);
        core.reset();
        calls.clear();
    }
}

// keyconfig replaces a role's keys, so Enter no longer clicks once role 0 is bound to 1 and 137. A
// keyconfig tag without keys leaves the role bound to nothing.
TEST_F(ModeTagsTest, KeyconfigRebindsARole) {
    boot({{"main.iet",
           "[keyconfig role=0 keys=\"1,137\"]\n@\n[var name=first data=1]\n"
           "[keyconfig role=0]\n@\n[var name=never data=1]\n"}});
    frame();
    input->decided = {kKeyEnter};
    frame();
    EXPECT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
    input->decided = {137};
    frame();
    EXPECT_EQ(var("first"), 1);
    // Unbound, nothing clicks, the wheel included.
    input->decided = {1, 137, kKeyEnter};
    // Three frames pass with every key that once clicked, and the click wait still holds.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
    EXPECT_FALSE(core->getVariables().find("never") != nullptr);
}

// Only the keyconfig tag with no role at all is logged, as exactly one message, and it binds
// nothing. A role that is not a number, such as "abc", is taken as role 0.
TEST_F(ModeTagsTest, KeyconfigWithoutRoleIsReportedAndChangesNothing) {
    boot({{"main.iet", "[keyconfig keys=\"1\"]\n[keyconfig role=abc keys=\"32\"]\n@\n[exit]\n"}});
    frame();
    const std::vector<std::string> log = takeLog();
    EXPECT_THAT(log, Contains("main.iet(1): [keyconfig keys=\"1\"] roleパラメータが必要です。"));
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(),
                      [](const std::string& line) { return line.find("パラメータ") != std::string::npos; }),
        1);
    // A role that is no number is role 0: the click is now Space alone.
    input->decided = {1};
    // Key 1 no longer clicks, because role 0 is now Space alone.
    frame();
    EXPECT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
    input->decided = {32};
    frame();
    EXPECT_THAT(takeLog(), Contains("main.iet(4): exit"));
}

}  // namespace
}  // namespace velorin::testing
