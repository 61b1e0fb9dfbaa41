// Every wait the script can be saved in, saved as a player saves (the close's automatic save, and a
// quick-save button where a button runs during the wait) and loaded as a player loads (the title's
// Continue in a new start, and a menu's load in a running game): the loaded game goes on to the
// tag after the wait and to its next page, with the screen the wait was leading to; a text entry
// opens again and goes on with the answer given after the load.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "display/layer_test_support.h"
#include "display/stage.h"
#include "display/tween_registry.h"
#include "engine/engine_stage.h"
#include "engine/registry_tweens.h"
#include "graphics/png_writer.h"
#include "graphics/surface.h"
#include "input/tags/input_window_tags.h"
#include "input/tags/input_windows.h"
#include "save/save_data.h"
#include "script/core_fixture.h"
#include "support/headless_window.h"
#include "support/temp_dir.h"
#include "support/test_face.h"

namespace velorin::testing {
namespace {

// How a loaded wait goes on: by itself, by itself once the frame update has looked again at what
// it waits for (a wait the load puts back at its tag, since what it waits for comes back), by the
// click role, by the game's button that moves the script on, or by the player's answer to the text
// entry the load opens anew.
enum class GOES_ON { ITSELF, ITSELF_AFTER_A_FRAME, CLICK, BUTTON, ENTRY };

struct WaitRow {
    const char* name;
    // The tags that make the script wait.
    const char* wait;
    // The status the caret holds during that wait.
    CScriptStatus::STATUS status;
    // A button's handler runs during the wait (no transition holds the screen still, and the
    // status runs handlers).
    bool buttonRuns;
    GOES_ON goesOn;
    // Where the tweened marker stands once the wait is over.
    int markTop = 0;
    // What the wait logs as the script goes on from it: a text entry's answer.
    const char* answer = "";
};

void PrintTo(const WaitRow& row, std::ostream* out) { *out << row.wait; }

// A point inside each button of the story.
const CPoint kQuickSave(2, 42);
const CPoint kMenuLoad(18, 42);
const CPoint kGoOn(34, 42);

// The title loads the save that s.slot names (none on a first start) and starts the story.
const char kTitle[] = "[load file=\"$s.slot\"]\n[jump file=story.iet]\n";
const char kMacros[] =
    "*quicksave\n[save file=quick.dat]\n[return]\n"
    "*menuload\n[load file=\"$s.slot\"]\n[return]\n";

// The story: three buttons (a quick save, a menu's load, one that moves a stopped script on), a
// marker moved on the edited page just before the wait, the wait, then the page that follows it.
std::string story(const std::string& wait) {
    return "[&linetag allow=0]\n[autosave allow=1]\n"
           "[fontdefault face=tfix rubyface=tfix rubysize=8 width=240 height=48]\n[fontinit]\n"
           "[lyc id=bg width=64 height=48 color=203040]\n"
           "[lyc id=mark width=8 height=8 color=FFC020]\n"
           "[lyc id=qs width=8 height=8 color=FFFFFF]\n[lyprop id=qs left=0 top=40]\n"
           "[lyc id=ld width=8 height=8 color=808080]\n[lyprop id=ld left=16 top=40]\n"
           "[lyc id=go width=8 height=8 color=40A040]\n[lyprop id=go left=32 top=40]\n"
           "[setonclick id=qs handler=quicksave]\n[setonclick id=ld handler=menuload]\n"
           "[setonclick id=go label=resumed]\n"
           "[flip]\n"
           "[var name=log data=start]\n"
           "[lyprop id=mark left=30]\n" +
           wait +
           "\n*resumed\n"
           "[var name=log data=\"$log + ' next'\"]\n"
           "a@\n[rp]\n"
           "[var name=log data=\"$log + ' page'\"]\n"
           "b[stop]\n";
}

class WaitResumeTest : public CoreTest, public ::testing::WithParamInterface<WaitRow> {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_TRUE(test::startHeadlessWithClass("WaitResumeTest").ok());
        window = test::makeClientWindow("WaitResumeTest", kWidth, kHeight);
        ASSERT_NE(window, nullptr);
        CDynamicVariables& settings = CDynamicVariables::getInstance();
        settings.set("ini.Width", kWidth);
        settings.set("ini.Height", kHeight);
        settings.set("SaveDataPath", dir.path().string());
        dir.write("tfix_24.rft", utf8TestFace(24, ""));
        dir.write("tfix_8.rft", utf8TestFace(8, ""));
        writeRule();
        std::string wait = GetParam().wait;
        // An entry's answer goes into the log.
        if (GetParam().goesOn == GOES_ON::ENTRY) wait += "\n[var name=log data=\"$log + ' ' + s.name\"]";
        *files = {{"main.iet", kTitle}, {"macro.iet", kMacros}, {"story.iet", story(wait)}};
    }
    void TearDown() override {
        endGame();
        CoreTest::TearDown();
    }

