// Scene saves on the real engine core: what a save carries back after a load, what a load replays
// and what it refuses to, the repair of call-stack positions in changed scripts, and the Lua
// handlers around saves and loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "display/tween_registry.h"
#include "foundation/pack_file.h"
#include "save/save_data.h"
#include "save/save_file.h"
#include "save_core_test.h"
#include "script/core_fixture.h"
#include "script/tags/mode_tags.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

class SceneSnapshotTest : public testing::SaveCoreTest {
protected:
    using TagLists = std::map<std::string, std::vector<CScriptBlock>>;
    using TagMap = std::map<std::string, CScriptBlock>;
    using TweenLists = std::map<std::string, CTweenList>;
    // The log lines that contain the text.
    std::vector<std::string> logWith(const std::string& text) {
        std::vector<std::string> lines;
        for (const std::string& line : takeLog())
            if (line.find(text) != std::string::npos) lines.push_back(line);
        return lines;
    }
    static CScriptBlock block(const std::string& name, const CScriptBlock::Attributes& attributes) {
        CScriptBlock tag;
        tag.setName(name);
        for (const auto& [key, text] : attributes) tag.setAttribute(key, text);
        return tag;
    }
};

// A save two macro calls deep: after changes and a load, the script goes on after the save tag with
// both frames, their locals, the game variables, the modes, the handlers and the message-layer
// settings of the save; temporary variables are not part of a scene.
TEST_F(SceneSnapshotTest, ALoadComesBackToTheSavedSceneTwoCallsDeep) {
    // The game's Lua binds its frame function, so a load brings it back.
    boot({{"main.iet",
           "[var name=score data=7][var name=t.temp data=1][outer who=alice][var name=t.end data=1][stop]\n"
           "[lua]self:setEventHandler({ onEnterFrame = \"tick\" })[/lua]"},
          {"macro.iet",
           "*outer\n[inner what=pear]\n[var name=t.outer data=\"$who\"]\n[return]\n"
           "*inner\n[save file=slot.dat]\n[var name=t.inner data=\"$what\"]\n[stop]\n[return]\n"}});
    live<bool>("automodeAllowed") = true;
    live<bool>("hideAllowed") = true;
    live<std::set<std::string>>("hideModeLayers") = {"window", "name"};
    live<std::string>("rightClickFile") = "menu.iet";
    live<std::map<int, CScriptBlock>>("repeatingPushHandlers")[37] = block("", {{"label", "*left"}});
    live<CScriptBlock>("backlogoutHandler") = block("", {{"label", "*after_backlog"}});
    live<CScriptBlock>("dirchgHandler") = block("", {{"label", "*turned"}});
    live<TweenLists>("showTweens")["msg"] = {CTweenInfo{2, true, 4, 255, 300, 0, false, 0, false}};
    live<std::string>("luaOnEnterFrame") = "tick";
    core->getSaveData().setAutosaveMode(2);
    live<TagLists>("layerRecords")["bg"] = {block("lyc", {{"id", "bg"}, {"file", "bg.png"}})};
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    EXPECT_EQ(value("t.inner"), "pear");

    // Everything changes, then the load.
    live<bool>("automodeAllowed") = false;
    live<std::set<std::string>>("hideModeLayers").clear();
    live<std::map<int, CScriptBlock>>("repeatingPushHandlers").clear();
    for (const char* handler : {"backlogoutHandler", "dirchgHandler"})
        live<CScriptBlock>(handler) = CScriptBlock();
    live<TweenLists>("showTweens").clear();
    core->getVariables().setString("score", "100");
    core->getVariables().setString("t.inner", "gone");
    core->getVariables().setString("t.temp", "2");
    live<TagLists>("layerRecords").clear();
    ASSERT_FALSE(saveData().load("slot.dat", true));

    EXPECT_TRUE(live<bool>("automodeAllowed"));
    EXPECT_EQ(live<std::set<std::string>>("hideModeLayers"), (std::set<std::string>{"name", "window"}));
    EXPECT_EQ(live<std::string>("rightClickFile"), "menu.iet");
    EXPECT_EQ((live<std::map<int, CScriptBlock>>("repeatingPushHandlers")[37].getAttribute("label")),
              "*left");
    EXPECT_EQ(live<CScriptBlock>("backlogoutHandler").getAttribute("label"), "*after_backlog");
    EXPECT_EQ(live<CScriptBlock>("dirchgHandler").getAttribute("label"), "*turned");
    ASSERT_EQ(live<TweenLists>("showTweens")["msg"].size(), 1u);
    EXPECT_EQ(live<TweenLists>("showTweens")["msg"][0].time, 300);
    EXPECT_EQ(live<std::string>("luaOnEnterFrame"), "tick");
    EXPECT_EQ(core->getSaveData().getAutosaveMode(), 2);
    EXPECT_EQ(live<TagLists>("layerRecords").count("bg"), 1u);
    EXPECT_EQ(core->getCallStack().size(), 2u);
    EXPECT_EQ(value("score"), "7");

    // The script goes on after the save tag, with the inner frame's local.
    core->getVariables().setString("t.inner", "gone");
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    EXPECT_EQ(value("t.inner"), "pear");
}

