// The file guard: which names a script (or a save's variables, or a server) may write, in a game with
// a root pack, a folder pack, a script on disk and its program, with its save folder in each place
// it can be; and where a read of a script's name may come from.
#include "foundation/file_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/dynamic_variables.h"
#include "foundation/pack_file.h"
#include "foundation/pack_writer.h"
#include "platform/fs.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

using testing::buildPack;
using testing::CurrentTempDir;
using testing::TempDir;
using testing::writeBytes;

// A name and the words its refusal must contain; null when the write may happen.
struct Case {
    const char* name;
    const char* why;
};

class FileGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        CDynamicVariables::releaseInstance();
        clearPackCaches();
        gamePath = platform::toEnginePath(game.path().string());
        ASSERT_FALSE(writeBytes(
            "root.pfs",
            buildPack({{"chapter.iet", "[s]"}, {"data\\bg.png", "png"}, {"save\\shadow.png", "png"}})));
        ASSERT_FALSE(writeBytes("voice.pfs", buildPack({{"a.ogg", "ogg"}})));
        game.write("scene.iet", "[s]");
        game.write("velorin", "the program");
        rootPackPath = "root.pfs";
        CDynamicVariables::getInstance().set("ApplicationPath", gamePath + "\\velorin");
    }
    void TearDown() override {
        CDynamicVariables::releaseInstance();
        clearPackCaches();
        rootPackPath = "root.pfs";
    }

    void expectCases(const CFileRoots& roots, const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("save folder ") + roots.save + ", name " + c.name);
            const char* why = refuseWrite(roots, c.name);
            if (!c.why) {
                EXPECT_EQ(why, nullptr) << why;
                continue;
            }
            ASSERT_NE(why, nullptr);
            EXPECT_NE(std::string(why).find(c.why), std::string::npos) << why;
        }
    }

    // The game folder is the current directory, as in a run.
    CurrentTempDir game;
    std::string gamePath;
};

TEST_F(FileGuardTest, TheSaveFolderIsTheGameFolder) {
    expectCases({gamePath, gamePath},
                {
                    {"save01.dat", nullptr},
                    {"dl/x.png", nullptr},
                    {"data\\new.png", nullptr},
                    {"main.iet.bak", nullptr},
                    {"chapter.txt", nullptr},
                    // Code and settings by their kind, whatever the case.
                    {"main.iet", ".iet"},
                    {"MAIN.IET", ".iet"},
                    {"sub\\Main.Iet", ".iet"},
                    {"./main.iet", ".iet"},
                    {"system.ini", ".ini"},
                    {"Tag.INI", ".ini"},
                    {"init.lua", ".lua"},
                    {"root.pfs", "packs"},
                    {"Other.PFS", "packs"},
                    {"root.pfs.000", "patch volumes"},
                    {"x.999", "patch volumes"},
                    {"plug.dll", "plug-ins"},
                    {"libplug.so", "plug-ins"},
                    {"PLUG.SO", "plug-ins"},
                    {"velorin", "program"},
                    // What a pack holds: a file on disk would be read in its place.
                    {"data/bg.png", "pack of the game holds"},
                    {"DATA\\BG.PNG", "pack of the game holds"},
                    {"./data//bg.png", "pack of the game holds"},
                    {"voice\\a.ogg", "pack of the game holds"},
                    {"Voice/A.OGG", "pack of the game holds"},
                    // Names the game's own jumps would open before the script with ".iet".
                    {"chapter", "with .iet"},
                    {"Chapter", "with .iet"},
                    {"scene", "with .iet"},
                    // A pack file in place of the folder pack's own.
                    {"voice", "with .pfs"},
                    // Outside the save folder.
                    {"", "leaves the save directory"},
                    {"../x.dat", "leaves the save directory"},
                    {"sub/../main.iet", "leaves the save directory"},
                    {"/etc/x", "leaves the save directory"},
                    {"c:x.dat", "leaves the save directory"},
                    {"a.dat:stream", "leaves the save directory"},
                });
    // However the folder is spelt.
    expectCases({gamePath + "\\", gamePath + "/./"},
                {{"data/bg.png", "pack of the game holds"}, {"a.dat", nullptr}});
    expectCases({"", ""}, {{"chapter", "with .iet"}, {"a.dat", nullptr}});
}

