// The system tags run by the engine core over its test doubles: files confined to the save folder,
// the browser, native plug-ins, the cursor, the caption and the avoid screen.
#include "input/tags/system_tags.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/window.h"
#include "platform/files/save_directory.h"
#include "platform/window/window.h"
#include "script/core_fixture.h"
#include "support/temp_dir.h"

namespace velorin::testing {
namespace {

// What a computed module's refusal tells the maker to do: what counts as naming a module.
constexpr const char* kNameTheModule =
    "name the module as written: module=NAME in a callnative tag (of a script or a Lua tag table), or its "
    "file's name with the ending (NAME.so) in a script or the Lua code";

using ::testing::Contains;
using ::testing::HasSubstr;

// Reads the whole file in binary mode so comparisons see every byte, zeros included. A file that
// cannot be opened gives an empty string rather than an exception.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Gives each test a temporary game folder with a "save" subfolder inside it. It points the
// engine's SaveDataPath and GameDataPath variables at these two, so file tags resolve their names
// against them.
class SystemTags : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        saveFolder = game.path() / "save";
        std::filesystem::create_directories(saveFolder);
        // Both paths pass through toEnginePath before being stored. SaveDataPath is the root the
        // file tags accept as a destination.
        CDynamicVariables::getInstance().set("SaveDataPath", platform::toEnginePath(saveFolder.string()));
        CDynamicVariables::getInstance().set("GameDataPath", platform::toEnginePath(game.path().string()));
    }

    // Runs the script to its end and returns the log.
    std::vector<std::string> run(const std::string& script) {
        // An [exit] is appended so the script ends on its own. Log lines then read main.iet(N),
        // where N counts the script's own lines.
        boot({{"main.iet", script + "\n[exit]\n"}});
        // The log is taken after five frames. A script that needs more frames than that would have
        // its later lines missing from it.
        for (int i = 0; i < 5; ++i) frame();
        return takeLog();
    }

    // Temporary game folder. Its path() is the root for game.write and for GameDataPath.
    CurrentTempDir game;
    std::filesystem::path saveFolder;
};

TEST_F(SystemTags, FileCopyWritesWholeBlocksAndTheRestIntoNewFolders) {
    // The size is two whole 1048576-byte blocks plus a half block left over. The copy must
    // therefore handle both full blocks and a partial tail.
    std::string data(2 * 1048576 + 524288, '\0');
    // The pattern changes within each 4096-byte page and from page to page, so a block written at
    // the wrong offset cannot compare equal. For example, byte 4097 is 4097*7+1 = 28680, which as
    // a char is 8.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
    game.write("data/big.bin", data);
    // A zero-length source: the target must still be created with size 0.
    game.write("data/empty.bin", "");
    // The destination a/b does not exist yet, so the copy has to create both folders.
    run("[file command=copy src=data/big.bin dst=a/b/copy.bin]\n"
        "[file command=copy src=data/empty.bin dst=empty.bin]");
    const std::string copy = readFile(saveFolder / "a" / "b" / "copy.bin");
    EXPECT_EQ(copy.size(), data.size());
    // EXPECT_TRUE on == keeps a mismatch from printing megabytes of bytes.
    EXPECT_TRUE(copy == data);
    EXPECT_TRUE(std::filesystem::exists(saveFolder / "empty.bin"));
    EXPECT_EQ(std::filesystem::file_size(saveFolder / "empty.bin"), 0u);
    // Only the targets are left: no temporary file stays beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(saveFolder / "a" / "b"),
                            std::filesystem::directory_iterator()),
              1);
}

// The target is longer than the source. A write over it that did not truncate would leave "new and
// longer", so the exact "new" rules that out.
TEST_F(SystemTags, FileCopyReplacesAnExistingTarget) {
    game.write("new.txt", "new");
    game.write("save/old.txt", "old and longer");
    run("[file command=copy src=new.txt dst=old.txt]");
    EXPECT_EQ(readFile(saveFolder / "old.txt"), "new");
}

