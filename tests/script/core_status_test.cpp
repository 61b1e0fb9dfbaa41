// The status machine's side effects: automatic saves, Lua click-wait events, handler blocks, queued
// layer events and the touch long press.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "script/core_fixture.h"

using namespace velorin;
using namespace velorin::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr int kKeyCtrl = 17;

class CoreStatusTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        boot({{"main.iet", ""},
              {"handlers.iet",
               "*in\n[var name=x data=in]\n*out\n[var name=x data=out]\n"
               "*queued\n[var name=x data=q]\n[stop]\n"
               "*wait\n[stop]\n*called\n[var name=y data=called]\n[return]\n"
               "*switched\n[var name=z data=switched]\n[stop]\n*unskip\n[skip allow=0]\n[stop]\n"
               "*button\n[exec command=skip]\n[exec command=skip mode=0]\n[return]\n"
               "*skipon\n[exec command=skip mode=1]\n[return]\n"}});
    }
    // A handler block that jumps to a label of handlers.iet; the jump is what the test sees.
    static CScriptBlock jumpTo(const std::string& label) {
        CScriptBlock block("seton", "file", "handlers.iet", 0);
        block.setAttribute("label", label);
        return block;
    }
    // A handler block that appends WHAT and the command-skip variable, as it reads it, to "seen".
    static CScriptBlock noteSkip(const std::string& what) {
        CScriptBlock block("seton", "handler", "var", 0);
        block.setAttribute("name", "seen");
        block.setAttribute("data", "$seen + '" + what + "' + s.status.commandskip + ' '");
        return block;
    }
    // A handler block that runs one [var name=NAME data=DATA].
    static CScriptBlock setVar(const std::string& name, const std::string& data) {
        CScriptBlock block("seton", "handler", "var", 0);
        block.setAttribute("name", name);
        block.setAttribute("data", data);
        return block;
    }
    std::string label() const {
        const CScriptFile* script = core->findScript(core->getCaret().file);
        if (!script) return "";
        for (const auto& [name, index] : script->labels)
            if (index == core->getCaret().blockIndex && core->getCaret().file == "handlers.iet") return name;
        return "";
    }
};

TEST_F(CoreStatusTest, ClickWaitsAndStopsWriteTheAutomaticSaveUnlessSkipping) {
    struct Case {
        CVelorin::STATUS status;
        int autosaveMode;
        bool skipping;
        Calls expected;
    };
    const std::vector<Case> cases = {
        {CVelorin::STATUS_CLICK_WAIT, 0, false, {"save '' dirty"}},
        {CVelorin::STATUS_CLICK_WAIT, 1, false, {"save '' dirty"}},
        {CVelorin::STATUS_CLICK_WAIT, 2, false, {"save 'autosave.dat' dirty"}},
        {CVelorin::STATUS_STOP, 2, false, {"save 'autosave.dat' dirty"}},
        {CVelorin::STATUS_CLICK_WAIT, 2, true, {}},
        {CVelorin::STATUS_STOP, 0, true, {}},
        {CVelorin::STATUS_WAIT, 2, false, {}},
        {CVelorin::STATUS_END, 0, true, {"save '' forced"}},
    };
    for (const Case& c : cases) {
        core->getCaret() = CVelorin::CCaret("main.iet", 0);
        core->getSaveData().setAutosaveMode(c.autosaveMode);
        editModes([&](CModeSceneState& saved) { saved.controlSkip = c.skipping; });
        calls.clear();
        core->setStatus(c.status);
        EXPECT_EQ(calls, c.expected) << c.status << " mode " << c.autosaveMode << " skipping " << c.skipping;
    }
}

TEST_F(CoreStatusTest, NothingChangesWhileALoadedGameIsRestored) {
    core->getCaret().setStatus(CVelorin::STATUS_CLICK_WAIT);
    core->getCaret().setStatus(CVelorin::STATUS_RESTORE);
    core->setStatus(CVelorin::STATUS_END);
    EXPECT_EQ(status(), CVelorin::STATUS_RESTORE);
    EXPECT_EQ(core->getCaret().previousStatus, CVelorin::STATUS_CLICK_WAIT);
    EXPECT_THAT(calls, IsEmpty());
}

