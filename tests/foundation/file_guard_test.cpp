// The file guard: which names a script (or a save's variables, or a server) may write, in a game with
// a root pack, a folder pack, a script on disk and its program, with its save folder in each place
// it can be; and where a read of a script's name may come from.
#include "foundation/file_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/dynamic_variables.h"
#include "foundation/pack_file.h"
#include "foundation/pack_writer.h"
#include "foundation/text.h"
#include "platform/files/fs.h"
#include "platform/system/charset.h"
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
        platform::setGameCharset(kCharsetShiftJis);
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

// A name is judged as the OS makes it: empty and "." levels count for nothing, and no file or new
// folder takes a name that a file system drops a trailing dot or space from, nor a folder a code name.
TEST_F(FileGuardTest, NamesAreJudgedAsTheOsMakesThem) {
    std::filesystem::create_directories("shipped.ini");
    std::filesystem::create_directories("old. ");
    expectCases({gamePath, gamePath}, {
                                          {"sub//x.iet", ".iet"},
                                          {"sub/./x.iet", ".iet"},
                                          {"x.iet/.", ".iet"},
                                          {"x.iet.", "ends in a dot or a space"},
                                          {"x.iet ", "ends in a dot or a space"},
                                          {"chap.iet.", "ends in a dot or a space"},
                                          {"notes.", "ends in a dot or a space"},
                                          {"sub/notes.txt./", "ends in a dot or a space"},
                                          {"x.iet/..png", "a folder it would make"},
                                          {"new/x.LUA/a.png", "a folder it would make"},
                                          {"new./a.png", "ends in a dot or a space"},
                                          {"sub//notes.txt", nullptr},
                                          {"sub/./notes.txt", nullptr},
                                          {"..png", nullptr},
                                          // Folders that are there already are not made by the write.
                                          {"shipped.ini/a.dat", nullptr},
                                          {"old. /a.dat", nullptr},
                                      });
}

// A save folder that holds the game folder (a launcher's data folder with the game below it) is the
// game's data, as a save folder that is the game folder is: the game's own Lua files are its code.
TEST_F(FileGuardTest, ASaveFolderHoldingTheGameIsTheGamesData) {
    game.write("game/util.lua", "x = 1");
    const std::string save = gamePath;
    const CFileRoots roots{gamePath + "\\game", save};
    for (const char* name : {"util.lua", "./util.lua"}) {
        const std::optional<platform::CGuardedPath> code = CFileGuard::codePath(roots, name);
        ASSERT_TRUE(code) << name;
        EXPECT_FALSE(code->inSaveFolder()) << name;
    }
    // Writes there land among the game's files and are judged as in the game folder.
    game.write("game/chapter.iet", "[s]");
    expectCases(roots, {{"game/chapter", "with .iet"}, {"game/notes.txt", nullptr}, {"notes.txt", nullptr}});
}

// However long a refused name is, the line keeps its reason.
TEST_F(FileGuardTest, ALongNameKeepsItsReason) {
    const std::string name = std::string(20000, 'a') + ".iet";
    const char* why = refuseWrite({gamePath, gamePath}, name);
    ASSERT_NE(why, nullptr);
    const std::string note = refusalNote(name, why);
    EXPECT_LT(note.size(), 1200u);
    EXPECT_NE(note.find("20004 bytes"), std::string::npos) << note;
    EXPECT_NE(note.find(why), std::string::npos) << note;
}

