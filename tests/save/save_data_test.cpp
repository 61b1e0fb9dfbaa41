// The save-data manager on the real engine core: when the global and system files are written, what
// they carry, and that a load either takes a whole file or changes nothing.
#include "save/save_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files/fs.h"
#include "save/save_file.h"
#include "save_core_test.h"
#include "script/core_fixture.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

// Adds helpers over the test's own save folder and the engine log to the core fixture, so each
// test can check files on disk and logged lines.
class SaveDataTest : public testing::SaveCoreTest {
protected:
    // Disarms any write failure a test injected before the base teardown, so the injection cannot
    // reach a later test or the core's final writes.
    void TearDown() override {
        platform::failReplaceStep(0);
        SaveCoreTest::TearDown();
    }

    CVelorinVariables& variables() { return core->getVariables(); }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir.path() / name); }
    // A missing file reads as an empty string, because the stream fails and the iterator range is
    // then empty.
    std::string bytesOf(const std::string& name) const {
        std::ifstream in(dir.path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Removing a file that is not there is not an error, so this works whatever state the folder
    // is in; a later existence check then shows only writes made after this call.
    void removeGlobalFiles() {
        std::filesystem::remove(dir.path() / "saveg.dat");
        std::filesystem::remove(dir.path() / "system.dat");
    }
    // Each call takes the log it searches, so two calls in a row each see only the lines logged
    // since the previous take.
    bool logHas(const std::string& text) {
        for (const std::string& line : takeLog())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

// Only an s. variable changes before the click wait, and neither global file appears.
TEST_F(SaveDataTest, ClickWaitWritesNothingWhenOnlySystemVariablesChanged) {
    boot({{"main.iet", "[var name=s.only data=1][@]"}});
    ASSERT_TRUE(runUntil(CVelorin::STATUS_CLICK_WAIT));
    EXPECT_FALSE(exists("saveg.dat"));
    EXPECT_FALSE(exists("system.dat"));
}

// Sets one system, one global and one plain variable, so that one stop touches every kind the two
// global files and a scene save carry.
TEST_F(SaveDataTest, StopAfterAGlobalChangeWritesBothFilesAndClearsTheFlag) {
    boot({{"main.iet", "[var name=s.option data=on][var name=g.seen data=1][var name=plain data=1][stop]"}});
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    ASSERT_TRUE(exists("saveg.dat"));
    ASSERT_TRUE(exists("system.dat"));
    EXPECT_FALSE(variables().isGlobalDirty());

    // Nothing changed since: the next chance writes nothing.
    removeGlobalFiles();
    // With the last argument false, a save writes only what changed, and nothing has changed since
    // the stop.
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
    // A load returns false when it succeeds, as every call in these tests does.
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

// g. and s. variables and the read marks come back from the files written at the exit, while t.
// variables do not outlive the core.
TEST_F(SaveDataTest, ReadMarksAndVariablesSurviveARestartOfTheCore) {
    boot({{"main.iet", "[var name=g.count data=7][var name=s.volume data=3][var name=t.temp data=1][exit]"}});
    ASSERT_TRUE(runUntil(CVelorin::STATUS_END));
    const auto marks = core->getReadMarks();
    ASSERT_FALSE(marks.empty());
    // Destroys the first core, so the second boot can only learn these values from the files in
    // the same save folder.
    core.reset();
    boot({{"main.iet", "[exit]"}});
    EXPECT_EQ(value("g.count"), "7");
    EXPECT_EQ(value("s.volume"), "3");
    EXPECT_EQ(value("t.temp"), "<none>");
    EXPECT_EQ(core->getReadMarks(), marks);
}

// The file is named like the global file but written with the system kind and a map under tag 1,
// and it is loaded as a system file.
TEST_F(SaveDataTest, TheKindByteDecidesNotTheName) {
    boot({{"main.iet", "[stop]"}});
    CSerializer serializer;
    serializer.save(std::map<std::string, std::string>{{"s.fromx", "x"}}, 1);
    // A small starting hint that writeFile may raise to fit the stream.
    uint32_t hint = 16;
    ASSERT_FALSE(saveData().writeFile("saveg.dat", serializer, SAVE_KIND_SYSTEM, hint));
    core->getReadMarks()["main.iet"] = {0, 1};
    EXPECT_FALSE(saveData().load("saveg.dat", false));
    EXPECT_EQ(value("s.fromx"), "x");
    // The system load leaves the read-mark table alone, so it still holds the one entry set just
    // before.
    EXPECT_EQ(core->getReadMarks().size(), 1u);
}

TEST_F(SaveDataTest, ADamagedFileFailsTheLoadAndChangesNothing) {
    boot({{"main.iet", "[stop]"}});
    variables().setString("g.kept", "old");
    saveData().save("", false, true);
    const std::string good = bytesOf("saveg.dat");

    // A file that inflates and whose read marks read, but whose variables do not: still nothing of it.
    CSerializer halfGood;
    // Read marks under tag 1 read, but tag 2 holds a number where the variable map is expected.
    halfGood.save(std::map<std::string, std::set<int32_t>>{{"x.iet", {5}}}, 1);
    halfGood.save(int32_t(1000000), 2);
    const auto stream = halfGood.finish();
    std::string header;
    std::vector<uint8_t> body;
    // Encoded with a valid global header, so only the stream itself is wrong.
    ASSERT_FALSE(encodeSaveFile(*stream, SAVE_KIND_GLOBAL, header, body));

    std::string flipped = good;
    // Byte 20 lies past the 12-byte header, so this flips a bit inside the compressed body.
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
        // One known entry, so any read mark taken from a refused file would show as a second entry
        // or as x.iet.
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
    // The scene file does not exist, so the load fails, yet both global files are written even
    // though no global variable changed.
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
    // Step 3 is the body's write, after creating the file and writing its header.
    platform::failReplaceStep(3);  // the body's write
    saveData().save("", false, false);
    EXPECT_TRUE(platform::replaceStepFailed());
    EXPECT_TRUE(logHas("saveg.dat cannot be written"));
    // The flag stays set so that the next save chance tries the write again.
    EXPECT_TRUE(variables().isGlobalDirty());
    variables().setString("g.value", "unsaved");
    variables().setGlobalDirty(true);
    EXPECT_FALSE(saveData().load("saveg.dat", false));
    // The failed write kept the previous file, so the load restores the value saved before the
    // failure.
    EXPECT_EQ(value("g.value"), "old");

    variables().setString("g.value", "new");
    // The retry runs with no injected failure and clears the flag.
    saveData().save("", false, false);
    EXPECT_FALSE(variables().isGlobalDirty());
}

TEST_F(SaveDataTest, NamesOutsideTheSaveDirectoryAreRefused) {
    testing::TempDir outside;
    boot({{"main.iet", "[stop]"}});
    takeLog();
    // A relative name that climbs out of the save folder with "..", using the backslash separator
    // the engine accepts in save names.
    const std::string escape = "..\\" + outside.path().filename().string() + "\\x.dat";
    saveData().save(escape, false, false);
    // An absolute path outside the save folder is refused the same way.
    saveData().save((outside.path() / "y.dat").string(), false, false);
    EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
    EXPECT_TRUE(logHas("leaves the save directory"));
    EXPECT_TRUE(saveData().load(escape, false));
    EXPECT_TRUE(logHas("leaves the save directory"));
}

// The save folder as the game folder (the default): a save tag whose name a save's variables gave
// never replaces the game's scripts or settings; the slot beside them is written.
TEST_F(SaveDataTest, ASaveNeverReplacesTheGamesCodeOrSettings) {
    CDynamicVariables::getInstance().set("GameDataPath", dir.path().string());
    // The save folder is also the game folder and the current directory, so a save name can point
    // at the game's own files.
    testing::CurrentDirectory inGame(dir.path());
    dir.write("main.iet", "[stop]");
    dir.write("system.ini", "[ini]");
    // The refused names differ in case from the files on disk and one comes from a variable, so
    // the check goes by extension regardless of case.
    boot({{"main.iet",
           "[var name=f data=MAIN.IET][save file=$f][save file=System.ini][save file=slot.dat][stop]"}});
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    EXPECT_EQ(bytesOf("main.iet"), "[stop]");
    EXPECT_EQ(bytesOf("system.ini"), "[ini]");
    EXPECT_EQ(bytesOf("slot.dat").substr(0, 4), "BOWS");
    EXPECT_EQ(takeLogWith("not written"),
              (std::vector<std::string>{
                  "save file MAIN.IET: the engine runs .iet files as scripts; not written",
                  "save file System.ini: the engine reads .ini files as settings; not written",
              }));
    // A refused or finished write leaves no temporary file in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(SaveDataTest, SceneSavesAreFilesOfTheirOwnKindInTheSaveDirectory) {
    boot({{"main.iet", "[stop]"}});
    removeGlobalFiles();
    // A backslash in the name becomes a subfolder, which the write creates.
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
    // A raw stream of about 50000 bytes: the hint doubles from 20480 to 40960, still too small,
    // then to 81920.
    big.save(std::string(50000 - 4 - 8, 'x'));
    uint32_t hint = saveData().getSceneSizeHint();
    ASSERT_FALSE(saveData().writeFile("big.dat", big, SAVE_KIND_SCENE, hint));
    EXPECT_EQ(hint, 81920u);
    CSerializer small;
    // An empty stream fits the current hint, which stays where it is rather than shrinking.
    ASSERT_FALSE(saveData().writeFile("small.dat", small, SAVE_KIND_SCENE, hint));
    EXPECT_EQ(hint, 81920u);
    CSerializer failing;
    failing.setRaw(true);
    failing.save(std::string(200000, 'y'));
    // Step 1 fails the creation, so the 200000-byte stream that would double the hint twice leaves
    // it unchanged, because the hint only grows on a write that succeeds.
    platform::failReplaceStep(1);
    EXPECT_TRUE(saveData().writeFile("failing.dat", failing, SAVE_KIND_SCENE, hint));
    EXPECT_EQ(hint, 81920u);
}

// The records of every owner start empty at each boot: a new game never replays the old one's tags.
TEST_F(SaveDataTest, RecordsAreEmptiedByEveryBoot) {
    using TagLists = std::map<std::string, std::vector<CScriptBlock>>;
    boot({{"main.iet", "[stop]"}});
    // live hands back the field where its owner keeps it, so these writes fill the running game's
    // records directly.
    live<TagLists>("textRecords")["message"].push_back(CScriptBlock("print", "data", "a,b"));
    live<TagLists>("layerRecords")["bg"] = {CScriptBlock("lyc", "id", "bg")};
    live<bool>("bgmRecorded") = true;
    live<std::map<std::string, CScriptBlock>>("soundEffectRecords")["rain"] =
        CScriptBlock("seplay", "id", "rain");
    live<std::map<std::string, CScriptBlock>>("prohibitRecords")["message"] =
        CScriptBlock("prohibit", "id", "x");
    // A second boot of the same core, which returns false when it succeeds.
    ASSERT_FALSE(core->boot(true));
    EXPECT_TRUE(live<TagLists>("textRecords").empty());
    EXPECT_TRUE(live<TagLists>("layerRecords").empty());
    EXPECT_FALSE(live<bool>("bgmRecorded"));
    EXPECT_TRUE((live<std::map<std::string, CScriptBlock>>("soundEffectRecords").empty()));
    EXPECT_TRUE((live<std::map<std::string, CScriptBlock>>("prohibitRecords").empty()));
}

}  // namespace
}  // namespace velorin
