// An input window (the text field, the input line, the dialog) lives as long as the wait it ends:
// a load, a reset or a jump of its story elsewhere closes it without a trace, and what the player
// types and Enter then reach only the new screen; a handler that returns leaves it working.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "display/layer_test_support.h"
#include "input/tags/input_window_tags.h"
#include "input/tags/input_windows.h"
#include "save/save_data.h"
#include "script/layer_tags_fixture.h"
#include "support/headless_window.h"

namespace velorin::testing {
namespace {

enum class ENTRY { LINE, FIELD, DIALOG };
enum class MOVE { LOAD, RESET, JUMP, HANDLER_RETURNS };

struct LifeRow {
    const char* name;
    ENTRY entry;
    MOVE move;
};

void PrintTo(const LifeRow& row, std::ostream* out) { *out << row.name; }

// The title, the page a save was made on, and the story with its entry and its buttons: a menu's
// load, a Title button, a Back button and a note that returns.
const char kTitle[] =
    "[if estimate=\"$s.phase == 1\"]\n[jump file=page.iet]\n"
    "[elseif estimate=\"$s.phase == 2\"]\n[jump file=story.iet]\n[/if]\n"
    "[var name=log data=title]\n[wait input=1 time=100000]\n[var name=log data=\"$log + ' "
    "clicked'\"]\n[stop]\n";
const char kPage[] =
    "[var name=log data=loaded]\n[save file=page.dat]\n[wait input=1 time=100000]\n"
    "[var name=log data=\"$log + ' clicked'\"]\n[stop]\n";
const char kMacros[] =
    "*menuload\n[load file=page.dat]\n[return]\n"
    "*goreset\n[var name=s.phase data=0]\n[reset]\n"
    "*note\n[var name=log data=\"$log + ' note'\"]\n[return]\n";

std::string story(ENTRY entry) {
    static const char* const kEntries[] = {
        "[ime varname=s.name]",
        "[ime type=field left=20 top=0 width=40 height=10 varname=s.name]",
        "[dialog title=t message=\"\" varname=s.ok textfield=s.name]",
    };
    return std::string("[lyc id=bg width=64 height=48 color=203040]\n") +
           "[lyc id=ld width=8 height=8 color=FFFFFF]\n[lyprop id=ld left=0 top=40]\n"
           "[lyc id=rs width=8 height=8 color=FFFFFF]\n[lyprop id=rs left=16 top=40]\n"
           "[lyc id=bk width=8 height=8 color=FFFFFF]\n[lyprop id=bk left=32 top=40]\n"
           "[lyc id=nt width=8 height=8 color=FFFFFF]\n[lyprop id=nt left=48 top=40]\n"
           "[setonclick id=ld handler=menuload]\n[setonclick id=rs handler=goreset]\n"
           "[setonclick id=bk label=back]\n[setonclick id=nt handler=note]\n[flip]\n"
           "[var name=log data=story]\n" +
           kEntries[static_cast<int>(entry)] +
           "\n[var name=log data=\"$log + ' answered'\"]\n[stop]\n"
           "*back\n[var name=log data=back]\n[wait input=1 time=100000]\n"
           "[var name=log data=\"$log + ' clicked'\"]\n[stop]\n";
}

class InputWindowLife : public LayerTagsTest, public ::testing::WithParamInterface<LifeRow> {
protected:
    void SetUp() override {
        LayerTagsTest::SetUp();
        ASSERT_TRUE(test::startHeadlessWithClass("InputWindowLife").ok());
        window = test::makeClientWindow("InputWindowLife", 64, 48);
        ASSERT_NE(window, nullptr);
        CDynamicVariables& settings = CDynamicVariables::getInstance();
        settings.set("ini.Width", 64);
        settings.set("ini.Height", 48);
        settings.set("SaveDataPath", dir.string());
        *files = {{"main.iet", kTitle},
                  {"page.iet", kPage},
                  {"macro.iet", kMacros},
                  {"story.iet", story(GetParam().entry)}};
    }
    void TearDown() override {
        core.reset();
        CTweenRegistry::getInstance().deleteAllTweens();
        LayerTagsTest::TearDown();
    }

    // A run of the game whose title goes to `phase` (1 the saved page, 2 the story).
    void startGame(int phase) {
        core.reset();
        CCoreServices services = realStageServices([] { return std::make_shared<CRegistryTweens>(); });
        useDisplayStage(services, [this](CMainWindow*) { return makeEngineStage(window); });
        services.makeSaveData = [](ISaveHost& host) { return std::make_shared<CSaveData>(host); };
        core = std::make_unique<CVelorin>(nullptr, services);
        ASSERT_FALSE(core->start());
        core->getVariables().setInt("s.phase", phase);
    }