// A save while auto mode was on loads with auto mode off, and its out handler runs in the load.
TEST_F(SceneSnapshotTest, AutoModeOnInTheSaveIsOffAfterTheLoadAndItsOutHandlerRuns) {
    boot({{"main.iet", "[stop]\n*out\n[return]\n"}});
    CModeTags& mode = modes();
    mode.setAutomodeAllowed(true);
    mode.setAutomode(true, false);
    ASSERT_TRUE(mode.isAutomode());
    mode.setHandlerBlock(IModes::HANDLER_AUTOMODEOUT,
                         block("automodeout", {{"label", "out"}, {"call", "1"}}));
    saveData().save("auto.dat", true, false);
    mode.setAutomode(false, true);
    (void)core->returnFromCall();

    ASSERT_TRUE(core->getCallStack().empty());
    ASSERT_FALSE(saveData().load("auto.dat", false));

    EXPECT_FALSE(mode.isAutomode());
    // The handler called its label from the restored position.
    EXPECT_EQ(core->getCallStack().size(), 1u);
}

// Records are data: only tags that a kind of record can hold replay; any other is logged and never
// runs. An empty effect record (an effect that played once) runs nothing and says nothing.
TEST_F(SceneSnapshotTest, ARecordNamingATagTheSaveNeverRecordsIsSkippedWithALogLine) {
    boot({{"main.iet", "[stop]"}});
    live<TagLists>("layerRecords")["bg"].push_back(
        block("var", {{"id", "bg"}, {"name", "t.injected"}, {"data", "1"}}));
    live<TagLists>("layerRecords")["bg"].push_back(block("exit", {{"id", "bg"}}));
    live<bool>("bgmRecorded") = true;
    live<CScriptBlock>("bgmRecord") = block("jump", {{"file", "main.iet"}, {"label", "*nowhere"}});
    live<TagMap>("soundEffectRecords")["voice"] = block("call", {{"label", "*x"}});
    live<TagMap>("soundEffectRecords")["once"] = CScriptBlock();
    saveData().save("odd.dat", false, false);
    takeLog();

    ASSERT_FALSE(saveData().load("odd.dat", false));
    // The game holds no "exit": the load's check drops it before any replay.
    const std::vector<std::string> log = takeLog();
    const auto with = [&log](const std::string& text) {
        std::vector<std::string> found;
        for (const std::string& line : log)
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    };
    const std::vector<std::string> dropped = with("dropped what the game does not hold");
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_NE(dropped[0].find("the layer records: [exit]"), std::string::npos) << dropped[0];
    const std::vector<std::string> skipped = with("never recorded there; skipped");
    ASSERT_EQ(skipped.size(), 3u);
    EXPECT_NE(skipped[0].find("[var]"), std::string::npos);
    EXPECT_NE(skipped[1].find("[jump]"), std::string::npos);
    EXPECT_NE(skipped[2].find("[call]"), std::string::npos);
    EXPECT_EQ(value("t.injected"), "<none>");
    EXPECT_TRUE(core->getCallStack().empty());
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
}

