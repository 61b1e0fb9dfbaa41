// Execution positions, the call stack, the flow tags and the caret's saved form.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "script/core_fixture.h"

using namespace velorin;
using namespace velorin::testing;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using CCaret = CVelorin::CCaret;

// Uses the fixture unchanged; every test boots its own scripts.
class CoreFlowTest : public CoreTest {};

TEST_F(CoreFlowTest, JumpWithoutFileAndLabelRestartsTheFileAndDropsQueuedTagsAndWaits) {
    boot({{"main.iet", "[var name=a data=1]\n*here\n[var name=b data=1]\n"}});
    // Puts the caret mid-file with a queued tag and a timed wait, so the jump can be shown to
    // clear all of them.
    core->getCaret().blockIndex = 2;
    core->getCaret().queuedTags.push_back(CScriptBlock("var", 0));
    core->getCaret().timed = true;
    core->getCaret().waitDeadline = 99;
    core->getCaret().setStatus(CVelorin::STATUS_WAIT);
    // jump returns false on success. With an empty file and an empty label it goes to the start of
    // the current file.
    EXPECT_FALSE(core->jump("", ""));
    const CCaret& caret = core->getCaret();
    EXPECT_EQ(caret.file, "main.iet");
    EXPECT_EQ(caret.blockIndex, 0);
    EXPECT_THAT(caret.queuedTags, IsEmpty());
    EXPECT_FALSE(caret.isWaiting());
    EXPECT_EQ(caret.waitDeadline, 0u);
    EXPECT_EQ(caret.getStatus(), CVelorin::STATUS_RUN);
    // The status and the status before it both end as RUN.
    EXPECT_EQ(caret.previousStatus, CVelorin::STATUS_RUN);
    // A label gives the index of the block after it; ".iet" is added when only that name opens.
    EXPECT_FALSE(core->jump("main", "here"));
    EXPECT_EQ(core->getCaret().file, "main.iet");
    EXPECT_EQ(core->getCaret().blockIndex, 1);
}

// A call stack entry and a scope are pushed first, so each failed call can be checked against one
// of each.
TEST_F(CoreFlowTest, AFailedCallLeavesTheCallStackAndTheScopesAsTheyWere) {
    boot({{"main.iet", "*a\n"}, {"other.iet", "*x\n"}});
    core->getCallStack().push_back(CCaret("main.iet", 0));
    core->getVariables().pushScope();
    const CCaret before = core->getCaret();
    for (auto [file, label] :
         {std::pair{"missing.iet", ""}, std::pair{"other.iet", "nolabel"}, std::pair{"", "no"}}) {
        EXPECT_TRUE(core->call(file, label)) << file << " " << label;
        EXPECT_EQ(core->getCallStack().size(), 1u);
        EXPECT_EQ(core->getVariables().getScopeCount(), 1u);
        EXPECT_EQ(core->getCaret().file, before.file);
    }
    // A lookup of a file that never loaded files nothing.
    EXPECT_EQ(core->findScript("missing.iet"), nullptr);
    // The failed lookups also leave the loader's script table without the name.
    EXPECT_EQ(core->getLoader().getScripts().count("missing.iet"), 0u);
}

TEST_F(CoreFlowTest, AReturnComesBackAfterTheCallWithTheQueuedTagsOfThatMoment) {
    boot({{"main.iet", "[call file=sub.iet]\n[var name=after data=1]\n"}, {"sub.iet", "[return]\n"}});
    core->getCaret().queuedTags.push_back(CScriptBlock("var", "name", "queued", 0));
    // One frame runs the queued tag, the call, the return and the rest of main.iet to its end.
    frame();
    // The queued tag ran first, then the call, the return and the block after the call.
    EXPECT_EQ(core->getVariables().getInt("after"), 1);
    EXPECT_EQ(status(), CVelorin::STATUS_END);
    // Reaching the end is followed by a forced save with an empty file name.
    EXPECT_THAT(calls, Contains("save '' forced"));
}

