// Boot and reset, and the frame update: its order, every status's case, the mode keys, the debug
// skip and the window events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "net/tags/debug_tags.h"
#include "platform/window/window.h"
#include "script/core_fixture.h"

using namespace velorin;
using namespace velorin::testing;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Used by click() as the click key, and in the auto-mode test as the key that stops auto mode and
// command skip.
constexpr int kEnter = 13;  // a key of the click role

// Runs each test on the CoreTest fixture. It adds a key configuration a test can swap in, and a
// helper that plays one frame with a click.
class CoreUpdateTest : public CoreTest {
protected:
    // The test's own key roles in place of the default ones, when set before the boot.
    void adjustServices(CCoreServices& services) override {
        // The factory is replaced only when keys is non-null, so tests that leave it empty boot
        // with the default roles. The lambda ignores the input it is handed and returns whatever
        // keys holds when it is called.
        if (keys) services.makeKeyConfig = [this](const std::shared_ptr<IInput>&) { return keys; };
    }
    // Null by default. Tests set it before boot(), because the override reads it while the
    // services are built.
    std::shared_ptr<IKeyConfig> keys;

    // One frame with the click key decided.
    void click() {
        input->decided = {kEnter};
        frame();
        // Clearing after the frame keeps the key from being decided again later, so each click()
        // is one press in one frame.
        input->decided.clear();
    }
};

// ---- boot and reset ----

TEST_F(CoreUpdateTest, TheFirstBootReadsTheDataFilesAndWritesTheEngineInformation) {
    // The data path setting is copied into s.datapath at the first boot.
    CDynamicVariables::getInstance().set("GameDataPath", "\\games\\demo");
    // makeCore builds the core without starting it, so the test can call start() itself and check
    // the result: false here, and true when the boot script is missing.
    makeCore({{"main.iet", ""}});
    EXPECT_FALSE(core->start());
    // The first boot resets the layers before it loads the global save file and then the system
    // file.
    EXPECT_THAT(calls, ElementsAre("resetLayers", "load saveg.dat", "load system.dat"));
    CVelorinVariables& v = core->getVariables();
    EXPECT_EQ(v.getInt("s.engineversion"), 2075);
    EXPECT_EQ(v.getInt("s.minimumsupportversion"), 1103);
    EXPECT_EQ(v.getInt("s.savedataversion"), 1002);
    EXPECT_EQ(v.getString("s.datapath"), "\\games\\demo");
    EXPECT_EQ(v.getInt("s.windowstouch"), 0);
    EXPECT_EQ(v.getInt("s.sevol"), 1000);
    EXPECT_EQ(v.getInt("s.automodewait"), 1000);
    // Only the length of the build date is checked, because its text depends on the build.
    EXPECT_EQ(v.getString("s.builddate").size(), 24u);
    EXPECT_NE(v.getString("s.windowsversion").find('.'), std::string::npos);
    EXPECT_FALSE(v.getString("s.copyright").empty());
}

TEST_F(CoreUpdateTest, CharsetUtf8IsChosenByItsNameInAnyCase) {
    // Only the hyphenated name UTF-8, in any letter case, gives kind 2. "utf8" and any other name
    // give 0.
    for (auto [name, kind] :
         {std::pair{"UTF-8", 2}, std::pair{"Utf-8", 2}, std::pair{"utf8", 0}, std::pair{"Shift_JIS", 0}}) {
        CDynamicVariables::getInstance().set("ini.Charset", name);
        // Each pass boots again, so the charset is read from the setting at that start, and the
        // kind is checked on the core, the stage and the platform alike.
        boot({{"main.iet", ""}});
        EXPECT_EQ(core->getCharset(), kind) << name;
        EXPECT_EQ(stage->charset, kind) << name;
        EXPECT_EQ(platform::gameCharset(), kind) << name;
    }
}

TEST_F(CoreUpdateTest, ABootScriptNamedWithoutExtensionRunsUnderItsFiledName) {
    CDynamicVariables::getInstance().set("ini.Boot", "main");
    boot({{"main.iet", "[var name=ran data=1]\n"}});
    // The setting has no extension, yet the caret names the file as it was found, main.iet.
    EXPECT_EQ(core->getCaret().file, "main.iet");
    // The script's first block runs on the first frame, not during the boot.
    frame();
    EXPECT_EQ(core->getVariables().getInt("ran"), 1);
}