TEST_F(FileGuardTest, TheSaveFolderLiesInTheGameFolder) {
    std::filesystem::create_directory("save");
    expectCases({gamePath, gamePath + "\\save"}, {
                                                     {"data\\bg.png", nullptr},
                                                     {"chapter", nullptr},
                                                     {"voice", nullptr},
                                                     {"shadow.png", "pack of the game holds"},
                                                     {"main.iet", ".iet"},
                                                 });
}

TEST_F(FileGuardTest, TheSaveFolderIsAFolderOfItsOwn) {
    TempDir elsewhere;
    const std::string save = platform::toEnginePath(elsewhere.path().string());
    expectCases({gamePath, save}, {
                                      {"data\\bg.png", nullptr},
                                      {"chapter", nullptr},
                                      {"voice", nullptr},
                                      {"velorin", nullptr},
                                      {"main.iet", ".iet"},
                                      {"system.ini", ".ini"},
                                  });
    // A folder of its own that is a link to the game folder is the game folder.
    std::filesystem::create_directory_symlink(game.path(), elsewhere.path() / "linked");
    expectCases({gamePath, save + "\\linked"}, {
                                                   {"data\\bg.png", "pack of the game holds"},
                                                   {"chapter", "with .iet"},
                                                   {"velorin", "program"},
                                                   {"slot.dat", nullptr},
                                               });
}

TEST_F(FileGuardTest, WritesGoIntoTheSaveFolder) {
    struct Join {
        const char* save;
        const char* name;
        const char* path;  // "" when refused
    };
    const Join joins[] = {
        {"save\\", "a.txt", "save\\a.txt"},
        {"save", "dir\\sub/a.txt", "save\\dir\\sub/a.txt"},
        {"save/", "..a\\b..", "save\\..a\\b.."},
        {"", "a.txt", "a.txt"},
        {"save", "..", ""},
        {"save", "..\\a.txt", ""},
        {"save", "dir/../../a.txt", ""},
        {"save", "dir\\..", ""},
        {"save", "\\etc\\a", ""},
        {"save", "C:\\a.txt", ""},
        {"save", "", ""},
        {"save", "x.iet", ""},
    };
    for (const Join& j : joins) {
        const char* why = nullptr;
        EXPECT_EQ(writablePath({gamePath, j.save}, j.name, &why), j.path) << j.save << " " << j.name;
        EXPECT_EQ(why == nullptr, *j.path != '\0') << j.name;
    }
    EXPECT_EQ(refusalNote("x.iet", "why"), " (x.iet: why)");
}

// A read takes game data (a path inside the game) or a file of the save folder named with the
// folder's own path; nothing else, so that a name built from a save's variables reads no other file.
TEST_F(FileGuardTest, ReadsAreGameDataOrTheSaveFolder) {
    struct Read {
        const char* name;
        ReadSource source;
        const char* path;
    };
    const Read reads[] = {
        {"data\\a.txt", ReadSource::GAME_DATA, "data\\a.txt"},
        {"save\\a.txt", ReadSource::GAME_DATA, "save\\a.txt"},
        {"/game/save\\a.txt", ReadSource::SAVE_FOLDER, "/game/save\\a.txt"},
        {"/game/save/sub/a.txt", ReadSource::SAVE_FOLDER, "/game/save\\sub/a.txt"},
        {"/game\\save\\a.txt", ReadSource::SAVE_FOLDER, "/game/save\\a.txt"},
        {"/game/save\\..\\main.iet", ReadSource::REFUSED, ""},
        {"/game/saved\\a.txt", ReadSource::REFUSED, ""},
        {"/game/save\\", ReadSource::REFUSED, ""},
        {"/etc/hostname", ReadSource::REFUSED, ""},
        {"../../../../etc/hostname", ReadSource::REFUSED, ""},
        {"data/../../x", ReadSource::REFUSED, ""},
        {"C:\\a.txt", ReadSource::REFUSED, ""},
        {"", ReadSource::REFUSED, ""},
    };
    for (const Read& r : reads) {
        std::string path = "stale";
        EXPECT_EQ(readablePath({"/game", "/game/save\\"}, r.name, path), r.source) << r.name;
        EXPECT_EQ(path, r.path) << r.name;
    }
}

}  // namespace
}  // namespace velorin