TEST_F(CoreFlowTest, ReturnAtTheOutermostLevelEndsTheScript) {
    boot({{"main.iet", "[return]\n[var name=never data=1]\n"}});
    frame();
    EXPECT_EQ(status(), CVelorin::STATUS_END);
    EXPECT_EQ(core->getVariables().find("never"), nullptr);
}

TEST_F(CoreFlowTest, CallsInsideRightClickModeKeepItAndTheReturnFromTheRoutineEndsIt) {
    boot({{"main.iet", "*a\n"}, {"rclick.iet", "*sub\n[return]\n"}});
    // This call is made outside the mode, so it only leaves a frame on the stack for the second
    // return to unwind.
    ASSERT_FALSE(core->call("rclick.iet", ""));
    editModes([](CModeSceneState& saved) {
        saved.inRightClickMode = true;
        saved.rightClickCallDepth = 0;
    });
    ASSERT_FALSE(core->call("rclick.iet", "sub"));
    EXPECT_EQ(modeScene()->rightClickCallDepth, 1);
    calls.clear();
    // Returning from the call made inside the mode lowers the depth from 1 to 0 and stays in the
    // mode, with nothing recorded.
    EXPECT_FALSE(core->returnFromCall());
    EXPECT_TRUE(modeScene()->inRightClickMode);
    EXPECT_EQ(modeScene()->rightClickCallDepth, 0);
    EXPECT_THAT(calls, IsEmpty());
    // A return at depth 0 leaves right-click mode and is recorded as a non-forced save, "save ''
    // dirty".
    EXPECT_FALSE(core->returnFromCall());
    EXPECT_FALSE(modeScene()->inRightClickMode);
    EXPECT_THAT(calls, ElementsAre("save '' dirty"));
}

TEST_F(CoreFlowTest, OnlyAJumpOutOfTheRightClickFileWhileTheRoutineRunsSaysHowToEndIt) {
    // The routine's script is named without ".iet", as a game may write it.
    boot({{"main.iet", "*title\n"}, {"menu.iet", "*entry\n"}, {"sub.iet", "*x\n[return]\n"}});
    // Registers menu as the right-click file without ".iet"; the warning below names menu.iet, so
    // the two forms are matched.
    core->execScriptTag(CScriptBlock("rclick", "file", "menu", 0), false);
    ASSERT_FALSE(core->call("menu.iet", ""));
    const char* warning = "leaves the right-click routine open";
    // Outside the mode a jump is only a jump.
    ASSERT_FALSE(core->jump("main.iet", "title"));
    ASSERT_FALSE(core->jump("menu.iet", ""));
    EXPECT_THAT(takeLogWith(warning), IsEmpty());
    editModes([](CModeSceneState& saved) { saved.inRightClickMode = true; });
    // Inside it: a jump within the file and a call (a sub-screen in a file of its own) say nothing.
    ASSERT_FALSE(core->jump("", "entry"));
    ASSERT_FALSE(core->call("sub.iet", "x"));
    ASSERT_FALSE(core->returnFromCall());
    EXPECT_THAT(takeLogWith(warning), IsEmpty());
    // A jump out says it once; the jumps after it, from the story's file, say nothing more.
    ASSERT_FALSE(core->jump("main.iet", "title"));
    ASSERT_FALSE(core->jump("", "title"));
    const std::vector<std::string> lines = takeLogWith(warning);
    ASSERT_EQ(lines.size(), 1u);
    // The single line gives the right-click file with its position and points to [reset] as the
    // way to end the routine.
    EXPECT_THAT(lines[0], ::testing::HasSubstr("menu.iet("));
    EXPECT_THAT(lines[0], ::testing::HasSubstr("[reset]"));
    EXPECT_TRUE(modeScene()->inRightClickMode);
}