TEST_F(CoreUpdateTest, AMissingBootScriptFailsTheStart) {
    // Only other.iet exists, so the default boot script cannot be loaded and start() returns true
    // for the failure.
    makeCore({{"other.iet", ""}});
    EXPECT_TRUE(core->start());
}

TEST_F(CoreUpdateTest, ResetStartsOverKeepingTheWindowButtonHandlerAndFadesIn) {
    boot({{"main.iet", "[var name=t.temp data=1]\n[var name=g.kept data=1]\n[reset]\n"}});
    // The window-button handler must survive the reset, while the direction-change handler set on
    // the next line must be cleared.
    modes().setHandlerBlock(IModes::HANDLER_WINDOWBUTTON, CScriptBlock("seton", "label", "x", 0));
    modes().setHandlerBlock(IModes::HANDLER_DIRCHG, CScriptBlock("seton", "label", "x", 0));
    // editModes changes the saved mode state. The reset puts the right-click file back to
    // rclick.iet.
    editModes([](CModeSceneState& saved) { saved.rightClickFile = "menu.iet"; });
    // A call frame left on the stack, which the reset must empty.
    core->getCallStack().push_back(CVelorin::CCaret("main.iet", 0));
    frame();
    // The reset forces a save to the empty-named slot, but unlike the first boot it does not
    // reload saveg.dat.
    EXPECT_THAT(calls, Contains("save '' forced"));
    EXPECT_THAT(calls, Not(Contains("load saveg.dat")));
    EXPECT_EQ(status(), CVelorin::STATUS_TRANSITION);
    EXPECT_EQ(core->getCaret().blockIndex, 0);
    EXPECT_THAT(core->getCallStack(), IsEmpty());
    EXPECT_EQ(core->getVariables().find("t.temp"), nullptr);
    EXPECT_EQ(core->getVariables().getInt("g.kept"), 1);
    EXPECT_EQ(modeScene()->rightClickFile, "rclick.iet");
    EXPECT_FALSE(modeScene()->handlerBlocks[IModes::HANDLER_WINDOWBUTTON].getName().empty());
    EXPECT_TRUE(modeScene()->handlerBlocks[IModes::HANDLER_DIRCHG].getName().empty());
    // After the reset the stage fades in: transition mode 1, alpha from 0, and one tween to 255
    // over 1000 ms.
    EXPECT_EQ(stage->transitionMode, 1);
    EXPECT_EQ(stage->transitionAlpha, 0);
    ASSERT_EQ(tweens->tweens.size(), 1u);
    EXPECT_EQ(tweens->tweens.begin()->second.to, 255);
    EXPECT_EQ(tweens->tweens.begin()->second.duration, 1000u);

    // The fade runs on until its end or a click.
    frame();
    // A frame without input leaves the fade running.
    EXPECT_EQ(status(), CVelorin::STATUS_TRANSITION);
    click();
    // A click ends the fade at once. Alpha jumps to 255, the mode returns to 0, the tween is
    // removed and s.clickskip records the click.
    EXPECT_EQ(status(), CVelorin::STATUS_RUN);
    EXPECT_EQ(stage->transitionAlpha, 255);
    EXPECT_EQ(stage->transitionMode, 0);
    EXPECT_EQ(core->getVariables().getInt("s.clickskip"), 1);
    EXPECT_TRUE(tweens->tweens.empty());
}

TEST_F(CoreUpdateTest, AResetWhoseBootScriptIsGoneReportsItAndEndsTheGameAfterTheFade) {
    boot({{"main.iet", "[reset]\n"}});
    // Only the boot script setting changes after boot, so only the reload during the reset fails.
    core->editSettings().bootScript = "gone.iet";
    ::testing::internal::CaptureStderr();
    // The boot error is printed to stderr, captured here to check its title and its message.
    frame();
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("起動エラー"), std::string::npos);
    EXPECT_NE(shown.find("起動スクリプトの読み込みに失敗しました。"), std::string::npos);
    // The log holds the reset tag's trace line, then the failure tagged with [reset].
    EXPECT_THAT(takeLog(), ElementsAre("main.iet(1): reset",
                                       "main.iet(1): [reset] 起動スクリプトの読み込みに失敗しました。"));
    EXPECT_EQ(status(), CVelorin::STATUS_TRANSITION);
    ASSERT_FALSE(tweens->tweens.empty());
    // The game still fades in. Finishing the last tween lets the next frame end the game.
    tweens->finishTween(tweens->tweens.rbegin()->first);
    frame();
    EXPECT_EQ(status(), CVelorin::STATUS_END);
}

