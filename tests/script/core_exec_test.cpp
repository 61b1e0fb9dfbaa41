// The tag executor, macro calls and the engine log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "script/core_fixture.h"

using namespace velorin;
using namespace velorin::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// record() swaps a tag's handler for a recorder, so tests see the block the executor hands over
// after evaluation. received and replays grow together, one entry per handler call.
class CoreExecTest : public CoreTest {
protected:
    // Replaces a tag's handler with one that records what it receives.
    void record(const std::string& name) {
        core->editTagTable().override(name, [this](CScriptBlock& tag, bool replay) {
            received.push_back(tag);
            replays.push_back(replay);
        });
    }
    std::vector<CScriptBlock> received;
    std::vector<bool> replays;
};

TEST_F(CoreExecTest, TracesTheTagAsWrittenAndHandsTheHandlerTheEvaluatedValues) {
    std::string script(11, '\n');
    script += "[lyc id=bg file=$f]\n";
    boot({{"main.iet", script}});
    record("lyc");
    core->getVariables().setString("f", "bg.png");
    runUntil(CVelorin::STATUS_END);

    // The trace lists attributes sorted by name (file before id). It shows each value as written,
    // with its evaluated value in parentheses when the two differ.
    EXPECT_THAT(takeLog(), ElementsAre("main.iet(12): lyc file=\"$f\"(bg.png) id=\"bg\""));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].getAttribute("file"), "bg.png");
    EXPECT_EQ(received[0].getAttribute("id"), "bg");
    // The stored block keeps what the script wrote.
    EXPECT_EQ(core->findScript("main.iet")->blocks[0].getAttribute("file"), "$f");
}

TEST_F(CoreExecTest, EvaluatesOnceForEveryLeadingDollar) {
    boot({{"main.iet", ""}});
    record("t");
    core->getVariables().setString("x", "y");
    core->getVariables().setInt("y", 5);
    struct Case {
        std::string value;
        std::string evaluated;
    };
    // Each leading $ is one round of evaluation. "$$x" evaluates x to "y" and then y to 5. "$1+2"
    // is an expression, "$" and the malformed "$(" give empty text, and a $ that is not leading is
    // left as written.
    for (const Case& c : {Case{"$$x", "5"}, Case{"$x", "y"}, Case{"$", ""}, Case{"$1+2", "3"},
                          Case{"plain$", "plain$"}, Case{"$(", ""}}) {
        received.clear();
        core->execScriptTag(CScriptBlock("t", "v", c.value, 0), false);
        ASSERT_EQ(received.size(), 1u) << c.value;
        EXPECT_EQ(received[0].getAttribute("v"), c.evaluated) << c.value;
    }
}

TEST_F(CoreExecTest, ParserAttributesAreNeitherTracedNorEvaluatedWhileTracing) {
    boot({{"main.iet", ""}});
    record("t");
    core->getVariables().setInt("n", 7);
    CScriptBlock tag("t", 4);
    // With tracing on, an attribute whose name starts with \v is kept out of the trace and passed
    // on unevaluated.
    tag.setAttribute("\vindex", "$n");
    tag.setAttribute("a", "$n");
    core->execScriptTag(tag, false);
    EXPECT_THAT(takeLog(), ElementsAre("main.iet(4): t a=\"$n\"(7)"));
    EXPECT_EQ(received.back().getAttribute("\vindex"), "$n");

    // Without tracing every attribute is evaluated.
    core->getEngineLog().debugMode = 0;
    core->execScriptTag(tag, false);
    EXPECT_EQ(received.back().getAttribute("\vindex"), "7");
}

TEST_F(CoreExecTest, TraceAndTagFilterDependOnReplayAndLine) {
    boot({{"main.iet", ""}});
    record("t");
    struct Case {
        int line;
        bool replay;
        std::vector<std::string> trace;
        bool filtered;
    };
    const std::vector<Case> cases = {
        {5, false, {"main.iet(5): t a=\"1\""}, true},
        {0, false, {"t a=\"1\""}, true},    // engine-built: no file and line, but filtered
        {-1, false, {"t a=\"1\""}, false},  // built from Lua: never filtered
        {5, true, {}, false},               // replayed: neither
    };
    for (const Case& c : cases) {
        calls.clear();
        core->execScriptTag(CScriptBlock("t", "a", "1", c.line), c.replay);
        EXPECT_EQ(takeLog(), c.trace) << c.line << " " << c.replay;
        // calls holds "filter t" exactly when the tag filter ran for this tag.
        EXPECT_EQ(calls == Calls{"filter t"}, c.filtered) << c.line << " " << c.replay;
        EXPECT_EQ(replays.back(), c.replay);
    }
}