// A chapter select whose button runs a macro that jumps to the chapter: every use leaves a call
// open, so the story runs one level deeper each time. The jump out of the call's script says so once
// for its place; a macro that returns, and the story's own jumps after it, say nothing.
TEST_F(CoreFlowTest, AJumpOutOfAMacrosOrAHandlersCallSaysOnceForItsPlaceThatTheCallStaysOpen) {
    boot({{"main.iet",
           "[setonpush key=65 handler=gochapter]\n[setonpush key=66 handler=peek]\n"
           "[setonpush key=67 label=opt call=1]\n[setonpush key=68 label=plain]\n"
           "*select\n[stop]\n*opt\n[jump file=chapter.iet]\n*plain\n[inline]\n"},
          {"macro.iet",
           "*gochapter\n[jump file=chapter.iet]\n*peek\n[var name=peeked data=1]\n[return]\n"
           "*inline\n[jump label=inline_next]\n*inline_next\n[jump file=chapter.iet]\n"},
          {"chapter.iet", "[jump file=main.iet label=select]\n"}});
    // Below the fixture's level 3, which echoes each tag, so the log checked here holds only the
    // warnings.
    core->getEngineLog().debugLevel = 2;
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    // Each press must leave the core stopped at *select again; the result is the call stack's
    // depth afterwards.
    auto press = [&](int key) {
        pressKey(key);
        EXPECT_EQ(status(), CVelorin::STATUS_STOP);
        return core->getCallStack().size();
    };
    const std::string leaves = "(2): the jump to chapter.iet leaves ";
    const std::string deeper = " open, one call deeper at each use: ";
    // The handler's frame and the macro's call stay.
    EXPECT_EQ(press(65), 2u);
    // The indent grows by two spaces per open call: 4 spaces at depth 2 here, and 10 and 12 in the
    // cases below as the depth keeps rising.
    EXPECT_THAT(takeLog(), ElementsAre("    macro.iet" + leaves +
                                       "the handler's call of the macro [gochapter]" + deeper +
                                       "end the macro with [return] first, or let the link or button go "
                                       "there itself with its own file= and label="));
    EXPECT_EQ(press(65), 4u);
    EXPECT_THAT(takeLog(), IsEmpty()) << "once for its place";
    // The peek macro returns, so the depth stays at 4 and nothing is logged.
    EXPECT_EQ(press(66), 4u);
    EXPECT_EQ(core->getVariables().getInt("peeked"), 1);
    EXPECT_THAT(takeLog(), IsEmpty()) << "a macro that returns";

    struct Case {
        int key;
        std::string line;
    };
    const Case cases[] = {
        {67, "          main.iet(8): the jump to chapter.iet leaves the handler's call of *opt" + deeper +
                 "end it with [return] first, or let the link or button jump there itself, without call=1"},
        // A jump within the macro's file keeps the call's script: the jump out from there says it.
        {68, "            macro.iet(9): the jump to chapter.iet leaves the call of the macro [inline]" +
                 deeper + "end the macro with [return] first and jump from the script that called it"},
    };
    // Each press also deepens the stack; only the single log line is checked.
    for (const Case& c : cases) {
        press(c.key);
        EXPECT_THAT(takeLog(), ElementsAre(c.line));
    }
}