// The message layers' part of a scene comes back through their module, and their records replay
// only text tags: the kinsoku record is replayed before the page, each on its own layer.
TEST_F(SceneSnapshotTest, MessageLayersComeBackAndTheirRecordsReplayOnlyTextTags) {
    boot({{"main.iet", "[stop]"}});
    live<std::deque<std::string>>("messageLayerStack") = {"", "name"};
    live<TweenLists>("textOutTweens")["msg"] = CTweenList{{0, true, 3, -40, 500, 20, true, 2, true}};
    live<std::string>("currentMessageLayer") = "msg";
    live<TagMap>("pageProhibitRecords")["name"] = block("exit", {});
    live<TagLists>("textRecords")["msg"] = {block("sceout", {}),
                                            block("var", {{"name", "t.injected"}, {"data", "1"}})};
    saveData().save("text.dat", false, false);
    live<std::deque<std::string>>("messageLayerStack").clear();
    live<TweenLists>("textOutTweens").clear();
    live<std::string>("currentMessageLayer") = "other";
    takeLog();

    ASSERT_FALSE(saveData().load("text.dat", false));
    // The "exit" the game never holds is dropped by the load's check; the "var" by the replay.
    const std::vector<std::string> log = takeLog();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                                return line.find("the records: [exit]") != std::string::npos;
                            }),
              1);
    std::vector<std::string> skipped;
    for (const std::string& line : log)
        if (line.find("text records hold the tag") != std::string::npos) skipped.push_back(line);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_NE(skipped[0].find("[var]"), std::string::npos);
    EXPECT_EQ(value("t.injected"), "<none>");
    EXPECT_EQ(live<std::deque<std::string>>("messageLayerStack"), (std::deque<std::string>{"", "name"}));
    EXPECT_EQ(live<TweenLists>("textOutTweens")["msg"].size(), 1u);
    EXPECT_EQ(live<std::string>("currentMessageLayer"), "msg");
    EXPECT_EQ(value("s.current_message_layer"), "msg");
    // The window-state tags are read, never run: the page's records stay as saved.
    EXPECT_EQ(live<TagLists>("textRecords")["msg"].size(), 2u);
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
}

// Without recorded music the music tag is not in the stream; a load then keeps the empty record.
TEST_F(SceneSnapshotTest, TheMusicTagIsSavedOnlyWhileMusicIsRecorded) {
    boot({{"main.iet", "[stop]"}});
    live<CScriptBlock>("bgmRecord") = block("splay", {{"file", "old.ogg"}});
    CSerializer serializer;
    saveData().takeSnapshot(serializer, false);
    std::shared_ptr<CMemory> bytes = serializer.finish();
    CSerializer reader;
    ASSERT_FALSE(reader.setBuffer(bytes));
    CScriptBlock music;
    EXPECT_TRUE(reader.load(music, 29));
    bool recorded = true;
    EXPECT_FALSE(reader.load(recorded, 28));
    EXPECT_FALSE(recorded);
}

// A stream whose file checks pass but whose fields do not read fails the load and changes nothing.
TEST_F(SceneSnapshotTest, ADamagedSceneStreamFailsTheLoadAndLeavesTheGame) {
    boot({{"main.iet", "[var name=score data=1][stop]"}});
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    // The macro-file list claims far more names than the stream holds.
    CSerializer writer;
    writer.save(true, 15);
    writer.save(int32_t{1000000}, 36);
    uint32_t hint = 64;
    ASSERT_FALSE(saveData().writeFile("cut.dat", writer, SAVE_KIND_SCENE, hint));
    core->getVariables().setString("score", "2");
    const CCaret caret = core->getCaret();

    EXPECT_TRUE(saveData().load("cut.dat", false));
    EXPECT_EQ(value("score"), "2");
    EXPECT_FALSE(live<bool>("hideAllowed"));
    EXPECT_EQ(core->getCaret().blockIndex, caret.blockIndex);
    EXPECT_EQ(core->getStatus(), CVelorin::STATUS_STOP);
}

