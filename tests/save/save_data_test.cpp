// The save-data manager on the real engine core: when the global and system files are written, what
// they carry, and that a load either takes a whole file or changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/fs.h"
#include "save/manager/save_data.h"
#include "save/save_file.h"
#include "script/core_fixture.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

class SaveDataTest : public testing::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        CDynamicVariables::getInstance().set("SaveDataPath", dir.path().string());
    }
    void TearDown() override {
        platform::failReplaceStep(0);
        CoreTest::TearDown();
    }
    void adjustServices(CCoreServices& services) override {
        services.makeSaveData = [](CVelorin& engine) { return std::make_shared<CSaveData>(engine); };
    }

    CSaveData& saveData() { return static_cast<CSaveData&>(core->getSaveData()); }
    CVelorinVariables& variables() { return core->getVariables(); }
    std::string value(const std::string& name) {
        CVariant* found = variables().find(name);
        return found ? found->getString() : "<none>";
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir.path() / name); }
    std::string bytesOf(const std::string& name) const {
        std::ifstream in(dir.path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void removeGlobalFiles() {
        std::filesystem::remove(dir.path() / "saveg.dat");
        std::filesystem::remove(dir.path() / "system.dat");
    }
    bool logHas(const std::string& text) {
        for (const std::string& line : takeLog())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    testing::TempDir dir;
};

TEST_F(SaveDataTest, ClickWaitWritesNothingWhenOnlySystemVariablesChanged) {
    boot({{"main.iet", "[var name=s.only data=1][@]"}});
    ASSERT_TRUE(runUntil(CVelorin::STATUS_CLICK_WAIT));
    EXPECT_FALSE(exists("saveg.dat"));
    EXPECT_FALSE(exists("system.dat"));
}

TEST_F(SaveDataTest, StopAfterAGlobalChangeWritesBothFilesAndClearsTheFlag) {
    boot({{"main.iet", "[var name=s.option data=on][var name=g.seen data=1][var name=plain data=1][stop]"}});
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    ASSERT_TRUE(exists("saveg.dat"));
    ASSERT_TRUE(exists("system.dat"));
    EXPECT_FALSE(variables().isGlobalDirty());

    // Nothing changed since: the next chance writes nothing.
    removeGlobalFiles();
    saveData().save("", false, false);
    EXPECT_FALSE(exists("saveg.dat"));

    // What each file carries comes back over later changes; what it lacks stays as it is.
    saveData().save("", false, true);
    const auto marks = core->getReadMarks();
    variables().setString("g.seen", "2");
    variables().setString("g.later", "kept");
    variables().setString("s.option", "off");
    variables().erase("plain");
    core->getReadMarks()["other.iet"] = {1};
    EXPECT_FALSE(saveData().load("saveg.dat", false));
    EXPECT_EQ(value("g.seen"), "1");
    EXPECT_EQ(value("g.later"), "kept");
    EXPECT_EQ(core->getReadMarks(), marks) << "the file's table replaces the engine's";
    EXPECT_EQ(value("s.option"), "off") << "system variables travel in system.dat";
    EXPECT_FALSE(saveData().load("system.dat", false));
    EXPECT_EQ(value("s.option"), "on");
    EXPECT_EQ(value("plain"), "<none>") << "game variables travel in scene saves only";
    EXPECT_EQ(saveData().getVersion(), 1002);
}

TEST_F(SaveDataTest, ReadMarksAndVariablesSurviveARestartOfTheCore) {
    boot({{"main.iet", "[var name=g.count data=7][var name=s.volume data=3][var name=t.temp data=1][exit]"}});
    ASSERT_TRUE(runUntil(CVelorin::STATUS_END));
    const auto marks = core->getReadMarks();
    ASSERT_FALSE(marks.empty());
    core.reset();
    boot({{"main.iet", "[exit]"}});
    EXPECT_EQ(value("g.count"), "7");
    EXPECT_EQ(value("s.volume"), "3");
    EXPECT_EQ(value("t.temp"), "<none>");
    EXPECT_EQ(core->getReadMarks(), marks);
}

TEST_F(SaveDataTest, TheKindByteDecidesNotTheName) {
    boot({{"main.iet", "[stop]"}});
    CSerializer serializer;
    serializer.save(std::map<std::string, std::string>{{"s.fromx", "x"}}, 1);
    uint32_t hint = 16;
    ASSERT_FALSE(saveData().writeFile("saveg.dat", serializer, SAVE_KIND_SYSTEM, hint));
    core->getReadMarks()["main.iet"] = {0, 1};
    EXPECT_FALSE(saveData().load("saveg.dat", false));
    EXPECT_EQ(value("s.fromx"), "x");
    EXPECT_EQ(core->getReadMarks().size(), 1u);
}

TEST_F(SaveDataTest, ADamagedFileFailsTheLoadAndChangesNothing) {
    boot({{"main.iet", "[stop]"}});
    variables().setString("g.kept", "old");
    saveData().save("", false, true);
    const std::string good = bytesOf("saveg.dat");

    // A file that inflates and whose read marks read, but whose variables do not: still nothing of it.
    CSerializer halfGood;
    halfGood.save(std::map<std::string, std::set<int32_t>>{{"x.iet", {5}}}, 1);
    halfGood.save(int32_t(1000000), 2);
    const auto stream = halfGood.finish();
    std::string header;
    std::vector<uint8_t> body;
    ASSERT_FALSE(encodeSaveFile(*stream, SAVE_KIND_GLOBAL, header, body));

    std::string flipped = good;
    flipped[20] ^= 0x10;
    const std::pair<const char*, std::string> files[] = {
        {"truncated", good.substr(0, good.size() - 3)},
        {"bit-flipped", flipped},
        {"oversized", good + std::string(100, '\0')},
        {"damaged stream", header + std::string(body.begin(), body.end())},
    };
    for (const auto& [what, bytes] : files) {
        dir.write("saveg.dat", bytes);
        variables().setString("g.kept", "now");
        core->getReadMarks() = {{"main.iet", {0}}};
        EXPECT_TRUE(saveData().load("saveg.dat", false)) << what;
        EXPECT_EQ(value("g.kept"), "now") << what;
        EXPECT_EQ(core->getReadMarks().size(), 1u) << what;
        EXPECT_EQ(core->getReadMarks().count("x.iet"), 0u) << what;
    }
    // The game goes on, and the next save replaces the damaged file.
    saveData().save("", false, true);
    variables().setString("g.kept", "later");
    EXPECT_FALSE(saveData().load("saveg.dat", false));
    EXPECT_EQ(value("g.kept"), "now");
}

TEST_F(SaveDataTest, LoadingAMissingSceneWritesTheGlobalFilesFirst) {
    boot({{"main.iet", "[stop]"}});
    removeGlobalFiles();
    EXPECT_TRUE(saveData().load("nothing.dat", true));
    EXPECT_TRUE(exists("saveg.dat"));
    EXPECT_TRUE(exists("system.dat"));
}

TEST_F(SaveDataTest, AFailedWriteIsLoggedKeepsTheOldFileAndIsTriedAgain) {
    boot({{"main.iet", "[stop]"}});
    variables().setString("g.value", "old");
    saveData().save("", false, true);
    takeLog();
    variables().setString("g.value", "new");
    platform::failReplaceStep(3);  // the body's write
    saveData().save("", false, false);
    EXPECT_TRUE(platform::replaceStepFailed());
    EXPECT_TRUE(logHas("saveg.dat cannot be written"));
    EXPECT_TRUE(variables().isGlobalDirty());
    variables().setString("g.value", "unsaved");
    variables().setGlobalDirty(true);
    EXPECT_FALSE(saveData().load("saveg.dat", false));
    EXPECT_EQ(value("g.value"), "old");

    variables().setString("g.value", "new");
    saveData().save("", false, false);
    EXPECT_FALSE(variables().isGlobalDirty());
}

TEST_F(SaveDataTest, NamesOutsideTheSaveDirectoryAreRefused) {
    testing::TempDir outside;
    boot({{"main.iet", "[stop]"}});
    takeLog();
    const std::string escape = "..\\" + outside.path().filename().string() + "\\x.dat";
    saveData().save(escape, false, false);
    saveData().save((outside.path() / "y.dat").string(), false, false);
    EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
    EXPECT_TRUE(logHas("leaves the save directory"));
    EXPECT_TRUE(saveData().load(escape, false));
    EXPECT_TRUE(logHas("leaves the save directory"));
}

TEST_F(SaveDataTest, SceneSavesAreFilesOfTheirOwnKindInTheSaveDirectory) {
    boot({{"main.iet", "[stop]"}});
    removeGlobalFiles();
    saveData().save("slot\\01.dat", true, false);
    ASSERT_TRUE(exists("slot/01.dat"));
    EXPECT_EQ(bytesOf("slot/01.dat").substr(0, 4), "BOWS");
    EXPECT_FALSE(exists("saveg.dat")) << "no global variable changed";
    EXPECT_FALSE(saveData().load("slot\\01.dat", false));
}

TEST_F(SaveDataTest, SizeHintsDoubleUntilTheyHoldTheStreamAndNeverShrink) {
    boot({{"main.iet", "[stop]"}});
    EXPECT_EQ(saveData().getSceneSizeHint(), 20480u);
    CSerializer big;
    big.setRaw(true);
    big.save(std::string(50000 - 4 - 8, 'x'));
    uint32_t hint = saveData().getSceneSizeHint();
    ASSERT_FALSE(saveData().writeFile("big.dat", big, SAVE_KIND_SCENE, hint));
    EXPECT_EQ(hint, 81920u);
    CSerializer small;
    ASSERT_FALSE(saveData().writeFile("small.dat", small, SAVE_KIND_SCENE, hint));
    EXPECT_EQ(hint, 81920u);
    CSerializer failing;
    failing.setRaw(true);
    failing.save(std::string(200000, 'y'));
    platform::failReplaceStep(1);
    EXPECT_TRUE(saveData().writeFile("failing.dat", failing, SAVE_KIND_SCENE, hint));
    EXPECT_EQ(hint, 81920u);
}

TEST_F(SaveDataTest, RecordsAreEmptiedByEveryBootAndListAMessageLayer) {
    boot({{"main.iet", "[stop]"}});
    CSaveRecords& records = saveData().getRecords();
    std::vector<std::string> fonts{"untouched"};
    std::vector<std::string> tags;
    EXPECT_TRUE(saveData().getMessageTagRecord("message", fonts, tags));
    EXPECT_EQ(fonts, std::vector<std::string>{"untouched"});

    records.textRecords["message"].push_back(CScriptBlock("print", "data", "a,b"));
    records.fontStackRecords["message"].emplace_back();
    ASSERT_FALSE(saveData().getMessageTagRecord("message", fonts, tags));
    EXPECT_EQ(fonts, std::vector<std::string>{CFontProperty().toString()});
    EXPECT_EQ(tags, std::vector<std::string>{"print,data,a\\,b"});

    records.layerRecords.setTag("bg", CScriptBlock("lyc", "id", "bg"));
    records.bgmRecorded = true;
    ASSERT_EQ(saveData().getLayerTagRecords(), &records.layerRecords);
    ASSERT_FALSE(core->boot(true));
    EXPECT_TRUE(records.textRecords.empty());
    EXPECT_TRUE(records.layerRecords.getRecords().empty());
    EXPECT_FALSE(records.bgmRecorded);
}

}  // namespace
}  // namespace velorin
