// The save folder that start-up makes of each spelling of SAVEPATH, and what the save check then makes
// of a script copied beside the saves: the folder is the one the OS reaches, a script in a save folder
// of its own is never one of the game's (in the game folder it is, as any file copied there), and a
// SAVEPATH that leads out of its base is refused with one log line, the game folder taking the saves
// and nothing written above it.
#include "app/save_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/files/fs.h"
#include "platform/files/known_folders.h"
#include "save_core_test.h"

namespace velorin {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInSaveFolder = "lies in the save folder";

// "@" in a spelling stands for the scratch root's absolute path.
std::string expand(const std::string& text, const fs::path& root) {
    const size_t at = text.find('@');
    return at == std::string::npos ? text : text.substr(0, at) + root.string() + text.substr(at + 1);
}

// Everything below `folder`, as relative paths.
std::set<std::string> contents(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// A scratch root holding the game folder and what lies around it:
//   game/           the game, with its save/ folder; game/data/save a folder for a link to point at
//   game/here       a link to the game folder itself
//   game/savelink   a link to game/data/save
//   game/outlink    a link to elsewhere/
//   elsewhere/      a folder outside the game
//   alias           a link to game/, the game folder as a launcher may name it
class SaveFolderTest : public testing::SaveCoreTest {
protected:
    void SetUp() override {
        SaveCoreTest::SetUp();
        root = fs::canonical(dir.path());
        game = root / "game";
        fs::create_directories(game / "data/save");
        fs::create_directory(game / "save");
        fs::create_directories(root / "elsewhere");
        fs::create_directory_symlink(game, game / "here");
        fs::create_directory_symlink(game / "data/save", game / "savelink");
        fs::create_directory_symlink(root / "elsewhere", game / "outlink");
        fs::create_directory_symlink(game, root / "alias");
    }

    // Starts a game whose folder is `gameFolder` (as the command line names it) with the save folder
    // start-up worked out, as the program does.
    void start(const std::string& gameFolder, const CSaveFolder& saveFolder) {
        CDynamicVariables& settings = CDynamicVariables::getInstance();
        settings.set("GameDataPath", gameFolder);
        settings.set("SaveDataPath", saveFolder.path);
        settings.set("StartupLog", saveFolder.refusal);
        // The refusal is a level-1 line: a game maker sees it with the least the log holds.
        settings.set("ini.DebugLevel", 1);
        boot({{"main.iet", "[stop]"}});
    }

    size_t linesNaming(const std::string& text) {
        size_t count = 0;
        for (const std::string& line : takeLog()) count += line.find(text) != std::string::npos;
        return count;
    }

    fs::path root;
    fs::path game;
};

struct SpellingCase {
    const char* savePath;
    // The save folder relative to the game folder's real path; "" is the game folder itself.
    const char* folder;
    bool refused;
    // The names a crafted save could give for a script copied beside the saves.
    std::vector<const char*> names;
    // The game folder as the command line names it, relative to the root.
    const char* gameGiven = "game";
};

void PrintTo(const SpellingCase& c, std::ostream* out) {
    *out << "SAVEPATH=" << c.savePath << " in " << c.gameGiven;
}

class SaveFolderSpellingTest : public SaveFolderTest, public ::testing::WithParamInterface<SpellingCase> {};

TEST_P(SaveFolderSpellingTest, ResolvesOnceAndKeepsScriptsOfASaveFolderApartOut) {
    const SpellingCase& c = GetParam();
    const std::string savePath = expand(c.savePath, root);
    const std::string gameFolder = platform::toEnginePath((root / c.gameGiven).string());
    const std::set<std::string> around = contents(root);

    const CSaveFolder folder = workOutSaveFolder(savePath, -1, gameFolder);
    // A refused SAVEPATH leaves the saves in the game folder as the command line named it.
    const fs::path saves = c.refused || !*c.folder ? game : game / c.folder;
    const std::string expected = c.refused ? gameFolder : platform::toEnginePath(saves.string());
    EXPECT_EQ(folder.path, expected);
    EXPECT_EQ(!folder.refusal.empty(), c.refused) << folder.refusal;

    start(gameFolder, folder);
    EXPECT_EQ(linesNaming("SAVEPATH \"" + savePath + "\""), c.refused ? 1u : 0u);
    std::ofstream(saves / "notes.iet") << "*evil\n[lua]marker = 1[/lua]\n[return]\n";
    // In the game folder, the script is the game's.
    const char* why = *c.folder && !c.refused ? kInSaveFolder : "a script of the game";
    for (const char* name : c.names) {
        const char* found = core->getGameScripts().whyNotWritten(CODE_SCRIPT, name, core->runningGame());
        EXPECT_STREQ(found ? found : "a script of the game", why) << name;
    }
    EXPECT_EQ(core->getGameScripts().whyNotWritten(CODE_SCRIPT, "main.iet", core->runningGame()), nullptr);

    // What the game writes lands in that folder and nowhere else.
    saveData().save("slot.dat", false, true);
    for (const char* file : {"slot.dat", "saveg.dat", "system.dat"})
        EXPECT_TRUE(fs::exists(saves / file)) << file;
    std::set<std::string> now = contents(root);
    for (const std::string& name : around) now.erase(name);
    const std::string inside = fs::relative(saves, root).string() + "/";
    for (const std::string& name : now) EXPECT_EQ((name + "/").rfind(inside, 0), 0u) << name;
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
}

const std::vector<const char*> kOwnFolder = {"save/notes.iet",  "./save/notes.iet", ".//save/notes.iet",
                                             "save//notes.iet", "save/./notes",     "SAVE\\Notes.iet"};

INSTANTIATE_TEST_SUITE_P(
    Spellings, SaveFolderSpellingTest,
    ::testing::Values(
        SpellingCase{"./save", "save", false, kOwnFolder}, SpellingCase{".\\save", "save", false, kOwnFolder},
        SpellingCase{"save/.", "save", false, kOwnFolder},
        SpellingCase{"save/../save", "save", false, kOwnFolder},
        SpellingCase{"Save", "save", false, kOwnFolder},
        SpellingCase{".", "", false, {"notes.iet", "./notes.iet", "here/notes.iet"}},
        SpellingCase{"./", "", false, {"notes.iet"}}, SpellingCase{"@/game/save", "save", false, kOwnFolder},
        // Outside the game folder by its text, inside it by where it leads.
        SpellingCase{"@/alias/save", "save", false, kOwnFolder},
        SpellingCase{"@/elsewhere", "", true, {"notes.iet"}},
        SpellingCase{"here", "", false, {"notes.iet", "here/notes.iet"}},
        SpellingCase{"savelink",
                     "data/save",
                     false,
                     {"savelink/notes.iet", "data/save/notes.iet", "data/./save/notes"}},
        SpellingCase{"outlink", "", true, {"notes.iet"}}, SpellingCase{"..", "", true, {"notes.iet"}},
        SpellingCase{"save/../..", "", true, {"notes.iet"}},
        SpellingCase{"../elsewhere", "", true, {"notes.iet"}},
        // The game folder named through a link: compared where it leads.
        SpellingCase{"save", "save", false, kOwnFolder, "alias"},
        SpellingCase{".", "", false, {"notes.iet"}, "alias"},
        SpellingCase{"..", "", true, {"notes.iet"}, "alias"}),
    [](const auto& info) {
        std::string name;
        for (const char* c = info.param.savePath; *c; ++c) {
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
            name += *c == '.'    ? "Dot"
                    : *c == '/'  ? "Slash"
                    : *c == '\\' ? "Backslash"
                    : *c == '@'  ? "Root"
                                 : "";
        }
        return name + (std::string(info.param.gameGiven) == "game" ? "" : "_ThroughAlias");
    });

// Below a special folder, ".." out of it and an absolute path elsewhere are refused as out of the
// game folder; a link the player made inside it is followed; a folder this system lacks is refused.
TEST_F(SaveFolderTest, ASpecialFolderIsTheBaseThatMayNotBeLeft) {
    const fs::path data = root / "data";
    fs::create_directory(data);
    fs::create_directory_symlink(root / "elsewhere", data / "moved");
    ::setenv("XDG_DATA_HOME", data.string().c_str(), 1);
    const std::string gameFolder = platform::toEnginePath(game.string());
    struct Case {
        std::string savePath;
        int csidl;
        // The folder start-up settles on; the game folder when refused.
        fs::path folder;
    };
    const int kAppData = platform::CSIDL_APPDATA;
    const Case cases[] = {
        {"maker/game", kAppData, data / "maker/game"},
        {"maker/../x", kAppData, data / "x"},
        {"moved/saves", kAppData, root / "elsewhere/saves"},
        {"..", kAppData, game},
        {"maker/../../outside", kAppData, game},
        {(root / "outside").string(), kAppData, game},
        {"save", platform::CSIDL_WINDOWS, game},
    };
    for (const Case& c : cases) {
        const CSaveFolder folder = workOutSaveFolder(c.savePath, c.csidl, gameFolder);
        EXPECT_EQ(folder.path, platform::toEnginePath(c.folder.string())) << c.savePath;
        EXPECT_EQ(folder.refusal.empty(), c.folder != game) << c.savePath << ": " << folder.refusal;
        if (c.folder != game) {
            EXPECT_TRUE(fs::is_directory(c.folder)) << c.savePath;
        }
    }
    EXPECT_FALSE(fs::exists(root / "outside"));
    EXPECT_FALSE(fs::exists(root / "save"));
    ::unsetenv("XDG_DATA_HOME");
}

// A save folder "Save" beside a folder "save" of the game: a script handed over beside the saves is
// judged where its opener finds it, in the save folder, and the game's own folder keeps its scripts.
TEST_F(SaveFolderTest, ANameIsJudgedWhereItsOpenerFindsIt) {
    fs::create_directory(game / "Save");
    const std::string gameFolder = platform::toEnginePath(game.string());
    const CSaveFolder folder = workOutSaveFolder("Save", -1, gameFolder);
    ASSERT_EQ(folder.path, platform::toEnginePath((game / "Save").string()));
    start(gameFolder, folder);
    std::ofstream(game / "Save/evil.iet") << "*evil\n[lua]marker = 1[/lua]\n[return]\n";
    std::ofstream(game / "save/own.iet") << "[return]\n";
    for (const char* name : {"Save/evil.iet", "Save/evil", "Save//evil.iet"}) {
        const char* why = core->getGameScripts().whyNotWritten(CODE_SCRIPT, name, core->runningGame());
        EXPECT_STREQ(why ? why : "run", kInSaveFolder) << name;
    }
    EXPECT_EQ(core->getGameScripts().whyNotWritten(CODE_SCRIPT, "save/own.iet", core->runningGame()),
              nullptr);
}

// Without SAVEPATH the saves are in the game folder as the command line names it, and nothing is
// made.
TEST_F(SaveFolderTest, NoSavePathIsTheGameFolderAsGiven) {
    const std::string alias = platform::toEnginePath((root / "alias").string());
    const std::set<std::string> around = contents(root);
    const CSaveFolder folder = workOutSaveFolder("", -1, alias);
    EXPECT_EQ(folder.path, alias);
    EXPECT_EQ(folder.refusal, "");
    EXPECT_EQ(contents(root), around);
}

}  // namespace
}  // namespace velorin