TEST_F(FileGuardTest, WritesGoIntoTheSaveFolder) {
    struct Join {
        const char* save;
        const char* name;
        const char* relative;  // below the save folder; "" when refused
    };
    game.write("save/keep.txt", "");
    const Join joins[] = {
        {"save\\", "a.txt", "a.txt"},
        {"save", "dir\\sub/a.txt", "dir/sub/a.txt"},
        {"save/", "..a\\b", "..a/b"},
        // Some file systems drop a trailing dot: "b.." would land as "b".
        {"save/", "..a\\b..", ""},
        {"save", ".\\a.txt", "a.txt"},
        {"SAVE", "KEEP.TXT", "keep.txt"},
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
        SCOPED_TRACE(std::string(j.save) + " " + j.name);
        const char* why = nullptr;
        const std::optional<platform::CGuardedPath> path =
            CFileGuard::writePath({gamePath, j.save}, j.name, &why);
        ASSERT_EQ(path.has_value(), *j.relative != '\0') << (why ? why : "");
        EXPECT_EQ(why == nullptr, path.has_value());
        if (!path) continue;
        EXPECT_TRUE(path->inSaveFolder());
        const std::filesystem::path folder = std::string(j.save).empty() ? game.path() : game.path() / "save";
        EXPECT_EQ(path->folder(), std::filesystem::canonical(folder).string());
        EXPECT_EQ(path->relative(), j.relative);
    }
    EXPECT_EQ(refusalNote("x.iet", "why"), " (x.iet: why)");
    EXPECT_EQ(refusalNote(std::string("x.iet\0.png", 10), "why"), " (x.iet\\x00.png: why)");
}

// A NUL ends the name where the OS reads it, and other control bytes are no part of a file name the
// game would make: each is refused before anything is judged, for every writer and reader. The
// native loader's module names count as code whatever their case.
TEST_F(FileGuardTest, ControlBytesAndModuleNamesAreRefused) {
    const CFileRoots roots{gamePath, "save"};
    // "chapter.iet" is a script that only the game's pack holds.
    const std::string names[] = {std::string("X.iet\0.png", 10),
                                 std::string("chapter.iet\0.dat", 16),
                                 std::string("plug.so\0.dat", 12),
                                 std::string("a\0", 2),
                                 "a\nb.png",
                                 "a\x1f.dat",
                                 "\tname.txt"};
    for (const std::string& name : names) {
        SCOPED_TRACE(refusalNote(name, ""));
        const char* why = nullptr;
        EXPECT_FALSE(CFileGuard::writePath(roots, name, &why));
        ASSERT_NE(why, nullptr);
        EXPECT_NE(std::string(why).find("control"), std::string::npos) << why;
        EXPECT_FALSE(CFileGuard::readPath(roots, name));
        EXPECT_FALSE(CFileGuard::savedPath(roots, name));
        EXPECT_FALSE(CFileGuard::codePath(roots, name));
    }
    // The dynamic linker loads a library by any name that holds ".so" or ".dll" as an extension.
    expectCases(roots, {{"plug.so", "plug-in"},
                        {"libplug.SO", "plug-in"},
                        {"x.Dll", "plug-in"},
                        {"libplug.so.1.0", "plug-in"},
                        {"dir/libhelper.So.1", "plug-in"},
                        {"plug.so.txt", "plug-in"},
                        {"x.dll.bak", "plug-in"},
                        // The OS takes the last level that is a name.
                        {"plug.so/", "plug-in"},
                        {"plug.so\\.\\", "plug-in"},
                        {"main.iet/.", ".iet"},
                        {"plugso", nullptr},
                        {"so", nullptr},
                        {"x.iso", nullptr},
                        {"x.sox.1", nullptr}});
}