// ---- the frame's order and the mode keys ----

TEST_F(CoreUpdateTest, InputAndTouchRestWhileTheDialogIsOpen) {
    // A [stop] leaves the script idle, so the counters show only the frame's own work.
    boot({{"main.iet", "[stop]\n"}});
    frame();
    EXPECT_EQ(input->updates, 1);
    EXPECT_EQ(touch->updates, 1);
    EXPECT_EQ(input->suspensions, 0);
    core->setStatus(CVelorin::STATUS_DIALOG);
    // Entering the dialog status suspends the input at once, not on the next frame.
    EXPECT_EQ(input->suspensions, 1);
    frame();
    EXPECT_EQ(input->updates, 1);
    EXPECT_EQ(touch->updates, 1);
    // While the dialog is open, input and touch are not updated, but the stage still is.
    EXPECT_EQ(stage->updates, 2);
}

TEST_F(CoreUpdateTest, DeferredCallsRunOnceAndAFailingEnterFrameFunctionIsDropped) {
    boot({{"main.iet", "[stop]\n"}});
    int runs = 0;
    // A deferred call runs on the next frame only, so two frames count one run.
    core->defer([&] { ++runs; });
    core->setLuaEventFunction(CVelorin::LUA_ON_ENTER_FRAME, "tick");
    // The fake Lua fails "tick", so the enter-frame function is called once and then dropped. The
    // second frame makes no call.
    lua->failing = {"tick"};
    frame();
    frame();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "call tick"), 1);
    EXPECT_THAT(takeLog(), Contains("[Lua] onEnterFrame tick: no tick"));
}

TEST_F(CoreUpdateTest, DebuggerTextIsSentOncePerFrameWithItsTerminatorAndNeverPilesUp) {
    boot({{"main.iet", "[stop]\n"}});
    frame();
    // Debug mode 2 sends log lines to the pending debugger text.
    core->getEngineLog().debugMode = 2;
    core->log(1, "one");
    frame();
    // Without a channel the frame drops it.
    EXPECT_EQ(core->getEngineLog().pendingDebuggerText, "");
    auto channel = std::make_shared<FakeChannel>();
    // Once the debug tags module has a channel, the next frame sends the buffered text and updates
    // the channel once.
    core->findModule<CDebugTags>()->setChannel(channel);
    core->log(1, "two");
    frame();
    ASSERT_EQ(channel->sent.size(), 1u);
    // Five bytes: "two", the newline, and a NUL terminator included by the length-taking string
    // constructor.
    EXPECT_EQ(channel->sent[0], std::string("two\n", 5));
    EXPECT_EQ(channel->updates, 1);
    frame();
    // A frame with nothing logged sends nothing more.
    EXPECT_EQ(channel->sent.size(), 1u);
    // The core's end tells the debugger.
    core.reset();
    // Destroying the core sends "EXIT" with its NUL, 5 bytes, as the last message.
    EXPECT_EQ(channel->sent.back(), std::string("EXIT", 5));
}

TEST_F(CoreUpdateTest, StoppingAutoModeOrCommandSkipByKeyTakesTheWholeFrame) {
    boot({{"main.iet", "[var name=a data=1]\n"}});
    modes().setAutomodeAllowed(true);
    modes().setAutomode(true, false);
    input->decided = {kEnter};  // role 10: stop by click
    frame();
    EXPECT_FALSE(modes().isAutomode());
    // The frame that stops auto mode by key runs no script, so a is still unset.
    EXPECT_EQ(core->getVariables().find("a"), nullptr);

    modes().setCommandSkip(true, false);
    frame();
    // The same decided key stops command skip, again without a script step.
    EXPECT_FALSE(modeScene()->commandSkip);
    EXPECT_EQ(core->getVariables().find("a"), nullptr);
    input->decided.clear();
    frame();
    // Only a frame without the key pressed lets the script run.
    EXPECT_EQ(core->getVariables().getInt("a"), 1);
}

TEST_F(CoreUpdateTest, ControlSkipFollowsItsKey) {
    boot({{"main.iet", "[stop]\n"}});
    // Code 17 is held down rather than decided: control skip lasts only while it is held, and
    // s.status.controlskip mirrors it.
    input->down = {17};
    frame();
    EXPECT_TRUE(modeScene()->controlSkip);
    EXPECT_TRUE(core->isSkipping());
    EXPECT_EQ(core->getVariables().getInt("s.status.controlskip"), 1);
    input->down.clear();
    frame();
    EXPECT_FALSE(modeScene()->controlSkip);
}