TEST_F(CoreFlowTest, AHandlerWithOnlyATagRunsInAScopeOfItsOwnOutsideTheRightClickDepth) {
    boot({{"main.iet", "[call file=rclick.iet]\n"},
          {"rclick.iet", "[var name=t.local data=x]\n@\n[var name=resumed data=1]\n"},
          {"macro.iet", "*h\n[var name=inHandler data=1]\n[return]\n"}});
    // The first frame calls rclick.iet and stops at its click wait "@".
    frame();
    editModes([](CModeSceneState& saved) { saved.inRightClickMode = true; });
    ASSERT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
    // A local set in the routine's scope must still be there once the handler's own scope is gone.
    core->getVariables().topScope()->setString("mine", "kept");
    // runHandlerNow returns false on success; the next frame runs the handler through to its
    // return.
    EXPECT_FALSE(core->runHandlerNow(CScriptBlock("h", "handler", "h", 0)));
    frame();
    EXPECT_EQ(core->getVariables().getInt("inHandler"), 1);
    // Back at the click wait, in right-click mode, with the routine's locals.
    EXPECT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
    EXPECT_TRUE(modeScene()->inRightClickMode);
    EXPECT_EQ(modeScene()->rightClickCallDepth, 0);
    EXPECT_EQ(core->getVariables().getString("mine"), "kept");
}

TEST_F(CoreFlowTest, ControlTagsWithoutATargetEndTheFile) {
    // A damaged compiled script may lack the jump target; running on from the file's start would
    // loop for ever within one frame.
    boot({{"main.iet", "[tag data=\"if,estimate,0\"]\n[var name=never data=1]\n"}});
    // The if has no jump target, so the file ends and the var after it never runs.
    frame();
    EXPECT_EQ(status(), CVelorin::STATUS_END);
    EXPECT_EQ(core->getVariables().find("never"), nullptr);
}

TEST_F(CoreFlowTest, WaitSetsItsFlagsAndStatusByItsAttributes) {
    boot({{"main.iet", ""}});
    // The effect name "voice" maps to sound id 7; its start time is 0 until the test sets one.
    core->getSounds().getSets().effectIds["voice"] = 7;
    struct Case {
        CScriptBlock::Attributes attributes;
        bool skipping;
        bool changes;
        CVelorin::STATUS status;
    };
    // Under command skip, input=2 drops the timed wait while input=0 still waits; input=1 without
    // skip becomes a click wait. An unknown effect name never waits.
    const std::vector<Case> cases = {
        {{{"input", "2"}, {"time", "100"}}, true, false, CVelorin::STATUS_RUN},
        {{{"input", "0"}, {"time", "100"}}, true, true, CVelorin::STATUS_WAIT},
        {{{"input", "1"}, {"time", "100"}}, false, true, CVelorin::STATUS_CLICK_WAIT},
        {{{"se", "unknown"}}, false, false, CVelorin::STATUS_RUN},
        {{{"se", "voice"}, {"time", "10"}}, false, false, CVelorin::STATUS_RUN},  // not playing
        {{{"se", "voice"}}, false, true, CVelorin::STATUS_WAIT},
        {{{"video", "movie"}}, false, true, CVelorin::STATUS_WAIT},
        {{{"scenario", "1"}}, false, true, CVelorin::STATUS_WAIT},
        {{{"scenario", "2"}}, false, true, CVelorin::STATUS_WAIT},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh caret, so no earlier wait carries over.
        core->getCaret() = CCaret("main.iet", 0);
        editModes([&](CModeSceneState& saved) { saved.commandSkip = c.skipping; });
        CScriptBlock tag("wait", 1);
        tag.getAttributes() = c.attributes;
        core->execScriptTag(tag, false);
        EXPECT_EQ(core->getCaret().getStatus(), c.status) << tag.toString();
        EXPECT_EQ(core->getCaret().isWaiting(), c.changes) << tag.toString();
    }
    editModes([](CModeSceneState& saved) { saved.commandSkip = false; });

    core->getCaret() = CCaret("main.iet", 0);
    // With the sound started at 5000, a timed sound wait's deadline is the start plus the time:
    // 5000 + 300 = 5300.
    effects().startTimes[7] = 5000;
    core->execScriptTag(CScriptBlock("wait", "se", "voice", 1), false);
    EXPECT_TRUE(core->getCaret().soundEffect);
    EXPECT_EQ(core->getCaret().soundId, 7);
    CScriptBlock timed("wait", "se", "voice", 1);
    timed.setAttribute("time", "300");
    core->getCaret() = CCaret("main.iet", 0);
    core->execScriptTag(timed, false);
    EXPECT_TRUE(core->getCaret().timed);
    EXPECT_EQ(core->getCaret().waitDeadline, 5300u);
}