TEST_F(CoreExecTest, TheTagFilterCanSwallowATagAndItsFailureIsLoggedAndIgnored) {
    boot({{"main.iet", ""}});
    record("t");
    // A filter that swallows the tag keeps it from its handler altogether.
    lua->swallowed = {"t"};
    core->execScriptTag(CScriptBlock("t", 1), false);
    EXPECT_THAT(received, IsEmpty());

    lua->swallowed.clear();
    lua->filterFails = {"t"};
    // Drops the trace of the swallowed tag so that only the next call's lines are checked.
    takeLog();
    core->execScriptTag(CScriptBlock("t", 1), false);
    EXPECT_EQ(received.size(), 1u);
    // A failing filter is logged after the tag's trace, and the handler then runs as if no filter
    // existed.
    EXPECT_THAT(takeLog(), ElementsAre("main.iet(1): t", "[Lua] TagFilter t: filter broke"));
}

TEST_F(CoreExecTest, AnEmptyNameDoesNothingAtAll) {
    boot({{"main.iet", ""}});
    // An empty name produces no trace and no filter call.
    core->execScriptTag(CScriptBlock("", 3), false);
    EXPECT_THAT(takeLog(), IsEmpty());
    EXPECT_THAT(calls, IsEmpty());
}

TEST_F(CoreExecTest, NamesAreLookedUpExactlyAndUnknownOnesAreReported) {
    boot({{"main.iet", "\n[Var name=a data=1]\n[var name=b data=2]\n"}});
    runUntil(CVelorin::STATUS_END);
    EXPECT_THAT(takeLog(), ElementsAre("main.iet(2): Var data=\"1\" name=\"a\"",
                                       "main.iet(2): [Var] 未知のタグ、または未定義のマクロです。",
                                       "main.iet(3): var data=\"2\" name=\"b\""));
    EXPECT_EQ(core->getVariables().find("a"), nullptr);
}

TEST_F(CoreExecTest, AMacroRunsInTheFirstMacroFileThatHasItsLabelWithItsAttributesAsLocals) {
    boot({{"main.iet", "[m v=1]\n[var name=after data=$v]\n"},
          {"macro.iet", "*m\n[var name=got data=$v]\n[return]\n"},
          {"second.iet", "*m\n[var name=got data=second]\n[return]\n"}});
    // Appended after the default macro file, so it is searched second. Its "m" is never reached,
    // and got stays "1", not "second".
    core->getMacroFiles().push_back("second.iet");
    runUntil(CVelorin::STATUS_END);
    EXPECT_EQ(core->getVariables().getString("got"), "1");
    // The local scope went with the return.
    EXPECT_EQ(core->getVariables().getString("after"), "0");
    EXPECT_EQ(core->getVariables().getScopeCount(), 0u);
    EXPECT_THAT(takeLog(),
                ElementsAre("main.iet(1): m v=\"1\"", "  macro.iet(2): var data=\"$v\"(1) name=\"got\"",
                            "  macro.iet(3): return", "main.iet(2): var data=\"$v\"(0) name=\"after\""));
}

TEST_F(CoreExecTest, LogWritesByModeAndLevelIndentedByTheCallDepth) {
    boot({{"main.iet", ""}});
    // With level 2, messages at levels 0 to 2 are written and level 3 is dropped.
    core->getEngineLog().debugLevel = 2;
    core->log(2, "at %d", 2);
    core->log(3, "too deep");
    core->log(0, "always");
    // A call stack two deep indents each line by four spaces, two per level.
    core->getCallStack().resize(2);
    core->log(1, "nested");
    EXPECT_THAT(takeLog(), ElementsAre("at 2", "always", "    nested"));

    // Mode 0 and the unknown mode 3 both write nothing, to the log or to the debugger text.
    core->getEngineLog().debugMode = 0;
    core->log(0, "off");
    core->getEngineLog().debugMode = 3;
    core->log(0, "unknown mode");
    EXPECT_THAT(takeLog(), IsEmpty());
    EXPECT_EQ(core->getEngineLog().pendingDebuggerText, "");

    // Mode 2 appends each indented line, with its newline, to pendingDebuggerText instead of the
    // console.
    core->getEngineLog().debugMode = 2;
    core->log(1, "a");
    core->log(1, "b");
    EXPECT_EQ(core->getEngineLog().pendingDebuggerText, "    a\n    b\n");
    EXPECT_THAT(console, IsEmpty());
}