TEST_F(CoreUpdateTest, TheAvoidScreenMutesTheSoundAndHoldsTheScript) {
    // Roles 15 and 16 have no keys by default; bind them for the test.
    struct AvoidKeys : IKeyConfig {
        std::shared_ptr<FakeInput> input;
        // Role r is decided when the fake input holds code 1000 + r, so 1015 and 1016 decide roles
        // 15 and 16 without clashing with real key codes.
        bool isDecide(int role) override { return input->decided.count(1000 + role) > 0; }
        // No role ever reads as held.
        bool isDown(int) override { return false; }
    };
    auto avoidKeys = std::make_shared<AvoidKeys>();
    avoidKeys->input = input;
    // Set before boot() so adjustServices installs it.
    keys = avoidKeys;
    boot({{"main.iet", "[var name=a data=1]\n"}});
    modes().setAvoidImage("away.png");
    input->decided = {1015};
    // Role 15 shows the avoid image as an overlay and mutes both the effects and the background
    // music.
    frame();
    EXPECT_TRUE(modes().isAvoidScreenShown());
    EXPECT_THAT(calls, Contains("overlay away.png"));
    EXPECT_TRUE(effects().muted);
    EXPECT_TRUE(std::static_pointer_cast<FakeSoundSet>(core->getSounds().getSets().bgm)->muted);
    input->decided.clear();
    frame();
    // While the avoid screen shows, the script does not advance.
    EXPECT_EQ(core->getVariables().find("a"), nullptr);
    input->decided = {1016};
    frame();
    // Role 16 hides the screen and unmutes the sound, but that frame still runs no script.
    EXPECT_FALSE(modes().isAvoidScreenShown());
    EXPECT_FALSE(effects().muted);
    EXPECT_EQ(core->getVariables().find("a"), nullptr);
    input->decided.clear();
    frame();
    // The frame after that runs the held script.
    EXPECT_EQ(core->getVariables().getInt("a"), 1);
}

// ---- statuses ----

TEST_F(CoreUpdateTest, TheFirstClickCompletesTheTextAndTheNextEndsTheWait) {
    boot({{"main.iet", "@\n[var name=after data=1]\n"}});
    // The text is not complete, so the first click completes it instead of ending the wait.
    stage->messageLayer.tweensDone = false;
    frame();
    ASSERT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
    click();
    EXPECT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
    EXPECT_EQ(core->getVariables().getInt("s.clickskip"), 1);
    // The completing click stops the message tweens and sets s.clickskip, and the status stays a
    // click wait.
    EXPECT_THAT(calls, Contains("stopTweens"));
    click();
    // The second click ends the wait, and the script runs on.
    EXPECT_EQ(core->getVariables().getInt("after"), 1);
}

TEST_F(CoreUpdateTest, SkippingEndsClickWaitsAtOnce) {
    boot({{"main.iet", "@\n@\n[var name=after data=1]\n"}});
    modes().setCommandSkip(true, false);
    // skipUnread lets command skip pass click waits over text that has not been read.
    editModes([](CModeSceneState& saved) { saved.skipUnread = true; });
    // One click wait ends per frame.
    frame();
    frame();
    EXPECT_EQ(core->getVariables().find("after"), nullptr);
    frame();
    // With two click waits in front of it, the var is reached on the third frame, not within two.
    EXPECT_EQ(core->getVariables().getInt("after"), 1);
}

TEST_F(CoreUpdateTest, AutoModeLeavesAClickWaitAfterItsDelayUnlessAListedVoicePlaysOnce) {
    boot({{"main.iet", "@\n[var name=after data=1]\n"}});
    // A 500 ms delay in place of the default 1000.
    core->getVariables().setInt("s.automodewait", 500);
    modes().setAutomodeAllowed(true);
    modes().setAutomode(true, false);
    // "missing" has no effect id and so holds nothing. "voice" maps to effect 3 on the next line.
    editModes([](CModeSceneState& saved) { saved.automodeVoiceIds = {"missing", "voice"}; });
    core->getSounds().getSets().effectIds["voice"] = 3;
    // A playing count of 1 is a voice played once, which holds the wait.
    effects().playing[3] = 1;
    const uint32_t start = CTimer::getInstance()->getTime();
    // update takes the time directly, so the deadlines can be traced in milliseconds.
    core->update(start);
    ASSERT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
    // The delay counts from the frame that finds the text complete.
    core->update(start + 1);
    // The frame at start + 1 is the first to find the text complete, so the deadline is start + 1
    // + 500 = start + 501.
    EXPECT_EQ(core->getCaret().waitDeadline, start + 501);
    core->update(start + 502);
    // Past the deadline, but the once-played voice still holds the wait.
    EXPECT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
    // A looping voice does not hold the wait.
    effects().playing[3] = 2;
    core->update(start + 503);
    // A count of 2 is a looping voice, so the next frame leaves the wait and sets after.
    EXPECT_EQ(core->getVariables().getInt("after"), 1);
}

