// The ends of waits that come from outside the frame's checks (a sync tween's end, the Enter of a text field
// or an input line) against what a button's handler does meanwhile, on the real stage: the handler's own wait
// lasts its time and the story goes on after it; a story the handler took elsewhere stays there; a tween
// stopped with its layer ends its wait as its end would.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "display/layer_test_support.h"
#include "input/tags/input_windows.h"
#include "layer_tags_fixture.h"
#include "support/headless_window.h"

namespace velorin::testing {
namespace {

// A transition's end takes the same way, but no button answers while the screens change.
enum class WAIT { TWEEN, LINE, FIELD };
enum class OUTCOME {
    // The handler's wait lasts its time; the story goes on once it has returned.
    AFTER_HANDLER,
    // The handler jumped to the title, which stays at its [stop].
    TITLE_STAYS,
    // The handler stopped the tween: the story goes on as the handler returns.
    AT_ONCE,
};

struct EndRow {
    const char* name;
    WAIT wait;
    // What the button sets off.
    const char* handler;
    OUTCOME outcome;
};

void PrintTo(const EndRow& row, std::ostream* out) { *out << row.name; }

const char kMacros[] =
    "*hint\n[var name=log data=\"$log + ' hint'\"]\n[wait time=1500]\n"
    "[var name=log data=\"$log + ' hintdone'\"]\n[return]\n"
    "*kill\n[lydel id=mv]\n[return]\n"
    "*remake\n[lyc id=mv width=8 height=8 color=00FF00]\n[return]\n";

std::string story(const EndRow& row) {
    static const char* const kWaits[] = {
        "[lytween id=mv param=left from=0 to=40 time=2000 sync=1]",
        "[ime varname=s.name]",
        "[ime type=field left=20 top=0 width=40 height=10 varname=s.name]",
    };
    return std::string(
               "[lyc id=bg width=64 height=48 color=203040]\n"
               "[lyc id=mv width=8 height=8 color=FFC020]\n"
               "[lyc id=btn width=8 height=8 color=FFFFFF]\n[lyprop id=btn left=0 top=40]\n"
               "[setonclick id=btn ") +
           row.handler + "]\n[flip]\n[var name=log data=start]\n" + kWaits[static_cast<int>(row.wait)] +
           "\n[var name=log data=\"$log + ' next'\"]\n[stop]\n"
           "*title\n[var name=log data=\"$log + ' title'\"]\n[stop]\n";
}

class WaitEndsTest : public LayerTagsTest, public ::testing::WithParamInterface<EndRow> {
protected:
    void SetUp() override {
        LayerTagsTest::SetUp();
        ASSERT_TRUE(test::startHeadlessWithClass("WaitEndsTest").ok());
        window = test::makeClientWindow("WaitEndsTest", 64, 48);
        ASSERT_NE(window, nullptr);
        CDynamicVariables::getInstance().set("ini.Width", 64);
        CDynamicVariables::getInstance().set("ini.Height", 48);
        realTweens = true;
    }

    void start(const std::string& script) {
        *files = {{"main.iet", script}, {"macro.iet", kMacros}};
        CCoreServices services = realStageServices([] { return std::make_shared<CRegistryTweens>(); });
        useDisplayStage(services, [this](CMainWindow*) { return makeEngineStage(window); });
        services.makeSaveData = [this](ISaveHost&) { return std::make_shared<FakeSaveData>(calls); };
        core = std::make_unique<CVelorin>(nullptr, services);
        ASSERT_FALSE(core->start());
    }
    void TearDown() override {
        core.reset();
        CTweenRegistry::getInstance().deleteAllTweens();
        LayerTagsTest::TearDown();
    }