// Native code or a pack under a name that does not say so is still native code or a pack: its first
// bytes decide, and through a link too. The lookup reads a pack by any leading folder of a name.
TEST_F(FileGuardTest, ExecutableObjectsAndPacksAreNeverReplaced) {
    game.write("save/helper.bin", std::string("\x7f"
                                              "ELF\x02\x01\x01",
                                              7));
    game.write("save/tool.dat", "MZ\x90");
    game.write("save/elves.txt", "ELF");
    game.write("save/m.txt", "M");
    game.write("save/scenario", "pf0\x01");
    game.write("save/bonus.dat", "pf8");
    game.write("save/pf.txt", "pfx");
    std::filesystem::create_symlink("helper.bin", game.path() / "save" / "shot.png");
    std::filesystem::create_symlink("scenario", game.path() / "save" / "story");
    expectCases({gamePath, "save"}, {{"helper.bin", "native library or program"},
                                     {"HELPER.BIN", "native library or program"},
                                     {"tool.dat", "native library or program"},
                                     {"helper.bin/", "native library or program"},
                                     {"shot.png", "native library or program"},
                                     {"scenario", "it is a pack"},
                                     {"SCENARIO", "it is a pack"},
                                     {"bonus.dat", "it is a pack"},
                                     {"story", "it is a pack"},
                                     {"elves.txt", nullptr},
                                     {"m.txt", nullptr},
                                     {"pf.txt", nullptr},
                                     {"new.bin", nullptr}});
    // In the game folder too, where the saves are kept by default.
    game.write("chapters", "pf1");
    // Written behind the file layer's back, after it listed the game folder.
    platform::clearPathCache();
    expectCases({gamePath, gamePath}, {{"chapters", "it is a pack"}, {"Chapters", "it is a pack"}});
}

// In a UTF-8 game a byte from F0 to FF announces trail bytes that need not follow it. The file system
// takes the letters, dots and separators after it as what they are, and so does the guard: a name
// that is code once its letters fold or its last level is split off is refused with the usual reason,
// and any other lands in the save folder under the name the file system gives it, which is no code.
TEST_F(FileGuardTest, AStrayUtf8LeadByteHidesNoCodeName) {
    struct Utf8Case {
        std::string name;
        const char* why;       // words of the refusal; null when written
        const char* relative;  // below the save folder, when written
    };
    const std::vector<Utf8Case> cases = {
        // As the fuzzer found them: a library once folded, and ".ini" in a folder of the save folder.
        {"C\xff\xff.dlL.", "plug-ins", nullptr},
        {"\xff\xff/.ini/", ".ini", nullptr},
        {"\xfd/x.IET", ".iet", nullptr},
        {"x\xfd/y.LUA", ".lua", nullptr},
        {"\xf0.SO", "plug-ins", nullptr},
        {"\xf8lib.So.1", "plug-ins", nullptr},
        {"\xfe\\\xff.PFS", "packs", nullptr},
        {"\xfc.X.001", "patch volumes", nullptr},
        {"a\xfc.IET\\", ".iet", nullptr},
        {"\xff/main.IET/.", ".iet", nullptr},
        // A whole four-byte character and one cut short.
        {"\xf0\x9f\x98\x80.IET", ".iet", nullptr},
        {"\xf0\x9f.Ini", ".ini", nullptr},
        // A trailing dot that some file systems drop, whatever comes before it.
        {"\xffx.IET.", "ends in a dot", nullptr},
        {"\xfd/x.txt", nullptr, "\xfd/x.txt"},
        {"\xf0\x9f\x98\x80.png", nullptr, "\xf0\x9f\x98\x80.png"},
    };
    platform::setGameCharset(kCharsetUtf8);
    TempDir elsewhere;
    const std::string apart = platform::toEnginePath(elsewhere.path().string());
    for (const CFileRoots& roots : {CFileRoots{gamePath, "save"}, CFileRoots{gamePath, apart}}) {
        const std::filesystem::path folder = roots.save == "save" ? game.path() / "save" : elsewhere.path();
        for (const Utf8Case& c : cases) {
            SCOPED_TRACE(roots.save + refusalNote(c.name, ""));
            const char* why = nullptr;
            const std::optional<platform::CGuardedPath> path = CFileGuard::writePath(roots, c.name, &why);
            if (c.why) {
                EXPECT_FALSE(path);
                ASSERT_NE(why, nullptr);
                EXPECT_NE(std::string(why).find(c.why), std::string::npos) << why;
                continue;
            }
            ASSERT_TRUE(path) << why;
            EXPECT_EQ(path->relative(), c.relative);
            std::string error;
            ASSERT_TRUE(platform::createParentDirectories(*path).ok());
            ASSERT_TRUE(platform::replaceFile(*path, {"copy"}, error).ok()) << error;
            EXPECT_TRUE(std::filesystem::is_regular_file(folder / c.relative));
        }
    }
}