TEST_F(CoreUpdateTest, WaitConditionsEndTheWaitByTheFirstFlagSet) {
    boot({{"main.iet",
           "[wait se=voice]\n[var name=a data=1]\n[wait video=movie]\n[var name=b data=1]\n"
           "[wait scenario=2]\n[var name=c data=1]\n"}});
    core->getSounds().getSets().effectIds["voice"] = 4;
    // Effect 4 playing once holds [wait se=voice].
    effects().playing[4] = 1;
    frame();
    frame();
    // Two frames later the script still waits on the voice.
    EXPECT_EQ(status(), CVelorin::STATUS_WAIT);
    effects().playing[4] = 0;
    frame();
    // Once the effect stops, the same frame ends the wait and sets a.
    EXPECT_EQ(core->getVariables().getInt("a"), 1);
    // The media layer's movie; a layer that is gone ends the wait too.
    auto movie = std::make_shared<FakeLayer>();
    movie->mediaPlaying = true;
    // A layer named movie with media playing holds [wait video=movie].
    stage->layers["movie"] = movie;
    frame();
    EXPECT_EQ(status(), CVelorin::STATUS_WAIT);
    stage->layers.clear();
    stage->messageLayer.clearTweensDone = false;
    // Clearing every layer ends the movie wait, so b is set in the same frame.
    frame();
    EXPECT_EQ(core->getVariables().getInt("b"), 1);
    // The [wait scenario=2] that follows holds while the message layer's clear tweens are not
    // done.
    EXPECT_EQ(status(), CVelorin::STATUS_WAIT);
    stage->messageLayer.clearTweensDone = true;
    frame();
    // Once the clear tweens are done, the next frame ends that wait and sets c.
    EXPECT_EQ(core->getVariables().getInt("c"), 1);
}

TEST_F(CoreUpdateTest, ReadMarksFollowTheBlocksAndAnUnreadOneStopsCommandSkip) {
    boot({{"main.iet", "*top\n[var name=a data=1]\n[alreadyread]\n[stop]\n"}});
    // The tag is replaced by a no-op, so only the core's own read tracking is seen.
    core->editTagTable().override("alreadyread", [](CScriptBlock&, bool) {});
    frame();
    EXPECT_EQ(core->getReadMarks()["main.iet"], (std::set<int32_t>{0, 2}));
    // On the first, unread pass, s.status.alreadyread stays 0.
    EXPECT_EQ(core->getVariables().getInt("s.status.alreadyread"), 0);
    // Through the same blocks again: read, and the flag switches once.
    ASSERT_FALSE(core->jump("", "top"));
    modes().setCommandSkip(true, false);
    frame();
    EXPECT_EQ(core->getVariables().getInt("s.status.alreadyread"), 1);
    // The blocks are read on the second pass, so the flag is 1 and command skip stays on.
    EXPECT_TRUE(modeScene()->commandSkip);
    // An unread block switches command skip off before it runs, unless unread text may be skipped.
    core->getReadMarks().clear();
    ASSERT_FALSE(core->jump("", "top"));
    frame();
    EXPECT_FALSE(modeScene()->commandSkip);
    // With the marks cleared, the first unread block turns command skip off before it runs and
    // sets the flag back to 0.
    EXPECT_EQ(core->getVariables().getInt("s.status.alreadyread"), 0);
}