// "onSave" runs before the snapshot and "onLoad" after the restore, under the name the save holds; a
// failing handler is logged, dropped, and the save goes on.
TEST_F(SceneSnapshotTest, LuaHandlersRunAroundSavesAndLoadsAndAFailingOneIsDropped) {
    boot({{"main.iet",
           "[stop]\n[lua]self:setEventHandler({ onSave = \"keep\", onLoad = \"restore\" })[/lua]"}});
    live<std::string>("luaOnSave") = "keep";
    live<std::string>("luaOnLoad") = "restore";
    lua->failing = {"keep"};
    takeLog();
    saveData().save("lua.dat", false, false);
    EXPECT_EQ(logWith("[Lua] onSave keep: no keep").size(), 1u);
    EXPECT_TRUE(live<std::string>("luaOnSave").empty());
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "lua.dat"));

    live<std::string>("luaOnLoad").clear();
    calls.clear();
    ASSERT_FALSE(saveData().load("lua.dat", false));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "call restore"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "call keep"), 0);
}

// The engine's own sound sets and tweens in place of the fixture's fakes, and sound files in the
// current directory.
class SceneSoundTest : public SceneSnapshotTest {
protected:
    void SetUp() override {
        SceneSnapshotTest::SetUp();
        clearPackCaches();
        sounds.write("tune.wav", wave(11025));
        boot({{"main.iet", "[stop]"}});
    }
    void TearDown() override {
        SceneSnapshotTest::TearDown();
        CTweenRegistry::getInstance().deleteAllTweens();
        clearPackCaches();
    }
    void adjustServices(CCoreServices& services) override {
        SceneSnapshotTest::adjustServices(services);
        const CCoreServices real = makeDefaultCoreServices();
        services.makeSoundSet = real.makeSoundSet;
        services.makeTweenRegistry = real.makeTweenRegistry;
    }
    // A mono 8-bit WAVE file of that many samples of silence at 11025 Hz.
    static std::string wave(uint32_t samples) {
        std::string file;
        const auto put = [&file](uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i) file += static_cast<char>((value >> (8 * i)) & 0xFF);
        };
        file += "RIFF";
        put(36 + samples, 4);
        file += "WAVEfmt ";
        put(16, 4);
        put(1, 2), put(1, 2), put(11025, 4), put(11025, 4), put(1, 2), put(8, 2);
        file += "data";
        put(samples, 4);
        file.append(samples, static_cast<char>(128));
        return file;
    }
    ISoundSet& music() { return *core->getSounds().getSets().bgm; }
    ISoundSet& effects() { return *core->getSounds().getSets().se; }
    int effectId(const std::string& name) {
        const int* id = core->getSounds().getSets().findEffect(name);
        return id ? *id : 0;
    }

    testing::CurrentTempDir sounds;
};