    // A start of the game, as a new run of the program: the title loads `slot` when it is named.
    void startGame(const std::string& slot) {
        endGame();
        CCoreServices services = realStageServices([] { return std::make_shared<CRegistryTweens>(); });
        useDisplayStage(services, [this](CMainWindow*) { return makeEngineStage(window); });
        services.makeSaveData = [](ISaveHost& host) { return std::make_shared<CSaveData>(host); };
        core = std::make_unique<CVelorin>(nullptr, services);
        ASSERT_FALSE(core->start());
        core->getVariables().setString("s.slot", slot);
        // An effect that plays on, for the wait on its end.
        core->getSounds().getSets().effectIds["voice"] = 4;
        std::static_pointer_cast<FakeSoundSet>(core->getSounds().getSets().se)->playing[4] = 1;
    }
    // The run ends: nothing of it moves on in the next one.
    void endGame() {
        core.reset();
        CTweenRegistry::getInstance().deleteAllTweens();
    }

    // One frame with the left button clicked on a layer at `at`.
    void clickLayer(CPoint at) {
        mouse.moveTo(at.x, at.y);
        mouse.press();
        frame();
        mouse.release();
    }
    // One frame with the click role (Enter).
    void clickRole() {
        input->decided = {0x0D};
        frame();
        input->decided.clear();
    }

    std::string log() { return core->getVariables().getString("log"); }
    bool saved(const std::string& file) { return std::filesystem::exists(dir.path() / file); }
    // The colour the next frame shows at `at`.
    uint32_t shownAt(CPoint at) {
        CStage& stage = static_cast<CStage&>(core->getStage());
        core->draw();
        stage.takeScreenshot();
        const std::shared_ptr<CSurface> shot = stage.captureScreen(kWidth, kHeight);
        return shot ? shot->getPixel(at) & 0xFFFFFFu : 0xDEAD;
    }

    // The text entry open now: its text field, its line or its dialog.
    template <class Act>
    void toEntry(Act act) {
        CInputWindows& windows = core->getInputWindows();
        if (auto* line = dynamic_cast<CEngineImeLine*>(windows.imeLine.get())) {
            act(line->ime);
        } else if (auto* field = dynamic_cast<CEngineTextField*>(windows.textField.get())) {
            act(field->field);
        } else if (CDialog& dialog = core->findModule<CInputWindowTags>()->getDialog().dialog;
                   dialog.isOpen()) {
            act(dialog);
        } else {
            ADD_FAILURE() << "no text entry is open";
        }
    }
    void typeIntoEntry(const std::string& text) {
        toEntry([&text](auto& entry) {
            for (unsigned char c : text) entry.onMessage(nullptr, platform::WM_CHAR, c, 0, nullptr);
        });
    }
    // Enter, once the guards against the key that opened the entry are over.
    void enterEntry() {
        for (int i = 0; i < 70; ++i) frame();
        toEntry([](auto& entry) {
            entry.onMessage(nullptr, platform::WM_KEYDOWN, platform::VK_RETURN, 0, nullptr);
            entry.onMessage(nullptr, platform::WM_CHAR, 13, 0, nullptr);
        });
        frame();
    }
    // The log as the script has it once it has gone on from the wait.
    std::string logAfter(const char* rest) { return std::string("start") + GetParam().answer + rest; }