// A read takes game data (a path inside the game) or a file of the save folder: named with the
// folder's own path, or reached through a folder of the game that is the save folder. Nothing else,
// so that a name built from a save's variables reads no other file.
TEST_F(FileGuardTest, ReadsAreGameDataOrTheSaveFolder) {
    struct Read {
        const char* name;   // "@" stands for the game folder's path
        const char* where;  // "game", "save" or "" when refused
        const char* relative;
    };
    game.write("save/sub/a.txt", "");
    game.write("data/a.txt", "");
    const Read reads[] = {
        {"data\\a.txt", "game", "data\\a.txt"},
        {"packed\\b.png", "game", "packed\\b.png"},
        {"save\\a.txt", "save", "a.txt"},
        {"./SAVE/sub/A.TXT", "save", "sub/a.txt"},
        {"save", "", ""},
        {"@/save\\a.txt", "save", "a.txt"},
        {"@/save/sub/a.txt", "save", "sub/a.txt"},
        {"@\\save\\a.txt", "save", "a.txt"},
        {"@/save\\..\\main.iet", "", ""},
        {"@/saved\\a.txt", "", ""},
        {"@/save\\", "", ""},
        {"@/data/a.txt", "", ""},
        {"/etc/hostname", "", ""},
        {"../../../../etc/hostname", "", ""},
        {"data/../../x", "", ""},
        {"C:\\a.txt", "", ""},
        {"", "", ""},
    };
    const CFileRoots roots{gamePath, gamePath + "\\save\\"};
    const std::string save = std::filesystem::canonical(game.path() / "save").string();
    for (const Read& r : reads) {
        std::string name = r.name;
        if (name[0] == '@') name = gamePath + name.substr(1);
        SCOPED_TRACE(name);
        // A reason is given for a refusal only: none is left over from an earlier question.
        const char* why = "before";
        const std::optional<platform::CGuardedPath> path = CFileGuard::readPath(roots, name, &why);
        ASSERT_EQ(path.has_value(), *r.where != '\0');
        EXPECT_EQ(why == nullptr, path.has_value());
        if (!path) continue;
        EXPECT_EQ(path->inSaveFolder(), std::string(r.where) == "save");
        EXPECT_EQ(path->relative(), r.relative);
        if (path->inSaveFolder()) {
            EXPECT_EQ(path->folder(), save);
        }
    }
}

// Game code comes from the game: a Lua file copied beside a save, however it is spelled, is no
// include, while a save folder that is the game folder holds the game's own files.
TEST_F(FileGuardTest, CodeIsNeverReadFromASaveFolderApart) {
    game.write("save/evil.lua", "os.exit()");
    game.write("lib/good.lua", "x = 1");
    const CFileRoots apart{gamePath, gamePath + "\\save"};
    for (const std::string& name : {std::string("save/evil.lua"), std::string("Save\\evil.lua"),
                                    std::string("./save/./evil.lua"), gamePath + "\\save\\evil.lua"}) {
        const char* why = nullptr;
        EXPECT_FALSE(CFileGuard::codePath(apart, name, &why)) << name;
        ASSERT_NE(why, nullptr) << name;
        EXPECT_TRUE(CFileGuard::readPath(apart, name)) << name;
    }
    EXPECT_TRUE(CFileGuard::codePath(apart, "lib/good.lua"));
    const std::optional<platform::CGuardedPath> same = CFileGuard::codePath({gamePath, ""}, "save/evil.lua");
    ASSERT_TRUE(same);
    EXPECT_FALSE(same->inSaveFolder());
}

}  // namespace
}  // namespace velorin