// The recorded music and looping effects play again after a load, with their recorded volume and
// pan, at the player's master volumes from the start. One that cannot start again (its file is gone) loses
// its record, so that a save made after this load does not bring back a sound the player heard stop. A
// looping voice, recorded as its voice tag, replays as nothing without a complaint about the record.
TEST_F(SceneSoundTest, RecordedSoundsPlayAgainAndOnesThatCannotLoseTheirRecords) {
    live<bool>("bgmRecorded") = true;
    live<CScriptBlock>("bgmRecord") = block("splay", {{"file", "tune"}, {"gain", "400"}, {"pan", "-200"}});
    TagMap& effectRecords = live<TagMap>("soundEffectRecords");
    effectRecords["rain"] =
        block("seplay", {{"id", "rain"}, {"file", "tune"}, {"loop", "1"}, {"gain", "700"}});
    effectRecords["gone"] = block("seplay", {{"id", "gone"}, {"file", "missing"}, {"loop", "1"}});
    effectRecords["v"] = block("voice", {{"id", "v"}, {"file", "tune"}, {"loop", "1"}});
    effectRecords["once"] = CScriptBlock();
    saveData().save("sounds.dat", false, false);
    core->getVariables().setInt("s.bgmvol", 300);
    core->getVariables().setInt("s.sevol", 0);
    takeLog();

    ASSERT_FALSE(saveData().load("sounds.dat", false));
    EXPECT_EQ(music().getMasterVolume(), 300);
    EXPECT_EQ(effects().getMasterVolume(), 0);
    ASSERT_NE(core->getSounds().getSets().musicId, 0);
    EXPECT_EQ(music().isPlaying(core->getSounds().getSets().musicId), 2);
    EXPECT_EQ(music().getVolume(core->getSounds().getSets().musicId), 400);
    EXPECT_EQ(music().getPan(core->getSounds().getSets().musicId), -200);
    ASSERT_NE(effectId("rain"), 0);
    EXPECT_EQ(effects().isPlaying(effectId("rain")), 2);
    EXPECT_EQ(effects().getVolume(effectId("rain")), 700);
    EXPECT_EQ(effectId("gone"), 0);
    EXPECT_EQ(effectId("v"), 0);
    const std::vector<std::string> log = takeLog();
    const auto linesWith = [&log](const std::string& text) {
        return std::count_if(log.begin(), log.end(), [&text](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    EXPECT_EQ(linesWith("[seplay file=\"missing\"]"), 1);
    EXPECT_EQ(linesWith("never recorded there"), 0);
    EXPECT_TRUE(live<bool>("bgmRecorded"));
    std::vector<std::string> kept;
    for (const auto& [id, tag] : live<TagMap>("soundEffectRecords")) kept.push_back(id);
    EXPECT_EQ(kept, (std::vector<std::string>{"once", "rain"}));

    // The music's file is gone too: the next load plays no music and keeps no music record.
    live<CScriptBlock>("bgmRecord").setAttribute("file", "missing");
    saveData().save("sounds.dat", false, false);
    ASSERT_FALSE(saveData().load("sounds.dat", false));
    EXPECT_EQ(core->getSounds().getSets().musicId, 0);
    EXPECT_FALSE(live<bool>("bgmRecorded"));
    EXPECT_NE(effectId("rain"), 0);
}

struct RepairCase {
    const char* name;
    const char* changedMacro;
    const char* message;
    // How far both positions move; a failed repair refuses the load instead.
    int32_t moveBy;
    bool loads = true;
};

// Printed as its name, not as the bytes of the row, which hold addresses.
void PrintTo(const RepairCase& c, std::ostream* out) { *out << c.name; }

class PositionRepairTest : public SceneSnapshotTest, public ::testing::WithParamInterface<RepairCase> {};

// The outer frame waits at the block after its call, "var" on line 3, and the current position at
// the block after the save, "stop". Blocks put above both move both to the block that stood there,
// on the same line or not; when that block changed, nothing stands for it: the repair fails, once
// said, and the load changes nothing (the game goes on where it was, not at a block that means
// something else).
TEST_P(PositionRepairTest, PositionsInAChangedScriptMoveToTheBlockThatStoodThere) {
    const RepairCase& param = GetParam();
    boot({{"main.iet", "[outer]\n[stop]"},
          {"macro.iet",
           "*outer\n[inner]\n[var name=t.back data=1]\n[return]\n*inner\n[save "
           "file=deep.dat]\n[stop]\n[return]\n"}});
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    ASSERT_EQ(core->getCallStack().size(), 2u);
    const int32_t savedFrame = core->getCallStack().back().blockIndex;
    const int32_t liveCaret = core->getCaret().blockIndex;
    const int32_t savedCaret = liveCaret - 1;
    core->getVariables().setInt("live", 1);

    (*files)["macro.iet"] = param.changedMacro;
    core->getLoader().clear();
    takeLog();
    EXPECT_EQ(saveData().load("deep.dat", false), !param.loads);
    EXPECT_EQ(logWith(param.message).size(), param.loads ? 2u : 1u);
    EXPECT_EQ(core->getCallStack().size(), 2u);
    EXPECT_EQ(core->getCallStack().back().blockIndex, savedFrame + param.moveBy);
    EXPECT_EQ(core->getCaret().blockIndex, param.loads ? savedCaret + param.moveBy : liveCaret);
    if (!param.loads) {
        EXPECT_EQ(core->getCaret().getStatus(), CVelorin::STATUS_STOP);
    }
    // The variables a load would have replaced.
    EXPECT_EQ(core->getVariables().getInt("live"), param.loads ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PositionRepairTest,
    ::testing::Values(
        RepairCase{"Moved",
                   "*outer\n[var name=t.a data=1][var name=t.b data=1][inner]\n[var name=t.back data=1]\n"
                   "[return]\n*inner\n[save file=deep.dat]\n[stop]\n[return]\n",
                   "ロードデータを自己修復しました file:macro.iet", 2},
        RepairCase{"MovedToAnotherLine",
                   "*outer\n\n[var name=t.a data=1]\n[var name=t.b data=1][inner]\n[var name=t.back data=1]\n"
                   "[return]\n*inner\n[save file=deep.dat]\n[stop]\n[return]\n",
                   "ロードデータを自己修復しました file:macro.iet", 2},
        RepairCase{"Changed",
                   "*outer\n[inner]\n[var name=t.back data=2]\n[return]\n"
                   "*inner\n[save file=deep.dat]\n[wait time=1]\n[return]\n",
                   "ロードデータの自己修復に失敗しました file:macro.iet", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A save of an earlier build holds no copy of the block at the current position. The caret's own
// copy may be a frame's, brought along by a return after an earlier load: it says nothing of where
// the caret stands, and the position stays.
TEST_F(SceneSnapshotTest, ACurrentPositionWithoutACopyOfItsOwnStays) {
    boot({{"main.iet", "[var name=t.a data=1]\n[save file=old.dat]\n[stop]\n[var name=t.after data=1]\n"}});
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    const CScriptBlock first = core->getLoader().find("main.iet")->blocks[0];
    testing::CCraftedScene scene(saveData());
    scene.at<CScriptBlock>("caretBlock").clear();
    scene.at<CCaret>("caret").positionBlock = first;
    CSerializer serializer;
    scene.write(serializer);
    uint32_t hint = 1024;
    ASSERT_FALSE(saveData().writeFile("old.dat", serializer, SAVE_KIND_SCENE, hint));
    const int32_t savedCaret = core->getCaret().blockIndex;

    takeLog();
    ASSERT_FALSE(saveData().load("old.dat", false));
    EXPECT_TRUE(logWith("ロードデータ").empty());
    EXPECT_EQ(core->getCaret().blockIndex, savedCaret);
}

// The end of a debug skip writes the scene in the untagged form and reads it straight back: every
// field, the optional ones included, must come back in the order it was written.
TEST_F(SceneSnapshotTest, TheDebugSkipsUntaggedSnapshotReadsBack) {
    boot({{"main.iet", "[var name=score data=3][splay file=none.ogg][stop]"}});
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    for (bool music : {false, true}) {
        live<bool>("bgmRecorded") = music;
        live<CScriptBlock>("bgmRecord") = block(music ? "splay" : "", {});
        CSerializer serializer;
        serializer.setRaw(true);
        saveData().takeSnapshot(serializer, true);
        std::shared_ptr<CMemory> snapshot = serializer.finish();
        serializer.reset();
        ASSERT_FALSE(serializer.setBuffer(snapshot));
        takeLog();
        saveData().restoreSnapshot(serializer);
        EXPECT_TRUE(logWith("does not read back").empty()) << "music recorded: " << music;
        EXPECT_EQ(value("score"), "3");
    }
}

}  // namespace
}  // namespace velorin