    // The load has run in the frame before: the script has gone on to the tag after the wait and
    // waits on its page, with the screen the wait led to; a click turns the page. A text entry is
    // open again instead, and goes on with the answer given now.
    void expectGoesOn(const std::string& how) {
        const WaitRow& row = GetParam();
        SCOPED_TRACE(how);
        if (row.goesOn == GOES_ON::ENTRY) {
            EXPECT_EQ(log(), "start");
            EXPECT_EQ(status(), row.status);
            typeIntoEntry("xy");
            enterEntry();
        } else if (row.goesOn == GOES_ON::ITSELF_AFTER_A_FRAME) {
            EXPECT_EQ(log(), "start");
            EXPECT_EQ(status(), row.status);
            frame();
        } else if (row.goesOn != GOES_ON::ITSELF) {
            EXPECT_EQ(log(), "start");
            EXPECT_EQ(status(), row.goesOn == GOES_ON::CLICK ? CScriptStatus::STATUS_CLICK_WAIT
                                                             : CScriptStatus::STATUS_STOP);
            if (row.goesOn == GOES_ON::CLICK) {
                clickRole();
            } else {
                clickLayer(kGoOn);
            }
        }
        EXPECT_EQ(log(), logAfter(" next"));
        // Nothing but the click ends the page: no transition, tween or wait of the save comes back
        // to end it.
        for (int i = 0; i < 40; ++i) frame();
        EXPECT_EQ(status(), CScriptStatus::STATUS_CLICK_WAIT);
        EXPECT_EQ(log(), logAfter(" next"));
        // The marker where the script moved it before the wait, and where a tween took it.
        EXPECT_EQ(core->getStage().getTransitionMode(), 0);
        EXPECT_EQ(shownAt(CPoint(33, row.markTop + 3)), kMarkColour);
        EXPECT_EQ(shownAt(CPoint(3, row.markTop + 3)), kBackColour);
        clickRole();
        EXPECT_EQ(log(), logAfter(" next page"));
        EXPECT_EQ(status(), CScriptStatus::STATUS_STOP);
    }

    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    static constexpr uint32_t kMarkColour = 0xFFC020;
    static constexpr uint32_t kBackColour = 0x203040;
    CurrentTempDir dir;
    test::CFakeInput mouse;
    platform::HWND window = nullptr;

private:
    // A grey rule picture of the size the rule wipe tiles.
    void writeRule() {
        auto surface = std::make_shared<CSurface>();
        ASSERT_FALSE(surface->create(16, 16, ISurface::PIXEL_BITS_8, 0));
        surface->lock();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) surface->getLine(y)[x] = static_cast<uint8_t>(x * 16);
        surface->unlock();
        PngWriteBuffer png;
        ASSERT_FALSE(writePng(surface, png, -1, {}));
        dir.write("rule.png", std::string(reinterpret_cast<const char*>(png.data.get()), png.size));
    }
};

TEST_P(WaitResumeTest, ASaveDuringTheWaitLoadsAndGoesOnToTheNextTagAndPage) {
    const WaitRow& row = GetParam();
    startGame("");
    for (int i = 0; i < 20 && status() != row.status; ++i) frame();
    ASSERT_EQ(status(), row.status);
    ASSERT_EQ(log(), "start");
    // A name half typed, never confirmed.
    if (row.goesOn == GOES_ON::ENTRY) typeIntoEntry("half");

    // The window closes: what the close runs before the program ends.
    core->saveAutosave();
    ASSERT_TRUE(saved("autosave.dat"));
    std::vector<std::string> saves = {"autosave.dat"};
    if (row.buttonRuns) {
        // The quick-save button, in the frame in which the script still waits.
        clickLayer(kQuickSave);
        ASSERT_TRUE(saved("quick.dat"));
        saves.push_back("quick.dat");
    }

    for (const std::string& save : saves) {
        // A new start whose title continues from the save.
        startGame(save);
        frame();
        expectGoesOn("continued from " + save);
        // The menu's load in the running game, of each save.
        for (const std::string& menuSave : saves) {
            core->getVariables().setString("s.slot", menuSave);
            clickLayer(kMenuLoad);
            expectGoesOn("loaded from the menu: " + menuSave + ", after continuing from " + save);
        }
    }
}