TEST_F(CoreStatusTest, RunningAgainClearsTheWaitsAndKeepsThePreviousStatus) {
    core->getCaret().timed = true;
    core->getCaret().media = true;
    core->getCaret().waitDeadline = 5;
    core->setStatus(CVelorin::STATUS_RUN);
    EXPECT_FALSE(core->getCaret().isWaiting());
    EXPECT_EQ(core->getCaret().waitDeadline, 0u);
    EXPECT_EQ(core->getCaret().previousStatus, CVelorin::STATUS_RUN);
}

TEST_F(CoreStatusTest, LuaClickWaitEventsFollowTheClickWaitAndAFailingOneIsDroppedAfterOneReport) {
    core->setLuaEventFunction(CVelorin::LUA_ON_CLICK_WAIT_IN, "waitIn");
    core->setLuaEventFunction(CVelorin::LUA_ON_CLICK_WAIT_OUT, "waitOut");
    lua->failing = {"waitIn"};
    core->setStatus(CVelorin::STATUS_CLICK_WAIT);
    core->setStatus(CVelorin::STATUS_RUN);
    core->setStatus(CVelorin::STATUS_CLICK_WAIT);
    core->setStatus(CVelorin::STATUS_WAIT);
    core->setStatus(CVelorin::STATUS_RUN);
    Calls luaCalls;
    for (const std::string& call : calls)
        if (call.rfind("call ", 0) == 0) luaCalls.push_back(call);
    // In once (then forgotten), out only from a click wait.
    EXPECT_THAT(luaCalls, ElementsAre("call waitIn", "call waitOut"));
    EXPECT_THAT(takeLog(), ElementsAre("[Lua] onClickWaitIn waitIn: no waitIn"));
    EXPECT_EQ(core->getLuaHandler(CVelorin::LUA_ON_CLICK_WAIT_IN), "");
}

TEST_F(CoreStatusTest, TheLongPressIsOnOnlyInAClickWaitWhileAutoModeIsAllowed) {
    core->setStatus(CVelorin::STATUS_CLICK_WAIT);
    EXPECT_FALSE(touch->longPress);
    modes().setAutomodeAllowed(true);
    core->setStatus(CVelorin::STATUS_CLICK_WAIT);
    EXPECT_TRUE(touch->longPress);
    core->setStatus(CVelorin::STATUS_HIDE);
    EXPECT_FALSE(touch->longPress);
    core->restoreStatus();
    EXPECT_TRUE(touch->longPress);
    modes().setAutomodeAllowed(false);
    EXPECT_FALSE(touch->longPress);
}

TEST_F(CoreStatusTest, HideAndBacklogRunTheirHandlersOnTheWayInAndOut) {
    modes().setHandlerBlock(IModes::HANDLER_HIDEIN, jumpTo("in"));
    core->setStatus(CVelorin::STATUS_HIDE);
    EXPECT_EQ(label(), "in");
    // The jump of the handler made a fresh caret, which runs to its stop; give it the hide status
    // again for the way out, back to the stop.
    frame();
    ASSERT_EQ(status(), CVelorin::STATUS_STOP);
    core->getCaret().setStatus(CVelorin::STATUS_HIDE);
    modes().setHandlerBlock(IModes::HANDLER_HIDEOUT, jumpTo("out"));
    core->restoreStatus();
    EXPECT_EQ(label(), "out");

    modes().setHandlerBlock(IModes::HANDLER_BACKLOGIN, jumpTo("in"));
    modes().setHandlerBlock(IModes::HANDLER_BACKLOGOUT, jumpTo("out"));
    core->getCaret() = CVelorin::CCaret("main.iet", 0);
    core->setStatus(CVelorin::STATUS_BACKLOG);
    EXPECT_EQ(label(), "in");
}