TEST_F(CoreFlowTest, ATimedWaitEndsOnlyOnceItsDeadlineHasPassed) {
    boot({{"main.iet", "[wait time=100]\n[var name=done data=1]\n"}});
    const uint32_t start = CTimer::getInstance()->getTime();
    core->update(start);
    ASSERT_EQ(status(), CVelorin::STATUS_WAIT);
    // The deadline is start + 100. At exactly start + 100 the core still waits; the wait ends only
    // at start + 101.
    EXPECT_EQ(core->getCaret().waitDeadline, start + 100);
    core->update(start + 100);
    EXPECT_EQ(status(), CVelorin::STATUS_WAIT);
    core->update(start + 101);
    EXPECT_EQ(core->getVariables().getInt("done"), 1);

    // "time" 0 waits for the next frame whose time is past the deadline.
    boot({{"main.iet", "[wait time=0]\n[var name=done data=1]\n"}});
    const uint32_t now = CTimer::getInstance()->getTime();
    core->update(now);
    EXPECT_EQ(status(), CVelorin::STATUS_WAIT);
    core->update(now + 1);
    EXPECT_EQ(core->getVariables().getInt("done"), 1);
}

TEST_F(CoreFlowTest, ClickWaitStopAndWaitStartTheTextInTweensOfTheCurrentMessageLayer) {
    boot({{"main.iet", ""}});
    // A two-tween list for the current message layer, whose name is empty.
    core->getMessages().textInTweens[""] = CTweenList(2);
    core->execScriptTag(CScriptBlock("@", 1), false);
    EXPECT_THAT(calls, Contains("startTweens 2 new"));
    calls.clear();
    // While skipping the skipped list starts, which is empty.
    core->getCaret() = CCaret("main.iet", 0);
    editModes([](CModeSceneState& saved) { saved.commandSkip = true; });
    core->execScriptTag(CScriptBlock("stop", 1), false);
    // Under skip the filter runs first, then the skipped list, which is empty, starts with 0
    // tweens.
    EXPECT_THAT(calls, ElementsAre("filter stop", "startTweens 0 new"));
    EXPECT_EQ(status(), CVelorin::STATUS_STOP);
    // "wait" with scenario 1 starts the layer's own list even while skipping.
    calls.clear();
    core->getCaret() = CCaret("main.iet", 0);
    core->execScriptTag(CScriptBlock("wait", "scenario", "1", 1), false);
    EXPECT_THAT(calls, ElementsAre("filter wait", "startTweens 2 new"));
}

TEST_F(CoreFlowTest, StopEndsAutoModeWhenStopByStopIsSet) {
    boot({{"main.iet", ""}});
    // Automode must be allowed before it can be switched on.
    modes().setAutomodeAllowed(true);
    modes().setAutomode(true, false);
    editModes([](CModeSceneState& saved) { saved.automodeStopByStop = false; });
    core->execScriptTag(CScriptBlock("stop", 1), false);
    EXPECT_TRUE(modes().isAutomode());
    editModes([](CModeSceneState& saved) { saved.automodeStopByStop = true; });
    core->execScriptTag(CScriptBlock("stop", 1), false);
    EXPECT_FALSE(modes().isAutomode());
}