// Every status a caret waits in. The others hold no save of their own: a quick save is made running
// (the button's macro runs), a restore is one call, and the close writes no scene once the script
// has ended.
const WaitRow kWaitRows[] = {
    {"Fade", "[trans type=1 time=10000]", CScriptStatus::STATUS_TRANSITION, false, GOES_ON::ITSELF},
    {"FadeInput0", "[trans type=1 time=10000 input=0]", CScriptStatus::STATUS_WAIT, false, GOES_ON::ITSELF},
    {"FadeInput1", "[trans type=1 time=10000 input=1]", CScriptStatus::STATUS_TRANSITION, false,
     GOES_ON::ITSELF},
    {"FadeInput2", "[trans type=1 time=10000 input=2]", CScriptStatus::STATUS_WAIT, false, GOES_ON::ITSELF},
    {"RuleWipe", "[trans type=2 rule=rule.png vague=8 time=10000]", CScriptStatus::STATUS_TRANSITION, false,
     GOES_ON::ITSELF},
    {"RuleWipeInput0", "[trans type=2 rule=rule.png vague=8 time=10000 input=0]", CScriptStatus::STATUS_WAIT,
     false, GOES_ON::ITSELF},
    {"RuleWipeInput1", "[trans type=2 rule=rule.png vague=8 time=10000 input=1]",
     CScriptStatus::STATUS_TRANSITION, false, GOES_ON::ITSELF},
    {"FlipTransition", "[trans type=0]", CScriptStatus::STATUS_WAIT, true, GOES_ON::ITSELF},
    {"SyncTween", "[lytween id=mark param=top from=0 to=20 time=10000 sync=1]", CScriptStatus::STATUS_WAIT,
     true, GOES_ON::ITSELF, 20},
    // Replayed by the load, this tween runs again for 300 ms: its end must not end the page.
    {"SyncTweenThatDeletes", "[lytween id=mark param=top from=0 to=20 time=300 sync=1 delete=1]",
     CScriptStatus::STATUS_WAIT, true, GOES_ON::ITSELF, 20},
    {"TimedWait", "[wait time=10000]", CScriptStatus::STATUS_WAIT, true, GOES_ON::ITSELF},
    {"TimedWaitWithClick", "[wait time=10000 input=1]", CScriptStatus::STATUS_CLICK_WAIT, true,
     GOES_ON::ITSELF},
    {"ClickWait", "x@", CScriptStatus::STATUS_CLICK_WAIT, true, GOES_ON::CLICK},
    {"Stop", "[stop]", CScriptStatus::STATUS_STOP, true, GOES_ON::BUTTON},
    {"SoundEnd", "[wait se=voice]", CScriptStatus::STATUS_WAIT, true, GOES_ON::ITSELF},
    // The movie layer comes back with the save, playing from its first frame, and the script waits
    // for it again; this one has none, so the wait ends at the frame update's next look.
    {"MovieLayerEnd", "[wait video=movie]", CScriptStatus::STATUS_WAIT, true, GOES_ON::ITSELF_AFTER_A_FRAME},
    {"TextShown", "x[wait scenario=1]", CScriptStatus::STATUS_WAIT, true, GOES_ON::ITSELF},
    {"Movie", "[video file=none.mpg]", CScriptStatus::STATUS_VIDEO, false, GOES_ON::ITSELF},
    {"ExecRequest", "[exec command=hide]", CScriptStatus::STATUS_WAIT, true, GOES_ON::ITSELF},
    // A text entry opens again, as its tag has it, and takes a new answer: what was typed before the
    // save was never confirmed. The dialog takes every click while it is open: no button saves.
    {"ImeLine", "[ime varname=s.name default=d]", CScriptStatus::STATUS_WAIT, true, GOES_ON::ENTRY, 0,
     " dxy"},
    {"TextField", "[ime type=field left=0 top=0 width=40 height=10 varname=s.name default=d]",
     CScriptStatus::STATUS_WAIT, true, GOES_ON::ENTRY, 0, " dxy"},
    {"Dialog", "[dialog title=t message=d varname=s.answer textfield=s.name]", CScriptStatus::STATUS_DIALOG,
     false, GOES_ON::ENTRY, 0, " dxy"},
    {"HttpRequest", "[httpget url=\"http://127.0.0.1:9/\" varname_code=s.code]", CScriptStatus::STATUS_HTTP,
     false, GOES_ON::ITSELF},
    // A page's click wait under a screen the player opened.
    {"Hidden", "[exec command=hide]\nx@", CScriptStatus::STATUS_HIDE, false, GOES_ON::CLICK},
    {"Backlog", "[backlog allow=1]\nw\n[rp]\n[exec command=backlog]\nx@", CScriptStatus::STATUS_BACKLOG,
     false, GOES_ON::CLICK},
};

INSTANTIATE_TEST_SUITE_P(Waits, WaitResumeTest, ::testing::ValuesIn(kWaitRows),
                         [](const ::testing::TestParamInfo<WaitRow>& info) { return info.param.name; });

}  // namespace
}  // namespace velorin::testing