    std::string log() { return core->getVariables().getString("log"); }
    CDialog& dialog() { return core->findModule<CInputWindowTags>()->getDialog().dialog; }
    void clickAt(int x) {
        mouse.moveTo(x + 2, 42);
        mouse.press();
        frame();
        mouse.release();
        for (int i = 0; i < 3; ++i) frame();
    }
    // Types into the open entry, Enter included; false when none is open.
    bool typeIntoEntry(const std::string& text) {
        CInputWindows& windows = core->getInputWindows();
        auto send = [&](auto& entry) {
            for (unsigned char c : text) entry.onMessage(nullptr, platform::WM_CHAR, c, 0, nullptr);
            entry.onMessage(nullptr, platform::WM_KEYDOWN, platform::VK_RETURN, 0, nullptr);
            entry.onMessage(nullptr, platform::WM_CHAR, 13, 0, nullptr);
        };
        if (auto* line = dynamic_cast<CEngineImeLine*>(windows.imeLine.get()); line && line->ime.isOpen()) {
            send(line->ime);
        } else if (auto* field = dynamic_cast<CEngineTextField*>(windows.textField.get())) {
            send(field->field);
        } else if (dialog().isOpen()) {
            send(dialog());
        } else {
            return false;
        }
        return true;
    }
    // The click role for one frame, and a few for what it moved.
    void enter() {
        input->decided = {0x0D};
        frame();
        input->decided.clear();
        for (int i = 0; i < 3; ++i) frame();
    }

    test::CFakeInput mouse;
};

TEST_P(InputWindowLife, AWindowGoesWithItsWaitAndWorksOnUnderAHandler) {
    const LifeRow& row = GetParam();
    // The page the menu loads.
    startGame(1);
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_EQ(log(), "loaded");

    startGame(2);
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_EQ(log(), "story");
    const CScriptStatus::STATUS waiting =
        row.entry == ENTRY::DIALOG ? CScriptStatus::STATUS_DIALOG : CScriptStatus::STATUS_WAIT;
    ASSERT_EQ(status(), waiting);
    // Past the guards against the key that opened the entry.
    for (int i = 0; i < 70; ++i) frame();

    // The dialog takes every click: the game moves by its Lua code (a tag or a jump of its own).
    const bool byButton = row.entry != ENTRY::DIALOG;
    switch (row.move) {
        case MOVE::LOAD:
            byButton ? clickAt(0) : core->execTag(CScriptBlock("menuload", 0), false);
            break;
        case MOVE::RESET:
            byButton ? clickAt(16) : core->execTag(CScriptBlock("goreset", 0), false);
            break;
        case MOVE::JUMP:
            if (byButton) {
                clickAt(32);
            } else {
                ASSERT_FALSE(core->jump("story.iet", "back"));
            }
            break;
        case MOVE::HANDLER_RETURNS:
            byButton ? clickAt(48) : core->execTag(CScriptBlock("note", 0), false);
            break;
    }
    // A reset fades the title in.
    for (int i = 0; i < 5 || (status() == CScriptStatus::STATUS_TRANSITION && i < 200); ++i) frame();

    if (row.move == MOVE::HANDLER_RETURNS) {
        EXPECT_EQ(log(), "story note");
        EXPECT_EQ(status(), waiting);
        ASSERT_TRUE(typeIntoEntry("ab"));
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_EQ(core->getVariables().getString("s.name"), "ab");
        EXPECT_EQ(log(), "story note answered");
        return;
    }
    const char* const kScreens[] = {"loaded", "title", "back"};
    const std::string screen = kScreens[static_cast<int>(row.move)];
    EXPECT_EQ(log(), screen);
    EXPECT_EQ(status(), CScriptStatus::STATUS_CLICK_WAIT);
    // Nothing of the entry is left: neither drawn nor taking keys.
    EXPECT_EQ(core->getInputWindows().imeLine, nullptr);
    EXPECT_EQ(core->getInputWindows().textField, nullptr);
    EXPECT_FALSE(dialog().isOpen());
    EXPECT_TRUE(display().windowObjects.empty());
    EXPECT_FALSE(typeIntoEntry("zz"));
    // Enter is the new screen's.
    enter();
    EXPECT_EQ(log(), screen + " clicked");
    EXPECT_EQ(core->getVariables().getString("s.name"), "");
    EXPECT_EQ(core->getVariables().getInt("s.ok"), 0);
}

const LifeRow kLifeRows[] = {
    {"LineLoad", ENTRY::LINE, MOVE::LOAD},     {"LineReset", ENTRY::LINE, MOVE::RESET},
    {"LineBack", ENTRY::LINE, MOVE::JUMP},     {"LineHandlerReturns", ENTRY::LINE, MOVE::HANDLER_RETURNS},
    {"FieldLoad", ENTRY::FIELD, MOVE::LOAD},   {"FieldReset", ENTRY::FIELD, MOVE::RESET},
    {"FieldBack", ENTRY::FIELD, MOVE::JUMP},   {"FieldHandlerReturns", ENTRY::FIELD, MOVE::HANDLER_RETURNS},
    {"DialogLoad", ENTRY::DIALOG, MOVE::LOAD}, {"DialogReset", ENTRY::DIALOG, MOVE::RESET},
    {"DialogJump", ENTRY::DIALOG, MOVE::JUMP}, {"DialogMacroReturns", ENTRY::DIALOG, MOVE::HANDLER_RETURNS},
};

INSTANTIATE_TEST_SUITE_P(Entries, InputWindowLife, ::testing::ValuesIn(kLifeRows),
                         [](const ::testing::TestParamInfo<LifeRow>& info) { return info.param.name; });

}  // namespace
}  // namespace velorin::testing