TEST_F(CoreUpdateTest, RightClickModeCallsItsScriptAndLeavesThroughItsLeaveLabel) {
    // rclick.iet stops at once; its leave label returns to the caller.
    boot({{"main.iet", "[stop]\n"}, {"rclick.iet", "[stop]\n*leave\n[return]\n"}});
    frame();
    modes().request(CModeTags::REQUEST_RIGHT_CLICK);
    // The request takes effect on the next frame: rclick.iet is called and stops at its [stop].
    frame();
    EXPECT_TRUE(modeScene()->inRightClickMode);
    EXPECT_EQ(core->getCaret().file, "rclick.iet");
    EXPECT_EQ(status(), CVelorin::STATUS_STOP);
    // Asked again while the routine runs: it leaves through "leave", whose return ends the mode.
    modes().request(CModeTags::REQUEST_RIGHT_CLICK);
    frame();
    EXPECT_FALSE(modeScene()->inRightClickMode);
    // The second request jumps to leave, and its [return] brings the caret back to main.iet and
    // ends the mode.
    EXPECT_EQ(core->getCaret().file, "main.iet");
    EXPECT_EQ(status(), CVelorin::STATUS_STOP);

    // Already in the right-click file: nothing happens.
    ASSERT_FALSE(core->jump("rclick.iet", ""));
    // A plain jump into rclick.iet pushes no call, so the later request finds the caret already in
    // the right-click file and does nothing.
    frame();
    modes().request(CModeTags::REQUEST_RIGHT_CLICK);
    frame();
    EXPECT_FALSE(modeScene()->inRightClickMode);
    EXPECT_THAT(core->getCallStack(), IsEmpty());
}

TEST_F(CoreUpdateTest, AMissingRightClickFileStillSwitchesTheModeOn) {
    constexpr int kEscape = 27;  // a key of both right-click roles
    // Entering by request and entering by the key must behave the same.
    for (bool byRequest : {false, true}) {
        SCOPED_TRACE(byRequest ? "request" : "key");
        boot({{"main.iet", "[stop]\n"}});
        editModes([](CModeSceneState& saved) {
            saved.rightClickAllowed = true;
            saved.rightClickFile = "nowhere.iet";
            saved.hideAllowed = true;
        });
        frame();
        // Drains earlier log entries, so only this press's log is checked.
        takeLog();
        if (byRequest) {
            modes().request(CModeTags::REQUEST_RIGHT_CLICK);
        } else {
            input->decided = {kEscape};
        }
        frame();
        input->decided.clear();
        EXPECT_TRUE(modeScene()->inRightClickMode);
        EXPECT_EQ(modeScene()->rightClickCallDepth, 0);
        // The failed call still turns the mode on, with call depth 0 and the caret left in
        // main.iet.
        EXPECT_EQ(core->getCaret().file, "main.iet");
        // The press that failed to enter is not also taken as a leave press.
        EXPECT_THAT(
            takeLog(),
            ElementsAre(
                "main.iet: [rclick file=\"nowhere.iet\" label=\"\"] 指定された場所は見つかりません。"));

        // Inside the mode hide is out of reach.
        input->decided = {32};  // role 3
        frame();
        // Hide is allowed, yet the key leaves the status at STOP while the mode is on.
        EXPECT_EQ(status(), CVelorin::STATUS_STOP);

        // The leave key tries "leave", fails once in its frame, and the mode stays on.
        input->decided = {kEscape};
        frame();
        input->decided.clear();
        // The leave attempt fails and logs once, and the mode stays on.
        EXPECT_TRUE(modeScene()->inRightClickMode);
        EXPECT_THAT(takeLog(), ElementsAre("main.iet: [rclick file=\"nowhere.iet\" label=\"leave\"] "
                                           "指定された場所は見つかりません。"));
    }
}

TEST_F(CoreUpdateTest, HideModeFadesLayersOutAndInAroundItsHandlers) {
    boot({{"main.iet", "[stop]\n"}});
    auto layer = std::make_shared<FakeLayer>();
    // 128 is the alpha the fade back in returns to.
    layer->alphaSetting = 128;
    stage->layers["ui"] = layer;
    editModes([](CModeSceneState& saved) {
        saved.hideModeLayers = {"ui"};
        saved.hideAllowed = true;
    });
    frame();
    // Clears the boot's calls so only the hide sequence is checked.
    calls.clear();
    input->decided = {32};  // role 3
    frame();
    EXPECT_EQ(status(), CVelorin::STATUS_HIDE);
    // Entering hide suspends drag, covers links, then resets and starts the tweens. The one tween
    // fades the layer to 0.
    EXPECT_THAT(calls, ElementsAre("suspendDrag", "coverLinks", "resetTweens", "startTweens 0 all"));
    ASSERT_EQ(tweens->tweens.size(), 1u);
    EXPECT_EQ(tweens->tweens.begin()->second.to, 0);
    calls.clear();
    input->decided.clear();
    frame();
    EXPECT_EQ(status(), CVelorin::STATUS_HIDE);
    input->decided = {kEnter};
    frame();
    EXPECT_EQ(status(), CVelorin::STATUS_STOP);
    // A click leaves hide: drag resumes and links are uncovered before the tweens restart.
    EXPECT_THAT(calls, ElementsAre("resumeDrag", "uncoverLinks", "resetTweens", "startTweens 0 all"));
    EXPECT_EQ(layer->alpha, 0);
    EXPECT_TRUE(layer->visible);
    // The layer is made visible from alpha 0 and fades back up to its setting of 128.
    EXPECT_EQ(tweens->tweens.rbegin()->second.to, 128);
}