// Four refusals are tested: a missing source, a relative name climbing out with .., an absolute
// path, and an empty name. The empty name is refused as leaving the save directory too.
TEST_F(SystemTags, FileCopyRefusalsAndFailuresLogAndWriteNothing) {
    game.write("src.txt", "bytes");
    const std::vector<std::string> log =
        run("[file command=copy src=missing.txt dst=m.txt]\n"
            "[file command=copy src=src.txt dst=../escaped.txt]\n"
            "[file command=copy src=src.txt dst=\"/tmp/velorin-escaped.txt\"]\n"
            "[file command=copy src=src.txt dst=\"\"]");
    // Each destination refusal is this message, then the name and the reason in parentheses.
    const std::string refused = "書き込み先ファイルが作成できません。";
    // A missing source is logged without any parenthesised reason.
    EXPECT_THAT(log, Contains("main.iet(1): ファイルが見つかりません。"));
    EXPECT_THAT(
        log, Contains("main.iet(2): " + refused + " (../escaped.txt: the name leaves the save directory)"));
    EXPECT_THAT(log, Contains("main.iet(3): " + refused +
                              " (/tmp/velorin-escaped.txt: the name leaves the save directory)"));
    // With an empty name, the parentheses open straight onto the colon.
    EXPECT_THAT(log, Contains("main.iet(4): " + refused + " (: the name leaves the save directory)"));
    EXPECT_FALSE(std::filesystem::exists(saveFolder / "m.txt"));
    EXPECT_FALSE(std::filesystem::exists(game.path() / "escaped.txt"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/velorin-escaped.txt"));
    // An empty save folder shows that none of the four left a partial or staged file behind.
    EXPECT_TRUE(std::filesystem::is_empty(saveFolder));
}

// A source may be game-relative, or an absolute path inside the save folder. Anything else is
// logged as not found and nothing is written.
TEST_F(SystemTags, FileCopyReadsNothingOutsideTheGameAndTheSaveFolder) {
    game.write("data/ok.txt", "game data");
    game.write("save/mine.txt", "the save folder's");
    // The third source is the absolute path of a file inside the save folder, built from
    // saveFolder when the test runs.
    const std::vector<std::string> log =
        run("[file command=copy src=/etc/hostname dst=a.txt]\n"
            "[file command=copy src=../../../../etc/hostname dst=b.txt]\n"
            "[file command=copy src=\"" +
            (saveFolder / "mine.txt").string() +
            "\" dst=c.txt]\n"
            "[file command=copy src=data/ok.txt dst=d.txt]");
    // Shared tail of the reason; the closing parenthesis is part of it.
    const std::string why = ": it is neither the game's data nor a file of the save folder)";
    EXPECT_THAT(log, Contains("main.iet(1): ファイルが見つかりません。 (/etc/hostname" + why));
    EXPECT_THAT(log, Contains("main.iet(2): ファイルが見つかりません。 (../../../../etc/hostname" + why));
    EXPECT_FALSE(std::filesystem::exists(saveFolder / "a.txt"));
    EXPECT_FALSE(std::filesystem::exists(saveFolder / "b.txt"));
    // c.txt shows that an absolute source inside the save folder is accepted. d.txt shows that a
    // game-relative source is.
    EXPECT_EQ(readFile(saveFolder / "c.txt"), "the save folder's");
    EXPECT_EQ(readFile(saveFolder / "d.txt"), "game data");
}

// Deletion names are relative to the save folder. A .. escape and an absolute path into the game
// folder are both refused and logged with the [file] prefix.
TEST_F(SystemTags, FileDeleteRemovesOnlyInsideTheSaveFolder) {
    game.write("save/dir/gone.txt", "x");
    game.write("victim.txt", "keep");
    const std::vector<std::string> log =
        run("[file command=delete target=dir/gone.txt]\n"
            "[file command=delete target=../victim.txt]\n"
            "[file command=delete target=\"" +
            (game.path() / "victim.txt").string() +
            "\"]\n"
            "[file command=delete target=nothing.txt]\n"
            "[file command=other]");
    EXPECT_FALSE(std::filesystem::exists(saveFolder / "dir" / "gone.txt"));
    EXPECT_TRUE(std::filesystem::exists(game.path() / "victim.txt"));
    EXPECT_THAT(log,
                Contains("main.iet(2): [file] ファイルを削除できません。 (../victim.txt: the name leaves the "
                         "save directory)"));
    EXPECT_THAT(log,
                Contains("main.iet(3): [file] ファイルを削除できません。 (" +
                         (game.path() / "victim.txt").string() + ": the name leaves the save directory)"));
    // A file that is not there is not reported.
    for (const std::string& line : log) EXPECT_THAT(line, ::testing::Not(HasSubstr("main.iet(4): [")));
}

// With the game folder as the save folder (the default), neither end of a copy nor a deletion
// touches the game's code or settings, however a save's variables spell the name.
TEST_F(SystemTags, FileCopyAndDeleteLeaveTheGamesCodeAlone) {
    // Here the save folder is the game folder itself, so every name resolves next to the game's
    // own scripts and settings.
    CDynamicVariables::getInstance().set("SaveDataPath", platform::toEnginePath(game.path().string()));
    game.write("macro.iet", "*macro\n[return]\n");
    game.write("main.iet", "[stop]\n");
    game.write("system.ini", "[ini]\n");
    // evil.txt holds script text that would redirect the game if it replaced a .iet file.
    game.write("evil.txt", "[jump file=elsewhere]\n");
    game.write("note.txt", "kept");
    // System.INI and MAIN.iet differ in case from the real files, so the refusal must ignore
    // letter case in the extension.
    const std::vector<std::string> log =
        run("[file command=copy src=evil.txt dst=macro.iet]\n"
            "[file command=copy src=evil.txt dst=System.INI]\n"
            "[file command=delete target=MAIN.iet]\n"
            "[file command=copy src=note.txt dst=copied.txt]");
    EXPECT_EQ(readFile(game.path() / "macro.iet"), "*macro\n[return]\n");
    EXPECT_EQ(readFile(game.path() / "system.ini"), "[ini]\n");
    EXPECT_EQ(readFile(game.path() / "main.iet"), "[stop]\n");
    // A .txt target in the same folder is still written. The refusals therefore hinge on the
    // extension, not on the folder.
    EXPECT_EQ(readFile(game.path() / "copied.txt"), "kept");
    // One line for each refusal, naming the file and the reason.
    EXPECT_THAT(log, Contains(HasSubstr("できません")).Times(3));
    EXPECT_THAT(log,
                Contains("main.iet(1): 書き込み先ファイルが作成できません。 (macro.iet: the engine runs .iet "
                         "files as scripts)"));
    EXPECT_THAT(log,
                Contains("main.iet(2): 書き込み先ファイルが作成できません。 (System.INI: the engine reads "
                         ".ini files as settings)"));
    EXPECT_THAT(log,
                Contains("main.iet(3): [file] ファイルを削除できません。 (MAIN.iet: the engine runs .iet "
                         "files as scripts)"));
    // No staged copy is left beside them.
    for (const auto& entry : std::filesystem::directory_iterator(game.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// Links planted in the save folder: one under the name a copy was once staged under, and a folder
// that leads outside. Nothing outside changes.
TEST_F(SystemTags, FileCopyAndDeleteNeverReachOutsideThroughLinks) {
    // The save directory is set for this test only and cleared before the checks.
    platform::setSaveDirectory(platform::toEnginePath(saveFolder.string()));
    const std::filesystem::path outside = game.path() / "outside";
    game.write("outside/victim.txt", "keep");
    game.write("src.txt", "copied");
    // A symlink named copy.txt.copying points at a file outside the save folder. Writing through
    // it by following the link would overwrite victim.txt.
    std::filesystem::create_symlink(outside / "victim.txt", saveFolder / "copy.txt.copying");
    // Through this link, linked/victim.txt and linked/new.txt lie outside the save folder.
    std::filesystem::create_directory_symlink(outside, saveFolder / "linked");
    ::testing::internal::CaptureStderr();
    const std::vector<std::string> log =
        run("[file command=copy src=src.txt dst=copy.txt]\n"
            "[file command=copy src=src.txt dst=linked/victim.txt]\n"
            "[file command=copy src=src.txt dst=linked/new.txt]\n"
            "[file command=delete target=linked/victim.txt]");
    ::testing::internal::GetCapturedStderr();
    // Cleared back to empty so the setting does not carry into later tests of the process.
    platform::setSaveDirectory("");
    // The first copy still succeeds, and copy.txt itself holds the bytes while the outside file
    // keeps "keep".
    EXPECT_EQ(readFile(saveFolder / "copy.txt"), "copied");
    EXPECT_EQ(readFile(outside / "victim.txt"), "keep");
    EXPECT_FALSE(std::filesystem::exists(outside / "new.txt"));
    // Only the two copies through linked/ are checked in the log. The deletion through the link is
    // checked by victim.txt still holding its text.
    EXPECT_THAT(log, Contains("main.iet(2): 書き込み先ファイルが作成できません。"));
    EXPECT_THAT(log, Contains("main.iet(3): 書き込み先ファイルが作成できません。"));
}

// Only http, https and mailto URLs reach the opener. A bare file name, a file URL and a javascript
// URL are each refused with one log line.
TEST_F(SystemTags, OpenbrowserRunsTheOpenerOnlyForWebAndMailUrls) {
    game.write("readme.txt", "text");
    ::testing::internal::CaptureStderr();
    const std::vector<std::string> log =
        run("[openbrowser url=readme.txt]\n"
            "[openbrowser url=\"file:///etc/passwd\"]\n"
            "[openbrowser url=\"javascript:alert(1)\"]\n"
            "[openbrowser url=\"https://example.com/a?b=c d\"]\n"
            "[openbrowser url=\"mailto:someone@example.com\"]");
    // The headless platform writes the command it would run to stderr instead of running it, and
    // the test captures that.
    const std::string errors = ::testing::internal::GetCapturedStderr();
    const std::string refused = "] http、https、mailto 以外のURLは開けません。";
    EXPECT_THAT(log, Contains("main.iet(1): [openbrowser" + refused));
    EXPECT_THAT(log, Contains("main.iet(2): [openbrowser" + refused));
    EXPECT_THAT(log, Contains("main.iet(3): [openbrowser" + refused));
    // One argument each, never a shell line.
    EXPECT_THAT(errors, HasSubstr("velorin: headless: would run: xdg-open https://example.com/a?b=c d\n"));
    EXPECT_THAT(errors, HasSubstr("velorin: headless: would run: xdg-open mailto:someone@example.com\n"));
    // The refused readme.txt never reaches the opener's output.
    EXPECT_THAT(errors, ::testing::Not(HasSubstr("readme")));
}

// A module name containing a slash or .. is refused before any load. A plain name with no library
// behind it is reported as unreadable.
TEST_F(SystemTags, CallnativeRefusesPathsAndReportsMissingLibraries) {
    const std::vector<std::string> log =
        run("[var name=r1 data=unset]\n"
            "[callnative module=\"plugins/lib.so\" method=f param=x result=r1]\n"
            "[callnative module=../lib.dll method=f param=x result=r2]\n"
            "[callnative module=\"absent.dll\" method=f param=x result=r3]");
    EXPECT_THAT(log, Contains("main.iet(2): [callnative] ライブラリ名にパスは指定できません。"));
    EXPECT_THAT(log, Contains("main.iet(3): [callnative] ライブラリ名にパスは指定できません。"));
    EXPECT_THAT(log, Contains("main.iet(4): [callnative] ライブラリが読み込めません。"));
    // r1 was "unset" beforehand and ends empty, so a refused call writes an empty result rather
    // than keeping the old value.
    for (const char* name : {"r1", "r2", "r3"}) EXPECT_EQ(core->getVariables().getString(name), "") << name;
}

// Names that dlsym finds through the plug-in's own dependencies, and its data, are no functions of the
// plug-in: the C library must never run, and a pointer it returns must never reach the plug-in's
// "Delete".
TEST_F(SystemTags, CallnativeCallsOnlyFunctionsThePluginDefines) {
    // VELORIN_TEST_PLUGIN is the built test plug-in. It is copied as plug.so while the script asks
    // for plug.dll, so the .dll in the module name still finds the .so file.
    std::filesystem::copy_file(VELORIN_TEST_PLUGIN, game.path() / "plug.so");
    // This marker file appears only if the C library's system runs the touch command.
    const std::filesystem::path marker = game.path() / "ran";
    const std::vector<std::string> log =
        run("[callnative module=plug.dll method=echo param=hello result=r1]\n"
            "[callnative module=plug.dll method=system param=\"touch " +
            marker.string() +
            "\" result=r2]\n"
            "[callnative module=plug.dll method=getenv param=HOME result=r3]\n"
            "[callnative module=plug.dll method=deleteCalls param=x result=r4]\n"
            "[callnative module=plug.dll method=strdup param=x result=r5]");
    // echo returns its argument, so a function the plug-in defines does run.
    EXPECT_EQ(core->getVariables().getString("r1"), "hello");
    EXPECT_FALSE(std::filesystem::exists(marker));
    // Script line N stores into rN, so each refused line is checked for both its empty result and
    // its log line.
    for (int line = 2; line <= 5; ++line) {
        const std::string name = "r" + std::to_string(line);
        EXPECT_EQ(core->getVariables().getString(name), "") << name;
        EXPECT_THAT(log,
                    Contains("main.iet(" + std::to_string(line) + "): [callnative] 関数が見つかりません。"));
    }
}

// "Function not found" alone leaves a maker guessing which export is missing: a second line names it
// and says what to define, the method and the "Delete" that frees its answer alike.
TEST_F(SystemTags, CallnativeNamesTheExportThePluginLacks) {
    // Two plug-ins are used: plug, and bare, which the expected text reports as having no Delete
    // export.
    std::filesystem::copy_file(VELORIN_TEST_PLUGIN, game.path() / "plug.so");
    std::filesystem::copy_file(VELORIN_TEST_BARE_PLUGIN, game.path() / "bare.so");
    // Module names without an extension are accepted too.
    const std::vector<std::string> log =
        run("[callnative module=plug method=greet param=x result=r1]\n"
            "[callnative module=bare method=echo param=x result=r2]\n"
            "[callnative module=plug method=echo param=x result=r3]");
    const std::pair<int, std::string> missing[] = {
        {1,
         "the plug-in \"plug\" exports no function \"greet\": define const char* greet(const char* text) "
         "in it, with C linkage"},
        {2,
         "the plug-in \"bare\" exports no function \"Delete\", which frees what \"echo\" returns: define "
         "void Delete(const char* text) in it, with C linkage"},
    };
    for (const auto& [line, named] : missing) {
        const std::string at = "main.iet(" + std::to_string(line) + "): [callnative] ";
        // The detailed line must follow the generic refusal directly, for the same script line.
        const auto found = std::find(log.begin(), log.end(), at + "関数が見つかりません。");
        ASSERT_NE(found, log.end()) << line;
        // Keeps the dereference of found + 1 inside the log.
        ASSERT_NE(found + 1, log.end()) << line;
        EXPECT_EQ(*(found + 1), at + named);
    }
    // Without Delete, bare's echo is not run, so r2 stays empty.
    EXPECT_EQ(core->getVariables().getString("r2"), "");
    // A valid call on plug after the failures still returns its answer and logs nothing.
    EXPECT_EQ(core->getVariables().getString("r3"), "x");
    EXPECT_EQ(std::count_if(
                  log.begin(), log.end(),
                  [](const std::string& line) { return line.rfind("main.iet(3): [callnative]", 0) == 0; }),
              0);
}

// A plug-in named by a variable (a setting, or what a save brought) loads only when the game names
// that module itself: a plug-in handed over beside the game's files never loads so, neither named
// by a variable nor inside a tag the game builds from one; the game's own calls keep working.
TEST_F(SystemTags, ComputedModulesLoadOnlyWhenTheGameNamesThem) {
    // The same plug-in is copied under two names. plug is written literally in the script; fx
    // appears only through variables.
    std::filesystem::copy_file(VELORIN_TEST_PLUGIN, game.path() / "plug.so");
    std::filesystem::copy_file(VELORIN_TEST_PLUGIN, game.path() / "fx.so");
    // f.text holds a whole tag as comma-separated text, which [tag data=...] runs as a tag.
    const std::vector<std::string> log =
        run("[var name=f.plug data=plug.dll]\n[var name=f.fx data=fx]\n"
            "[var name=f.text data=\"callnative,module,fx,method,echo,param,e,result,r5\"]\n"
            "[callnative module=\"$f.plug\" method=echo param=a result=r1]\n"
            "[callnative module=\"$f.fx\" method=echo param=b result=r2]\n"
            "[callnative module=plug method=echo param=c result=r3]\n"
            "[tag data=\"callnative,module,plug,method,echo,param,d,result,r4\"]\n"
            "[tag data=\"$f.text\"]");
    // r1 loads through a variable because plug is also named literally in the script. r2 and r5
    // reach fx only through variables and stay empty.
    const std::pair<const char*, const char*> results[] = {
        {"r1", "a"}, {"r2", ""}, {"r3", "c"}, {"r4", "d"}, {"r5", ""}};
    for (const auto& [name, answer] : results)
        EXPECT_EQ(core->getVariables().getString(name), answer) << name;
    // The refusal quotes the module as it resolved, fx, not the variable's name.
    EXPECT_THAT(log,
                Contains("main.iet(5): [callnative] module=\"fx\" came from variables and names a module "
                         "the game never names; not run: " +
                         std::string(kNameTheModule)));
    // For [tag], the whole data text is quoted instead of the module alone.
    EXPECT_THAT(log,
                Contains("main.iet(8): [tag] data=\"callnative,module,fx,method,echo,param,e,result,r5\" "
                         "came from variables and names a module the game never names; not run: " +
                         std::string(kNameTheModule)));
    // Exactly two refusals: one for the variable module and one for the built tag.
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(),
                      [](const std::string& line) { return line.find("not run") != std::string::npos; }),
        2);
}

// hide=1 and hide=yes both hide. Yet after one hide=0 the counter sits at the shown threshold, so
// the second hide did not lower it again.
TEST_F(SystemTags, MouseHideIsUndoneByOneShowAndAutohideReachesTheModes) {
    run("[mouse hide=1]\n[mouse hide=yes]\n[mouse hide=0]\n[mouse autohide=3000]");
    // Shown again at the threshold: one more show takes the counter to 1.
    EXPECT_EQ(platform::showCursor(true), 1);
    // autohide's milliseconds reach the scene mode's mouseAutoHideDelay unchanged.
    EXPECT_EQ(modeScene()->mouseAutoHideDelay, 3000);
}

TEST_F(SystemTags, CaptionBecomesTheMainWindowsTitle) {
    // create reports success as false, hence ASSERT_FALSE. The caption must land on this window.
    CWindow window;
    ASSERT_FALSE(window.create(0, 0, 320, 240, 0, "CaptionTest", "start", platform::WS_OVERLAPPEDWINDOW,
                               platform::SW_SHOW, nullptr));
    run("[caption data=\"新しい題名\"]");
    EXPECT_EQ(platform::getWindowText(window.getHandle()), "新しい題名");
}

// Key 65 is bound to role 15 and key 66 to role 16. The test feeds 65 to bring up the avoid screen
// and 66 to leave it.
TEST_F(SystemTags, AvoidScreenMutesBothSoundSetsUntilItIsLeft) {
    boot({{"main.iet",
           "[avoid file=avoid.png]\n[keyconfig role=15 keys=\"65\"]\n[keyconfig role=16 keys=\"66\"]\n"
           "@\n[exit]\n"}});
    // Two frames let the script reach its @ wait before a key is fed.
    frame();
    frame();
    input->decided = {65};
    frame();
    input->decided = {};
    EXPECT_THAT(calls, Contains("overlay avoid.png"));
    EXPECT_TRUE(modes().isAvoidScreenShown());
    // Together with the effects set, the second-to-last sound set is checked muted.
    EXPECT_TRUE(soundSets.at(soundSets.size() - 2)->muted);
    EXPECT_TRUE(effects().muted);
    // Sets made while it shows start silent.
    input->decided = {};
    const size_t made = soundSets.size();
    // Booting again while the screen shows must add two sound sets, and both must start muted.
    ASSERT_FALSE(core->boot(true));
    ASSERT_EQ(soundSets.size(), made + 2);
    EXPECT_TRUE(effects().muted);
    EXPECT_TRUE(soundSets.at(soundSets.size() - 2)->muted);
    modes().setAvoidImage("avoid.png");
    input->decided = {66};
    frame();
    // Leaving clears the overlay and unmutes both sets.
    EXPECT_THAT(calls, Contains("clearOverlay"));
    EXPECT_FALSE(effects().muted);
    EXPECT_FALSE(soundSets.at(soundSets.size() - 2)->muted);
}

// No log line may contain "] ", which follows the tag name in the engine's diagnostics. So none of
// these tags reports anything.
TEST_F(SystemTags, AcceptedTagsChangeNothing) {
    const std::vector<std::string> log =
        run("[statusbar text=x]\n[vibrate time=100]\n[trophy id=1]\n[purchase item=a]\n[uidel id=none]");
    for (const std::string& line : log) EXPECT_THAT(line, ::testing::Not(HasSubstr("] ")));
}

}  // namespace
}  // namespace velorin::testing