    uint32_t now() { return CTimer::getInstance()->getTime(); }
    void runUntilTime(uint32_t time) {
        while (int32_t(now() - time) < 0) frame();
    }
    void clickButton() {
        mouse.moveTo(2, 42);
        mouse.press();
        frame();
        mouse.release();
        frame();
    }
    std::string log() { return core->getVariables().getString("log"); }
    // Types into the open text field or input line; false when none is open.
    bool typeIntoEntry(const std::string& text) {
        CInputWindows& windows = core->getInputWindows();
        for (unsigned char c : text) {
            if (auto* line = dynamic_cast<CEngineImeLine*>(windows.imeLine.get())) {
                line->ime.onMessage(nullptr, platform::WM_CHAR, c, 0, nullptr);
            } else if (auto* field = dynamic_cast<CEngineTextField*>(windows.textField.get())) {
                field->field.onMessage(nullptr, platform::WM_CHAR, c, 0, nullptr);
            } else {
                return false;
            }
        }
        return true;
    }

    test::CFakeInput mouse;
};

TEST_P(WaitEndsTest, AnEndReachesOnlyTheWaitItWasMadeFor) {
    const EndRow& row = GetParam();
    start(story(row));
    ASSERT_TRUE(runUntil(CScriptStatus::STATUS_WAIT));
    ASSERT_EQ(log(), "start");
    const uint32_t begun = now();
    const bool entry = row.wait == WAIT::LINE || row.wait == WAIT::FIELD;

    runUntilTime(begun + 1000);
    clickButton();
    // The player answers the entry as the tween or the fade would end.
    runUntilTime(begun + 2000);
    if (entry) {
        // Open and working while the handler waits; gone with the story's screen otherwise.
        EXPECT_EQ(typeIntoEntry("ab\r"), row.outcome == OUTCOME::AFTER_HANDLER);
    }
    runUntilTime(begun + 2200);
    switch (row.outcome) {
        case OUTCOME::AFTER_HANDLER:
            // The end of the story's wait has not cut the handler's short.
            EXPECT_EQ(log(), "start hint");
            EXPECT_EQ(status(), CScriptStatus::STATUS_WAIT);
            break;
        case OUTCOME::TITLE_STAYS:
            EXPECT_EQ(log(), "start title");
            EXPECT_EQ(status(), CScriptStatus::STATUS_STOP);
            break;
        case OUTCOME::AT_ONCE:
            EXPECT_EQ(log(), "start next");
            break;
    }
    runUntilTime(begun + 3500);
    const char* const kFinal[] = {"start hint hintdone next", "start title", "start next"};
    EXPECT_EQ(log(), kFinal[static_cast<int>(row.outcome)]);
    EXPECT_EQ(status(), CScriptStatus::STATUS_STOP);
    if (entry) {
        // What was typed reached the entry only while its wait was there.
        EXPECT_EQ(core->getVariables().getString("s.name"),
                  row.outcome == OUTCOME::AFTER_HANDLER ? "ab" : "");
        EXPECT_EQ(core->getInputWindows().imeLine, nullptr);
        EXPECT_EQ(core->getInputWindows().textField, nullptr);
        EXPECT_TRUE(display().windowObjects.empty());
    }
}

const EndRow kEndRows[] = {
    {"TweenHandlerWaits", WAIT::TWEEN, "handler=hint", OUTCOME::AFTER_HANDLER},
    {"TweenJumpsToTitle", WAIT::TWEEN, "label=title", OUTCOME::TITLE_STAYS},
    {"TweenLayerDeleted", WAIT::TWEEN, "handler=kill", OUTCOME::AT_ONCE},
    {"TweenLayerMadeAnew", WAIT::TWEEN, "handler=remake", OUTCOME::AT_ONCE},
    {"LineHandlerWaits", WAIT::LINE, "handler=hint", OUTCOME::AFTER_HANDLER},
    {"LineJumpsToTitle", WAIT::LINE, "label=title", OUTCOME::TITLE_STAYS},
    {"FieldHandlerWaits", WAIT::FIELD, "handler=hint", OUTCOME::AFTER_HANDLER},
    {"FieldJumpsToTitle", WAIT::FIELD, "label=title", OUTCOME::TITLE_STAYS},
};

INSTANTIATE_TEST_SUITE_P(Waits, WaitEndsTest, ::testing::ValuesIn(kEndRows),
                         [](const ::testing::TestParamInfo<EndRow>& info) { return info.param.name; });

}  // namespace
}  // namespace velorin::testing