TEST_F(CoreUpdateTest, ABacklogWithoutPagesDoesNotOpen) {
    boot({{"main.iet", "[stop]\n"}});
    editModes([](CModeSceneState& saved) { saved.backlogAllowed = true; });
    frame();
    input->decided = {38};  // role 5
    // Backlog is allowed and code 38 decides role 5, but with no pages the status stays STOP.
    frame();
    EXPECT_EQ(status(), CVelorin::STATUS_STOP);
}

TEST_F(CoreUpdateTest, MovieAndHttpStatusesEndByTheirObjects) {
    boot({{"main.iet", "[stop]\n"}});
    frame();
    stage->moviePlaying = true;
    // The video tag keeps the skip mode; without a display stage its movie does not start, but the
    // status comes as for any movie and the fake stage says it plays.
    core->execScriptTag(CScriptBlock("video", 0, {{"file", "m.mpg"}, {"skip", "1"}}), false);
    frame();
    EXPECT_EQ(status(), CVelorin::STATUS_VIDEO);
    click();
    // With skip=1, a click ends the video status and stops the movie.
    EXPECT_EQ(status(), CVelorin::STATUS_STOP);
    EXPECT_THAT(calls, Contains("stopMovie"));

    core->setStatus(CVelorin::STATUS_HTTP);
    core->getVariables().setInt("s.http.cancel", 1);
    frame();
    // Setting s.http.cancel ends the HTTP status on the next frame.
    EXPECT_EQ(status(), CVelorin::STATUS_STOP);
}

// ---- the debug skip ----

TEST_F(CoreUpdateTest, ADebugSkipRunsToItsTargetWithinOneFrameAndRebuildsTheScene) {
    boot({{"main.iet", "[wait time=10000]\n@\n[var name=a data=1]\n@\n[var name=b data=1]\n@\n"}});
    core->setLuaEventFunction(CVelorin::LUA_ON_DEBUG_SKIP_OUT, "skipped");
    // The fake Lua fails the skip-out function, which shows up in the log.
    lua->failing = {"skipped"};
    // Target 4 carries the run past the 10 s wait and the first two click waits in one frame: a is
    // set, b is not, and the core rests in a click wait.
    core->setDebugSkipTarget(4);
    EXPECT_TRUE(core->isSkipping());
    frame();
    EXPECT_EQ(core->getDebugSkipTarget(), 0);
    EXPECT_EQ(core->getVariables().getInt("a"), 1);
    EXPECT_EQ(core->getVariables().find("b"), nullptr);
    EXPECT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
    EXPECT_THAT(calls, Contains("takeSnapshot backlog"));
    // Reaching the target rebuilds the scene from snapshots, and the target resets to 0.
    EXPECT_THAT(calls, Contains("restoreSnapshot 42"));
    EXPECT_THAT(takeLog(), Contains("[Lua] luaOnDebugSkipOut skipped: no skipped"));
}

TEST_F(CoreUpdateTest, ADebugSkipEndsAtAStopAndIsNoSkipWhileSkipIsForbidden) {
    boot({{"main.iet", "[stop]\n[var name=a data=1]\n"}});
    core->setDebugSkipTarget(100);
    editModes([](CModeSceneState& saved) { saved.skipAllowed = false; });
    // With skip forbidden, a set target does not count as skipping.
    EXPECT_FALSE(core->isSkipping());
    frame();
    EXPECT_EQ(core->getDebugSkipTarget(), 0);
    // The [stop] ends the debug skip: the target is cleared and the backlog snapshot is still
    // taken.
    EXPECT_THAT(calls, Contains("takeSnapshot backlog"));
}