TEST_F(CoreFlowTest, TheTagTagRunsTheTagItDescribes) {
    boot({{"main.iet", ""}});
    CScriptBlock seen;
    bool seenReplay = false;
    // A tag that stays inside the game: the text is not the script's as written.
    core->editTagTable().add(
        "t",
        [&](CScriptBlock& tag, bool replay) {
            seen = tag;
            seenReplay = replay;
        },
        kDataTag);
    core->execScriptTag(CScriptBlock("tag", "data", "t,a,1,b,x\\,y", 4), true);
    EXPECT_EQ(seen.getName(), "t");
    EXPECT_EQ(seen.getLine(), 0);
    EXPECT_EQ(seen.getAttributes(), (CScriptBlock::Attributes{{"a", "1"}, {"b", "x,y"}}));
    EXPECT_TRUE(seenReplay);

    takeLog();
    // An attribute without a value is rejected: the log shows the tag, then an error line at the
    // same position.
    core->execScriptTag(CScriptBlock("tag", "data", "t,a", 4), false);
    EXPECT_THAT(takeLog(),
                ElementsAre("main.iet(4): tag data=\"t,a\"", "main.iet(4): パラメータが不正です。"));
}

TEST_F(CoreFlowTest, MacroFilesAreAddedOnceAndRemovedWhenPresent) {
    boot({{"main.iet", ""}});
    core->execScriptTag(CScriptBlock("macroadd", "file", "a.iet", 1), false);
    core->execScriptTag(CScriptBlock("macroadd", "file", "a.iet", 1), false);
    core->execScriptTag(CScriptBlock("macrodel", "file", "missing.iet", 1), false);
    // macro.iet is present from the start; the duplicate add and the removal of an absent file
    // change nothing.
    EXPECT_THAT(core->getMacroFiles(), ElementsAre("macro.iet", "a.iet"));
    core->execScriptTag(CScriptBlock("macrodel", "file", "macro.iet", 1), false);
    EXPECT_THAT(core->getMacroFiles(), ElementsAre("a.iet"));
}

TEST_F(CoreFlowTest, CallluaReportsAFailingFunctionWithTheScriptPosition) {
    boot({{"main.iet", ""}});
    lua->failing = {"broken"};
    core->execScriptTag(CScriptBlock("calllua", "function", "fine", 2), false);
    core->execScriptTag(CScriptBlock("calllua", "function", "broken", 3), false);
    // Each calllua is echoed at the fixture's debug level, and the failure adds the Lua error at
    // the tag's position, prefixed "[Lua]".
    EXPECT_THAT(takeLog(),
                ElementsAre("main.iet(2): calllua function=\"fine\"",
                            "main.iet(3): calllua function=\"broken\"", "main.iet(3): [Lua] no broken"));
}

// ---- the caret's saved form ----

CCaret roundTrip(const CCaret& caret, bool raw) {
    // Writes the caret and reads it back with the same raw setting on both sides; setBuffer and
    // load return false on success.
    CSerializer writer;
    writer.setRaw(raw);
    writer.save(caret);
    CSerializer reader;
    reader.setRaw(raw);
    EXPECT_FALSE(reader.setBuffer(writer.finish()));
    CCaret loaded;
    EXPECT_FALSE(reader.load(loaded));
    return loaded;
}

TEST(CoreCaretTest, ACaretComesBackWithItsPositionQueueAndStatusesAsSaved) {
    CCaret caret("main.iet", 12);
    caret.queuedTags.push_back(CScriptBlock("var", "name", "a", 0));
    caret.queuedTags.push_back(CScriptBlock("print", "data", "x,y", 3));
    caret.positionBlock = CScriptBlock("jump", "label", "l", 7);
    caret.setStatus(CVelorin::STATUS_STOP);
    // The raw and the normal encodings must give the same result.
    for (bool raw : {false, true}) {
        const CCaret loaded = roundTrip(caret, raw);
        EXPECT_EQ(loaded.file, "main.iet");
        EXPECT_EQ(loaded.blockIndex, 12);
        ASSERT_EQ(loaded.queuedTags.size(), 2u);
        EXPECT_TRUE(loaded.queuedTags[1] == caret.queuedTags[1]);
        EXPECT_TRUE(loaded.positionBlock == caret.positionBlock);
        EXPECT_EQ(loaded.status, CVelorin::STATUS_STOP);
        // Only one setStatus call was made, to STOP, so the status before it is RUN.
        EXPECT_EQ(loaded.previousStatus, CVelorin::STATUS_RUN);
    }
}