TEST_F(CoreStatusTest, QueuedLayerEventsRunWhenTheModalStatusEndsAndTheHideoutHandlerAfterThem) {
    core->setStatus(CVelorin::STATUS_HIDE);
    core->runOrQueueHandler(jumpTo("queued"), {});
    CScriptBlock hideout("seton", "handler", "var", 0);
    hideout.setAttribute("name", "hideoutRan");
    hideout.setAttribute("data", "1");
    modes().setHandlerBlock(IModes::HANDLER_HIDEOUT, hideout);
    core->restoreStatus();
    // The click's jump runs first; the hideout handler waits until the click's script has waited,
    // so that it does not run in the middle of it.
    EXPECT_EQ(label(), "queued");
    EXPECT_THAT(core->getCallStack(), IsEmpty());
    ASSERT_EQ(core->getQueuedHandlers().size(), 1u);
    // The click's script runs to its stop, and the wait lets the hideout handler run.
    frame();
    EXPECT_EQ(core->getVariables().getString("x"), "q");
    frame();
    EXPECT_EQ(core->getVariables().getInt("hideoutRan"), 1);
    EXPECT_THAT(core->getQueuedHandlers(), IsEmpty());
    EXPECT_THAT(core->getCallStack(), IsEmpty());
    EXPECT_EQ(status(), CVelorin::STATUS_STOP);
}

TEST_F(CoreStatusTest, ASwitchOfTheFrameOfAnotherHandlerRunsAfterItAndNotInsideItsCall) {
    ASSERT_FALSE(core->jump("handlers.iet", "wait"));
    frame();
    ASSERT_EQ(status(), CVelorin::STATUS_STOP);
    // A layer's click calls, and the same click ends auto mode, whose handler jumps: on top of the
    // call, the jump would take the called routine's place and leave the script a call deep.
    CScriptBlock click = jumpTo("called");
    click.setAttribute("call", "1");
    core->runOrQueueHandler(click, {});
    core->runHandler(jumpTo("switched"), {});
    EXPECT_EQ(label(), "called");
    ASSERT_EQ(core->getCallStack().size(), 1u);
    ASSERT_EQ(core->getQueuedHandlers().size(), 1u);
    // The call returns to the stop, and at the stop's wait the jump runs.
    frame();
    EXPECT_EQ(core->getVariables().getString("y"), "called");
    EXPECT_THAT(core->getCallStack(), IsEmpty());
    frame();
    EXPECT_EQ(core->getVariables().getString("z"), "switched");
    EXPECT_THAT(core->getCallStack(), IsEmpty());
    EXPECT_THAT(core->getQueuedHandlers(), IsEmpty());
    EXPECT_EQ(status(), CVelorin::STATUS_STOP);
}

TEST_F(CoreStatusTest, TwoSwitchesOfOnePassRunTheirHandlersInTheirOrder) {
    editModes([](CModeSceneState& saved) {
        saved.commandSkip = true;
        saved.controlSkip = true;
        saved.readTracking = false;
    });
    modes().setHandlerBlock(IModes::HANDLER_COMMANDSKIPOUT, setVar("last", "command"));
    modes().setHandlerBlock(IModes::HANDLER_CONTROLSKIPOUT, setVar("last", "control"));
    // Ctrl is held, so control skip lasts until the script ends it.
    input->down.insert(kKeyCtrl);
    ASSERT_FALSE(core->jump("handlers.iet", "unskip"));
    // [skip allow=0] ends both skips in one pass: stacked, the second would run first.
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    frame();
    input->down.clear();
    frame();
    EXPECT_EQ(core->getVariables().getString("last"), "control");
    EXPECT_THAT(core->getQueuedHandlers(), IsEmpty());
    EXPECT_THAT(core->getCallStack(), IsEmpty());
}