TEST_F(CoreExecTest, ALongMessageIsCutTo10239BytesAndStillEndsTheLine) {
    boot({{"main.iet", ""}});
    const std::string text(20000, 'x');
    core->log(1, "%s", text.c_str());
    ASSERT_EQ(console.size(), 1u);
    // 20000 bytes become 10239 and then the newline, 10240 bytes in all.
    EXPECT_EQ(console[0], std::string(10239, 'x') + "\n");
}

// A handler that names a label of the story (a gallery's "viewcg") runs nothing; its tag belongs to
// no line, so the line names the tag that set the handler, once, or says that a load lost it.
TEST_F(CoreExecTest, AHandlerThatNamesNoTagOrMacroIsReportedWhereItWasSet) {
    boot({{"main.iet", "[var name=t data=1]\n[setonpush key=65 handler=viewcg]\n[stop]\n*viewcg\n"}});
    // Level 1 lets the unknown-tag report reach the log.
    core->getEngineLog().debugLevel = 1;
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    const std::string unknown = "[viewcg] 未知のタグ、または未定義のマクロです。 (";
    const std::string why =
        ": a handler is a tag or a macro, not a label; go to a label with label= and file=, or add its "
        "file with [macroadd] to make it a macro)";
    // The handler runs nothing, so each press leaves the script stopped.
    auto press = [&](int key) {
        pressKey(key);
        EXPECT_EQ(status(), CVelorin::STATUS_STOP);
    };
    press(65);
    EXPECT_THAT(takeLog(), ElementsAre("  main.iet(2): " + unknown + "the handler set on this line" + why));
    press(65);
    // The second press of the same handler logs nothing.
    EXPECT_THAT(takeLog(), IsEmpty()) << "once for the tag that set it";

    // A save keeps the setting tag's line, not its script.
    CScriptBlock restored("setonpush", 7, {{"key", "66"}, {"handler", "viewcg"}});
    modes().setPushHandler(66, false, restored);
    press(66);
    EXPECT_THAT(takeLog(),
                ElementsAre("  " + unknown + "a handler set on line 7 of a script no save keeps" + why));
    // A tag run directly as a handler, saved before it ran, keeps neither; its frame tells what it is.
    core->getCallStack().push_back(core->getCaret());
    core->getCaret() = CVelorin::CCaret();
    core->getCaret().handlerFrame = true;
    core->getCaret().queuedTags.push_back(CScriptBlock("viewcg", 0));
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_THAT(takeLog(), ElementsAre("  " + unknown + "a handler whose tag no save keeps" + why));
    EXPECT_EQ(status(), CVelorin::STATUS_STOP);
    EXPECT_THAT(core->getCallStack(), IsEmpty());
}

TEST_F(CoreExecTest, TheConsoleIsWrittenInUtf8WhateverTheGameCharset) {
    CDynamicVariables::getInstance().set("ini.Charset", "Shift_JIS");
    boot({{"main.iet", "[nothing]\n"}});
    // The engine keeps its message in Shift_JIS, so it mixes with script text ...
    EXPECT_EQ(core->getTexts().unknownTag, platform::utf8ToGame("未知のタグ、または未定義のマクロです。"));
    EXPECT_NE(core->getTexts().unknownTag, "未知のタグ、または未定義のマクロです。");
    // ... and the console is UTF-8.
    ::testing::internal::CaptureStdout();
    // With no console sink set, lines go to standard output, where the capture collects them
    // already converted to UTF-8.
    core->getEngineLog().setConsole(nullptr);
    runUntil(CVelorin::STATUS_END);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "main.iet(1): nothing\nmain.iet(1): [nothing] 未知のタグ、または未定義のマクロです。\n");
}

}  // namespace