TEST(CoreCaretTest, WaitsAreNotSavedAndModalStatusesComeBackAsTheStatusBelow) {
    struct Case {
        CVelorin::STATUS previous;
        CVelorin::STATUS status;
        bool waiting;
        CVelorin::STATUS savedStatus;
        CVelorin::STATUS savedPrevious;
    };
    // A WAIT is saved as RUN, with WAIT kept as the previous status. HIDE and DIALOG come back as
    // the status below them in both fields, and a CLICK_WAIT is kept as it is.
    const std::vector<Case> cases = {
        {CVelorin::STATUS_RUN, CVelorin::STATUS_WAIT, true, CVelorin::STATUS_RUN, CVelorin::STATUS_WAIT},
        {CVelorin::STATUS_CLICK_WAIT, CVelorin::STATUS_HIDE, false, CVelorin::STATUS_CLICK_WAIT,
         CVelorin::STATUS_CLICK_WAIT},
        {CVelorin::STATUS_STOP, CVelorin::STATUS_DIALOG, false, CVelorin::STATUS_STOP, CVelorin::STATUS_STOP},
        {CVelorin::STATUS_RUN, CVelorin::STATUS_CLICK_WAIT, false, CVelorin::STATUS_CLICK_WAIT,
         CVelorin::STATUS_RUN},
    };
    for (const Case& c : cases) {
        CCaret caret("main.iet", 1);
        caret.setStatus(c.previous);
        caret.setStatus(c.status);
        // The timing flag, the deadline and the media layer are all set, so the load can be shown
        // to drop each of them.
        caret.timed = c.waiting;
        caret.waitDeadline = 500;
        caret.mediaLayerId = "movie";
        const CCaret loaded = roundTrip(caret, false);
        EXPECT_EQ(loaded.status, c.savedStatus) << c.status;
        EXPECT_EQ(loaded.previousStatus, c.savedPrevious) << c.status;
        EXPECT_FALSE(loaded.isWaiting());
        EXPECT_EQ(loaded.waitDeadline, 0u);
        EXPECT_EQ(loaded.mediaLayerId, "");
    }
}

// The fields an older version wrote for a caret, among them its deadline under tag 5.
class OldCaret : public ISerializable {
public:
    // Writes the file name, the block index and the deadline under tags 3, 4 and 5.
    void save(CSerializer& serializer) override {
        serializer.save(std::string("old.iet"), 3);
        serializer.save(int32_t(4), 4);
        serializer.save(uint32_t(777), 5);
    }
    // Never read back; only the stream it writes is used.
    void load(CSerializer&) override {}
};

TEST(CoreCaretTest, AnOlderStreamsDeadlineIsReadAndAPositionBeforeTheFirstBlockIsDamage) {
    CSerializer writer;
    OldCaret old;
    writer.save(old);
    CSerializer reader;
    ASSERT_FALSE(reader.setBuffer(writer.finish()));
    CCaret loaded;
    EXPECT_FALSE(reader.load(loaded));
    EXPECT_EQ(loaded.file, "old.iet");
    EXPECT_EQ(loaded.waitDeadline, 777u);
    EXPECT_EQ(loaded.blockIndex, 4);

    // A negative block index can be written, but reading it back fails the load and leaves the
    // reader marked failed.
    CCaret bad("main.iet", -3);
    CSerializer badWriter;
    badWriter.save(bad);
    CSerializer badReader;
    ASSERT_FALSE(badReader.setBuffer(badWriter.finish()));
    CCaret damaged;
    EXPECT_TRUE(badReader.load(damaged));
    EXPECT_TRUE(badReader.failed());
}

}  // namespace