TEST_F(CoreStatusTest, SwitchesSetOffByAHandlersOwnScriptRunTheirHandlersAtOnce) {
    ASSERT_FALSE(core->jump("handlers.iet", "wait"));
    frame();
    editModes([](CModeSceneState& saved) { saved.readTracking = false; });
    modes().setHandlerBlock(IModes::HANDLER_COMMANDSKIPIN, setVar("inSaw", "$s.status.commandskip"));
    modes().setHandlerBlock(IModes::HANDLER_COMMANDSKIPOUT, setVar("outSaw", "$s.status.commandskip"));
    // A button's routine switches skip on and off again before it returns: each handler runs on
    // the pass after its switch, inside the routine, and sees what its own switch set.
    CScriptBlock button = jumpTo("button");
    button.setAttribute("call", "1");
    core->runOrQueueHandler(button, {});
    frame();
    EXPECT_EQ(core->getVariables().getString("inSaw"), "1");
    EXPECT_EQ(core->getVariables().getString("outSaw"), "0");
    EXPECT_THAT(core->getQueuedHandlers(), IsEmpty());
    EXPECT_THAT(core->getCallStack(), IsEmpty());
    EXPECT_EQ(status(), CVelorin::STATUS_STOP);
}

TEST_F(CoreStatusTest, AButtonThatSwitchesItsModeOnAgainRunsItsInHandlerAfterTheClicksOutHandler) {
    ASSERT_FALSE(core->jump("handlers.iet", "wait"));
    frame();
    editModes([](CModeSceneState& saved) {
        saved.readTracking = false;
        saved.commandSkip = true;
    });
    core->getVariables().setInt("s.status.commandskip", 1);
    struct Case {
        const char* name;
        bool outHandler;
        bool inHandler;
        const char* seen;
    };
    // Without a handler of its own a switch still keeps its turn, so that the variable ends as the
    // mode is.
    const Case cases[] = {
        {"both", true, true, "out0 in1 "},
        {"out only", true, false, "out0 "},
        {"in only", false, true, "in1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modes().setCommandSkip(true, true);
        modes().setHandlerBlock(IModes::HANDLER_COMMANDSKIPIN, c.inHandler ? noteSkip("in") : CScriptBlock());
        modes().setHandlerBlock(IModes::HANDLER_COMMANDSKIPOUT,
                                c.outHandler ? noteSkip("out") : CScriptBlock());
        core->getVariables().setString("seen", "");
        // One click presses the skip button, whose routine switches skip on, and stops skip: the
        // stop comes first, so its handler does, though it waits behind the button's call.
        CScriptBlock button = jumpTo("skipon");
        button.setAttribute("call", "1");
        core->runOrQueueHandler(button, {});
        modes().setCommandSkip(false, false);
        for (int i = 0; i < 4; ++i) frame();
        EXPECT_EQ(core->getVariables().getString("seen"), c.seen);
        EXPECT_TRUE(modes().getSceneState().commandSkip);
        EXPECT_EQ(core->getVariables().getInt("s.status.commandskip"), 1);
        EXPECT_THAT(core->getQueuedHandlers(), IsEmpty());
        EXPECT_THAT(core->getCallStack(), IsEmpty());
        EXPECT_EQ(status(), CVelorin::STATUS_STOP);
    }
}

TEST_F(CoreStatusTest, AClickHeldBackUnderTheHiddenScreenRunsBeforeTheHideoutHandlerAfterAModesHandler) {
    ASSERT_FALSE(core->jump("handlers.iet", "wait"));
    frame();
    core->setStatus(CVelorin::STATUS_HIDE);
    frame();
    // Under the hidden screen a click stops a mode, whose handler runs there and comes back, and
    // presses a button, which waits for the screen to close.
    modes().setCommandSkip(true, true);
    modes().setHandlerBlock(IModes::HANDLER_COMMANDSKIPOUT, setVar("out", "1"));
    modes().setCommandSkip(false, false);
    core->runOrQueueHandler(setVar("last", "click"), {});
    frame();
    ASSERT_EQ(status(), CVelorin::STATUS_HIDE);
    EXPECT_EQ(core->getVariables().getInt("out"), 1);
    modes().setHandlerBlock(IModes::HANDLER_HIDEOUT, setVar("last", "hideout"));
    core->restoreStatus();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(core->getVariables().getString("last"), "hideout");
    EXPECT_THAT(core->getQueuedHandlers(), IsEmpty());
    EXPECT_THAT(core->getCallStack(), IsEmpty());
}

TEST_F(CoreStatusTest, AutoModeOffDropsTheAdvanceOfEveryClickWaitAndKeepsTheDeadlinesOfOtherWaits) {
    struct Case {
        const char* name;
        CVelorin::STATUS below;
        CVelorin::STATUS status;
        bool timed;
        uint32_t kept;
    };
    const Case cases[] = {
        {"auto mode's advance of a click wait", CVelorin::STATUS_RUN, CVelorin::STATUS_CLICK_WAIT, false, 0},
        {"the same under the hidden windows", CVelorin::STATUS_CLICK_WAIT, CVelorin::STATUS_HIDE, false, 0},
        {"a timed wait", CVelorin::STATUS_RUN, CVelorin::STATUS_WAIT, true, 700},
        // A request's wait ends with its frame through its deadline alone.
        {"a wait without a flag", CVelorin::STATUS_RUN, CVelorin::STATUS_WAIT, false, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modes().setAutomode(true, true);
        CVelorin::CCaret waiting("main.iet", 0);
        waiting.setStatus(c.below);
        waiting.setStatus(c.status);
        waiting.timed = c.timed;
        waiting.waitDeadline = 700;
        // The wait under a handler's caret, and the same wait as the current caret.
        core->getCallStack().assign({waiting});
        core->getCaret() = waiting;
        modes().setAutomode(false, false);
        EXPECT_EQ(core->getCallStack().front().waitDeadline, c.kept);
        EXPECT_EQ(core->getCaret().waitDeadline, c.kept);
        core->getCallStack().clear();
    }
}

TEST_F(CoreStatusTest, AQueuedHandlerWhoseLayerIsGoneDoesNotRun) {
    core->setStatus(CVelorin::STATUS_TRANSITION);
    // Its layer was deleted, or made anew, since.
    core->runOrQueueHandler(jumpTo("queued"), [] { return false; });
    CScriptBlock second("seton", "handler", "var", 0);
    second.setAttribute("name", "secondRan");
    second.setAttribute("data", "1");
    core->runOrQueueHandler(second, [] { return true; });
    core->restoreStatus();
    // Dropped without a word; the next one runs in its place.
    EXPECT_NE(core->getCaret().file, "handlers.iet");
    EXPECT_THAT(core->getQueuedHandlers(), IsEmpty());
    EXPECT_THAT(takeLog(), IsEmpty());
    frame();
    EXPECT_EQ(core->getVariables().getInt("secondRan"), 1);
    EXPECT_EQ(core->getVariables().getString("x"), "");
}

TEST_F(CoreStatusTest, AHandlerBlockJumpsCallsOrRunsOneTag) {
    EXPECT_TRUE(core->runHandlerNow(CScriptBlock()));
    CScriptBlock missing = jumpTo("nowhere");
    EXPECT_TRUE(core->runHandlerNow(missing));

    CScriptBlock asCall = jumpTo("in");
    asCall.setAttribute("call", "1");
    EXPECT_FALSE(core->runHandlerNow(asCall));
    EXPECT_EQ(core->getCallStack().size(), 1u);
    CScriptBlock asJump = jumpTo("out");
    asJump.setAttribute("call", "0");
    EXPECT_FALSE(core->runHandlerNow(asJump));
    EXPECT_EQ(core->getCallStack().size(), 1u);
    EXPECT_EQ(label(), "out");

    // With a target and a tag, the tag runs first thing at the target.
    CScriptBlock both = jumpTo("in");
    both.setAttribute("handler", "var");
    EXPECT_FALSE(core->runHandlerNow(both));
    EXPECT_EQ(label(), "in");
    ASSERT_EQ(core->getCaret().queuedTags.size(), 1u);
    EXPECT_EQ(core->getCaret().queuedTags[0].getName(), "var");
    EXPECT_EQ(core->getCaret().queuedTags[0].getAttribute("label"), "in");
}

TEST_F(CoreStatusTest, AHandlerThatCannotJumpSaysSoInOneLevelOneLine) {
    // "file" is where a handler jumps: a save button written with it goes to a script of that name
    // (one the game's own scripts name as a script; it is not there).
    boot({{"main.iet", "[stop]\n[jump file=quick.dat]\n"},
          {"handlers.iet", "*in\n[var name=x data=in]\n[stop]\n"}});
    core->getEngineLog().debugLevel = 1;
    CScriptBlock saveButton("setonclick", "id", "button", 12);
    saveButton.setAttribute("handler", "save");
    saveButton.setAttribute("file", "quick.dat");
    CScriptBlock missingLabel = jumpTo("nowhere");
    missingLabel.setAttribute("call", "1");
    const std::string notFound = "指定された場所は見つかりません。";
    const std::vector<std::pair<CScriptBlock, std::string>> cases = {
        {saveButton,
         "the handler of [setonclick id=\"button\" file=\"quick.dat\"], set on line 12: " + notFound},
        {missingLabel, "the handler of [seton file=\"handlers.iet\" label=\"nowhere\"]: " + notFound},
    };
    for (const auto& [handler, line] : cases) {
        takeLog();
        EXPECT_TRUE(core->runHandlerNow(handler));
        EXPECT_THAT(takeLog(), ElementsAre(line));
        EXPECT_THAT(core->getCaret().queuedTags, IsEmpty()) << "the handler's tag ran without its target";
    }
    // A drag handler fails again at every frame of the drag: its line came once, that is enough.
    // Another handler that fails still has its own.
    for (const auto& [handler, line] : cases) EXPECT_TRUE(core->runHandlerNow(handler));
    EXPECT_THAT(takeLog(), IsEmpty());
    CScriptBlock otherButton = saveButton;
    otherButton.setAttribute("id", "other");
    EXPECT_TRUE(core->runHandlerNow(otherButton));
    const std::string otherLine =
        "the handler of [setonclick id=\"other\" file=\"quick.dat\"], set on line 12: " + notFound;
    EXPECT_THAT(takeLog(), ElementsAre(otherLine));
    // A handler that is not set, or that reaches its place, says nothing.
    EXPECT_TRUE(core->runHandlerNow(CScriptBlock()));
    EXPECT_FALSE(core->runHandlerNow(jumpTo("in")));
    EXPECT_THAT(takeLog(), IsEmpty());
}

}  // namespace

namespace {

TEST_F(CoreStatusTest, TheDialogStoresItsResultAndTextCutToItsSizeInCharacters) {
    const WaitToken wait = core->beginWait(CVelorin::STATUS_DIALOG);
    core->getInputWindows().dialogResultVariable = "answer";
    core->getInputWindows().dialogTextVariable = "name";
    core->getInputWindows().dialogTextFieldSize = 5;
    core->onDialogClosed(wait, 1, "あいうえおかき");
    EXPECT_EQ(core->getVariables().getInt("answer"), 1);
    EXPECT_EQ(core->getVariables().getString("name"), "あいうえお");
    EXPECT_EQ(status(), CVelorin::STATUS_RUN);
}

TEST_F(CoreStatusTest, ClosedTextInputIsReleasedByTheNextFrame) {
    struct Field : ITextField {
        void show(int, int, int, int, const std::string&) override {}
    };
    core->getInputWindows().textField = std::make_unique<Field>();
    const WaitToken wait = core->beginWait(CVelorin::STATUS_WAIT);
    core->onInputText("typed", "abc");
    core->onInputClosed(wait);
    EXPECT_EQ(core->getVariables().getString("typed"), "abc");
    EXPECT_EQ(status(), CVelorin::STATUS_RUN);
    EXPECT_NE(core->getInputWindows().textField, nullptr);
    frame();
    EXPECT_EQ(core->getInputWindows().textField, nullptr);
}

}  // namespace