TEST_F(CoreUpdateTest, StatusesThatCannotMoveWithinAFrameDoNotHoldItForEver) {
    boot({{"main.iet", "[stop]\n"}});
    frame();
    for (int value : {5, 9, 11, 13, 99}) {
        // Each value is written straight into the caret. The status must come back unchanged, both
        // with a debug skip target and without one.
        core->getCaret().status = static_cast<CVelorin::STATUS>(value);
        core->setDebugSkipTarget(50);
        frame();
        EXPECT_EQ(static_cast<int>(status()), value);
        core->setDebugSkipTarget(0);
        frame();
        EXPECT_EQ(static_cast<int>(status()), value);
    }
}

// ---- window events ----

TEST_F(CoreUpdateTest, AWindowButtonRunsTheScriptsHandlerAfterLeavingAModalStatus) {
    boot({{"main.iet", "[stop]\n*closing\n[var name=closing data=$s.status.windowbutton]\n[stop]\n"}});
    frame();
    // With no handler set, the window button is not taken.
    EXPECT_FALSE(core->onWindowButton(0));
    modes().setHandlerBlock(IModes::HANDLER_WINDOWBUTTON, CScriptBlock("seton", "label", "closing", 0));
    core->setStatus(CVelorin::STATUS_DIALOG);
    // With a handler, the button is taken even in the dialog status, and the open dialog is
    // destroyed first.
    EXPECT_TRUE(core->onWindowButton(2));
    EXPECT_EQ(dialog->destroyed, 1);
    frame();
    // The next frame jumps to closing, where s.status.windowbutton holds the button value 2.
    EXPECT_EQ(core->getVariables().getInt("closing"), 2);

    modes().setHandlerBlock(IModes::HANDLER_WINDOWBUTTON, CScriptBlock("seton", "label", "nowhere", 0));
    // A handler whose label does not exist leaves the button untaken.
    EXPECT_FALSE(core->onWindowButton(0));
}

TEST_F(CoreUpdateTest, ResizingMovesTheTextFieldUnlessTheSoftwareRendererDraws) {
    boot({{"main.iet", ""}});
    struct Field : ITextField {
        std::vector<int> shown;
        void show(int x, int y, int width, int height, const std::string&) override {
            // Records the last rectangle the core asked the field to show at.
            shown = {x, y, width, height};
        }
    };
    auto field = std::make_unique<Field>();
    Field* seen = field.get();
    core->getInputWindows().textField = std::move(field);
    // By the scaling noted below: 3 × 1.5 + 10 = 14.5 truncates to 14, 101 × 1.5 = 151.5 to 151,
    // and 21 × 1.5 = 31.5 to 31.
    core->getInputWindows().textFieldRect = CRect(3, 4, 101, 21);
    core->onScreenResized();
    EXPECT_THAT(calls, ElementsAre("applyScreenSize"));
    // x = 3 * 1.5 + 10, y = 4 * 1.5, width and height scaled, each truncated.
    EXPECT_EQ(seen->shown, (std::vector<int>{14, 6, 151, 31}));

    calls.clear();
    stage->softwareRenderer = true;
    core->onScreenResized();
    core->onDisplayModeChanged();
    // When the software renderer draws, neither a resize nor a display mode change touches the
    // screen or the field.
    EXPECT_THAT(calls, IsEmpty());
}

TEST_F(CoreUpdateTest, TheCursorHiddenWhileIdleShowsAgainOnTheNextMove) {
    boot({{"main.iet", "[stop]\n"}});
    // The cursor hides after 100 ms without a move.
    modes().setMouseAutoHideDelay(100);
    // The cursor's display counter, left as it was: 0 or more while the cursor shows.
    auto cursorCount = [] {
        // The lambda raises the counter to read it, subtracts one to get the count as it was, then
        // lowers it back.
        const int count = platform::showCursor(true) - 1;
        platform::showCursor(false);
        return count;
    };
    const uint32_t start = CTimer::getInstance()->getTime();
    core->update(start);
    core->showCursorOnMove();
    // A move shows the cursor.
    EXPECT_GE(cursorCount(), 0);
    // Idle from the move at `start`: shown 99 ms later, hidden at 100 ms.
    core->update(start + 99);
    EXPECT_GE(cursorCount(), 0);
    core->update(start + 100);
    // At exactly 100 ms of idle the counter drops below 0.
    EXPECT_LT(cursorCount(), 0);
    EXPECT_LT(platform::showCursor(true), 1);
    platform::showCursor(false);
    core->showCursorOnMove();
    // After hiding, a single raise stays under 1. A move shows the cursor again, so the raise then
    // reaches 1 or more.
    EXPECT_GE(platform::showCursor(true), 1);
}

}  // namespace
