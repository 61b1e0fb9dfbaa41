// Runs the built program on small game folders with the headless backend (one case on SDL's
// offscreen driver) and checks what a person or a calling script sees: the exit code and stderr.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace velorin {
namespace {

namespace fs = std::filesystem;

// Everything below `folder`, as relative paths.
std::set<std::string> contents(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

struct RunResult {
    int exitCode = -1;
    std::string err;
};

class StartupTest : public ::testing::Test {
protected:
    // The game folder as a start-up message shows it: the OS form, '/' separators (a Japanese face
    // would draw the engine's '\' as a yen sign).
    std::string gameDir() const { return game_.path().string(); }
    // The running program as it names itself.
    std::string binaryPath() const { return fs::canonical(VELORIN_BINARY).string(); }

    // Runs `velorin --game <target> <words>` headless; `input` is an input script (none when empty).
    RunResult run(const std::string& words, const std::string& input = "", const std::string& env = "",
                  const fs::path& target = {}) {
        const fs::path errFile = work_.path() / "stderr.txt";
        std::string command = "VELORIN_PLATFORM=headless VELORIN_DESKTOP=1280x1024 " + env + " ";
        if (!input.empty()) command += "VELORIN_INPUT='" + work_.write("input.txt", input).string() + "' ";
        // A run that does not end by itself is a failure, not a hang of the suite.
        command += "timeout 60 '" VELORIN_BINARY "' --game '" +
                   (target.empty() ? game_.path() : target).string() + "' " + words + " 2>'" +
                   errFile.string() + "' </dev/null";
        const int status = std::system(command.c_str());
        RunResult result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(errFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        result.err = text.str();
        return result;
    }

    // Runs `velorin <words>` with no game and reads what it wrote; `redirect` comes after the
    // redirections to the files, so it can send stdout or stderr elsewhere instead.
    struct InfoResult {
        int exitCode = -1;
        std::string out;
        std::string err;
    };
    InfoResult runInfo(const std::string& words, const std::string& redirect = "") {
        const fs::path outFile = work_.path() / "stdout.txt";
        const fs::path errFile = work_.path() / "stderr.txt";
        const std::string command = "VELORIN_PLATFORM=headless timeout 60 '" VELORIN_BINARY "' " + words +
                                    " >'" + outFile.string() + "' 2>'" + errFile.string() + "' " + redirect +
                                    " </dev/null";
        const int status = std::system(command.c_str());
        InfoResult result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        for (const auto& [file, text] : {std::pair{outFile, &result.out}, std::pair{errFile, &result.err}}) {
            std::ifstream in(file, std::ios::binary);
            std::stringstream content;
            content << in.rdbuf();
            *text = content.str();
        }
        return result;
    }

    std::string report(const std::string& pack, const std::string& patches, const std::string& saveDir,
                       const std::string& boot = "main.iet") const {
        return "起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: " + pack +
               "\nパッチファイル状況: " + patches + "\nホームディレクトリ: " + gameDir() +
               "\nセーブディレクトリ: " + saveDir + "\n起動スクリプトパス: " + boot + "\n";
    }

    testing::TempDir game_;
    testing::TempDir work_;
};

const char kCloseSoon[] = "30f close\n";

TEST_F(StartupTest, MissingBootScriptShowsTheStartupReport) {
    game_.write("system.ini", "[WINDOWS]\r\nWIDTH=640\r\nHEIGHT=480\r\n");
    const RunResult r = run("");
    EXPECT_EQ(r.exitCode, 1);
    // A game folder without a pack of its own falls back on the program, which always opens.
    EXPECT_EQ(r.err, "起動エラー: " + report(binaryPath() + " <OK>", "", gameDir()) + "\n");
    // A pack named after the program in the game folder is that game's root pack.
    game_.write("velorin.pfs", "not a pack");
    EXPECT_EQ(run("").err, "起動エラー: " + report(gameDir() + "/velorin.pfs <OK>", "", gameDir()) + "\n");
}

TEST_F(StartupTest, TheGameFolderIsReportedWithoutDotLevelsOrTrailingSeparators) {
    game_.write("sub/keep", "");
    // The physical path, as a path relative to the current directory resolves to.
    const fs::path game = fs::canonical(game_.path());
    const RunResult named = run("", "", "", game);
    ASSERT_EQ(named.exitCode, 1);
    ASSERT_NE(named.err.find("ホームディレクトリ: " + game.string() +
                             "\nセーブディレクトリ: " + game.string() + "\n"),
              std::string::npos)
        << named.err;
    const std::string folder = game.string();
    const std::string relative = (fs::relative(game, fs::current_path()) / ".").string();
    for (const std::string& target :
         {folder + "//", folder + "/.", folder + "/./", folder + "/sub/..", folder + "/sub/../.", relative}) {
        EXPECT_EQ(run("", "", "", target).err, named.err) << target;
    }
}

TEST_F(StartupTest, BootScriptRunsUntilTheWindowIsClosed) {
    game_.write("system.ini", "[WINDOWS]\r\nWIDTH=640\r\nHEIGHT=480\r\n");
    game_.write("main.iet", "*start\n[s]\n");
    const RunResult r = run("", kCloseSoon);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
}

TEST_F(StartupTest, NoInstalledFontFailsTheStart) {
    game_.write("system.ini", "[WINDOWS]\r\nWIDTH=640\r\nHEIGHT=480\r\n");
    game_.write("main.iet", "*start\n[s]\n");
    const fs::path config =
        work_.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" +
                                      (work_.path() / "no-fonts").string() + "</dir></fontconfig>\n");
    const RunResult r = run("", kCloseSoon, "FONTCONFIG_FILE='" + config.string() + "'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("起動エラー: No installed font can draw text."), std::string::npos) << r.err;
}

// SDL and the libraries below it are loaded for the sdl backend only: the loader's own list of the
// files it maps (LD_DEBUG=files) never names them in a headless run, and names them once the sdl
// backend is asked for, even when its video driver then refuses to start and the run goes on headless.
TEST_F(StartupTest, OnlyTheSdlBackendLoadsSdl) {
    game_.write("system.ini", "[WINDOWS]\r\nWIDTH=640\r\nHEIGHT=480\r\n");
    game_.write("main.iet", "*start\n[s]\n");
    const RunResult headless = run("", kCloseSoon, "LD_DEBUG=files");
    EXPECT_EQ(headless.exitCode, 0);
    ASSERT_NE(headless.err.find("file=libc.so"), std::string::npos) << "the loader listed nothing";
    EXPECT_EQ(headless.err.find("libSDL2"), std::string::npos);
    EXPECT_EQ(headless.err.find("libvelorin_sdl"), std::string::npos);

    const RunResult sdl =
        run("", kCloseSoon, "LD_DEBUG=files VELORIN_PLATFORM=sdl SDL_VIDEODRIVER=none-such");
    EXPECT_EQ(sdl.exitCode, 0);
    EXPECT_NE(sdl.err.find("libSDL2"), std::string::npos);
    EXPECT_NE(sdl.err.find("the sdl backend cannot start; running headless"), std::string::npos);
}

// fontconfig and FreeType (and expat and brotli below them) are mapped at the first font lookup, not
// at start-up: a headless run that draws no system font never names them; a text field does.
TEST_F(StartupTest, FontLibrariesLoadAtTheFirstFontLookup) {
    game_.write("system.ini", "[WINDOWS]\r\nWIDTH=320\r\nHEIGHT=240\r\n");
    struct Case {
        const char* script;
        bool fonts;
    };
    const Case cases[] = {
        {"*start\n[s]\n", false},
        {"*start\n[ime type=field left=0 top=200 width=320 height=40 varname=t]\n[s]\n", true}};
    for (const Case& c : cases) {
        game_.write("main.iet", c.script);
        const RunResult r = run("", kCloseSoon, "LD_DEBUG=files");
        EXPECT_EQ(r.exitCode, 0) << c.script;
        ASSERT_NE(r.err.find("file=libc.so"), std::string::npos) << "the loader listed nothing";
        for (const char* library : {"libfontconfig", "libfreetype"})
            EXPECT_EQ(r.err.find(library) != std::string::npos, c.fonts) << library << " for " << c.script;
        EXPECT_EQ(r.err.find("cannot be loaded"), std::string::npos);
    }
}

// A game folder with a file for each lazily loaded library to be tried on. The files are no real sound
// or picture: trying to read one is what loads the library.
class LazyLibraryTest : public StartupTest {
protected:
    void SetUp() override {
#ifdef VELORIN_LIBRARIES_MAPPED_AT_START
        GTEST_SKIP() << "this build maps the libraries at start";
#endif
        game_.write("system.ini", "[WINDOWS]\r\nWIDTH=320\r\nHEIGHT=240\r\n");
        game_.write("noise.ogg", "OggS and no stream");
        game_.write("noise.jpg", "\xff\xd8\xff\xe0 and no picture");
        // A PNG signature and the start of its header chunk, then bytes that are no picture.
        game_.write("noise.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR and no picture", 31));
    }
};

// Lua, libvorbisfile (with libvorbis and libogg below it), libjpeg and libpng are mapped at their first
// use: a plain headless run names none of them; Lua code, an Ogg, a JPEG and a PNG file each bring
// their own.
TEST_F(LazyLibraryTest, LibrariesLoadAtTheirFirstUse) {
    const char* const libraries[] = {"file=liblua5.1.so", "file=libvorbisfile.so", "file=libvorbis.so",
                                     "file=libogg.so",    "file=libjpeg.so",       "file=libpng16.so"};
    struct Case {
        const char* script;
        std::vector<std::string> loaded;
    };
    const Case cases[] = {
        {"*start\n[s]\n", {}},
        {"*start\n[lua]\nx = 1\n[/lua]\n[s]\n", {"file=liblua5.1.so"}},
        {"*start\n[seplay id=a file=noise.ogg]\n[s]\n",
         {"file=libvorbisfile.so", "file=libvorbis.so", "file=libogg.so"}},
        {"*start\n[lyc id=1 file=noise.jpg]\n[s]\n", {"file=libjpeg.so"}},
        {"*start\n[lyc id=1 file=noise.png]\n[s]\n", {"file=libpng16.so"}},
    };
    for (const Case& c : cases) {
        game_.write("main.iet", c.script);
        const RunResult r = run("", kCloseSoon, "LD_DEBUG=files");
        EXPECT_EQ(r.exitCode, 0) << c.script;
        ASSERT_NE(r.err.find("file=libc.so"), std::string::npos) << "the loader listed nothing";
        for (const char* library : libraries) {
            const bool expected = std::find(c.loaded.begin(), c.loaded.end(), library) != c.loaded.end();
            EXPECT_EQ(r.err.find(library) != std::string::npos, expected) << library << " for " << c.script;
        }
        EXPECT_EQ(r.err.find("cannot be loaded"), std::string::npos) << c.script;
    }
}

// A library that is there but cannot be loaded (here an empty file found first through
// LD_LIBRARY_PATH) is named once on stderr however often it is asked for, and the run goes on without
// what it gives.
TEST_F(LazyLibraryTest, ALibraryThatCannotBeLoadedIsNamedOnceAndTheRunGoesOn) {
    game_.write("main.iet",
                "*start\n[lua]\nx = 1\n[/lua]\n[lua]\nx = 2\n[/lua]\n"
                "[seplay id=a file=noise.ogg]\n[seplay id=b file=noise.ogg]\n"
                "[lyc id=1 file=noise.jpg]\n[lyc id=2 file=noise.jpg]\n"
                "[lyc id=3 file=noise.png]\n[lyc id=4 file=noise.png]\n[s]\n");
    const char* const libraries[] = {"liblua5.1.so.0", "libvorbisfile.so.3", "libjpeg.so.62",
                                     "libpng16.so.16"};
    for (const char* library : libraries) work_.write(std::string("broken/") + library, "");
    const RunResult r = run("", kCloseSoon, "LD_LIBRARY_PATH='" + (work_.path() / "broken").string() + "'");
    EXPECT_EQ(r.exitCode, 0);
    for (const char* library : libraries) {
        const std::string line = std::string("velorin: ") + library + " cannot be loaded: ";
        const size_t first = r.err.find(line);
        EXPECT_NE(first, std::string::npos) << library << " in " << r.err;
        EXPECT_EQ(r.err.find(line, first + 1), std::string::npos) << library << " named twice in " << r.err;
    }
}

TEST_F(StartupTest, BootScriptNamedWithoutExtension) {
    game_.write("system.ini", "[WINDOWS]\nBOOT=first\n");
    game_.write("first.iet", "[s]\n");
    EXPECT_EQ(run("", kCloseSoon).exitCode, 0);
}

TEST_F(StartupTest, RootPackChoice) {
    // The program is the file "play" in the game folder; the report names the chosen root pack.
    struct Case {
        std::vector<std::string> files;
        std::string pack;
    };
    const Case cases[] = {
        {{"play.pfs", "root.pfs"}, "play.pfs <OK>"},
        {{"root.pfs"}, "root.pfs <OK>"},
        // The program itself may carry the pack; it always opens.
        {{}, "play <OK>"},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        dir.write("play", "not really a program");
        for (const std::string& f : c.files) dir.write(f, "not a pack");
        const RunResult r = run("", "", "", dir.path() / "play");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("パックファイルパス: " + dir.path().string() + "/" + c.pack + "\n"),
                  std::string::npos)
            << r.err;
    }
}

TEST_F(StartupTest, PatchVolumesAreListedByNumber) {
    game_.write("root.pfs", "not a pack");
    game_.write("root.pfs.003", "patch");
    game_.write("root.pfs.012", "patch");
    const RunResult r = run("");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(report(gameDir() + "/root.pfs <OK>", "3 12 ", gameDir())), std::string::npos)
        << r.err;
}

TEST_F(StartupTest, ScreenSaverSwitches) {
    struct Case {
        const char* words;
        bool runs;  // else ends at once
        bool showsTitle;
    };
    const Case cases[] = {
        {"/p 1234", false, false}, {"/P", false, false}, {"", false, true},
        {"/c", false, true},       {"/s", true, false},  {"/S", true, false},
    };
    game_.write("system.ini", "[WINDOWS]\nSCREEN_SAVER=1\nSCREEN_SAVER_TITLE=Saver title\n");
    game_.write("main.iet", "[s]\n");
    for (const Case& c : cases) {
        // Without input a running saver never ends; the input closes it only if it runs.
        const RunResult r = run(c.words, c.runs ? kCloseSoon : "");
        EXPECT_EQ(r.exitCode, 0) << c.words;
        EXPECT_EQ(r.err, c.showsTitle ? "Saver title\n" : "") << c.words;
    }
}

TEST_F(StartupTest, ScreenSaverEndsOnAKey) {
    game_.write("system.ini", "[WINDOWS]\nSCREEN_SAVER=1\n");
    game_.write("main.iet", "[s]\n");
    EXPECT_EQ(run("/s", "20f key press SPACE\n").exitCode, 0);
}

TEST_F(StartupTest, SaveDirectoryLevelsAreCreated) {
    game_.write("system.ini", "[WINDOWS]\nSAVEPATH=save\\slot\n");
    const RunResult r = run("");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("セーブディレクトリ: " + gameDir() + "/save/slot\n"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_directory(game_.path() / "save/slot"));
    EXPECT_TRUE(fs::is_empty(game_.path() / "save/slot"));
}

TEST_F(StartupTest, SaveDirectoryInASpecialFolder) {
    const fs::path data = work_.path() / "data";
    game_.write("system.ini", "[WINDOWS]\nSAVEPATH=maker/game\nSAVEPATH_CSIDL=26\n");
    const RunResult r = run("", "", "XDG_DATA_HOME='" + data.string() + "'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("セーブディレクトリ: " + data.string() + "/maker/game\n"), std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_directory(data / "maker/game"));
}

// The saves need a folder of the game's own. A SAVEPATH that is one of the player's folders (links
// followed), the root or a folder above one stops the start with one line that names the setting and
// what to write, before anything is written; the layouts games use start and keep their data there.
TEST_F(StartupTest, TheSaveFolderIsAFolderOfTheGamesOwn) {
    // As the lines show them: links followed.
    const fs::path above = fs::canonical(work_.path());
    const fs::path home = above / "home";
    const fs::path game = home / "games/mygame";
    for (const char* folder : {"Desktop", "Documents", "Music", "Videos", "Pictures", "Templates",
                               ".local/share/fonts", ".cache", ".config", "data", "games/mygame"})
        fs::create_directories(home / folder);
    fs::create_directory_symlink(home, home / ".local/share/homelink");
    fs::create_directories(home / ".config/autostart");
    fs::create_directory_symlink(home / ".config/autostart", home / ".local/share/startlink");
    fs::create_directories(home / ".local/share/Series/part2");
    std::ofstream(home / ".local/share/Series/part2/system.ini") << "[WINDOWS]\n";
    fs::create_directories(home / "games/other");
    std::ofstream(home / "games/other/root.pfs") << "pf8";
    fs::create_directories(home / "launcher/store");
    std::ofstream(game / "main.iet") << "*start\n[s]\n";
    // The player's folders are the defaults below HOME unless a case names one.
    std::string env = "HOME='" + home.string() + "'";
    for (const char* name :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR",
          "XDG_MUSIC_DIR", "XDG_VIDEOS_DIR", "XDG_PICTURES_DIR", "XDG_TEMPLATES_DIR"})
        env += std::string(" ") + name + "=";

    struct Case {
        std::string settings;
        // Refused: what the line says of the folder, then the advice. Else: where the saves go,
        // relative to the home folder.
        std::string refusal;
        std::string saves = "";
        std::string env = "";
    };
    const std::string h = home.string();
    const std::string special =
        "; the saves need a folder of the game's own: write one below the special "
        "folder instead, such as SAVEPATH=mygame";
    const std::string inGame =
        "; the saves need a folder of the game's own: write one below the game "
        "folder instead, such as SAVEPATH=save";
    const std::string runs = ", from which the desktop or the shell runs files";
    std::vector<Case> cases;
    // SAVEPATH=. below every special folder, each of which is the player's.
    const std::pair<int, const char*> specials[] = {{0x28, ""},
                                                    {0x1A, "/.local/share"},
                                                    {0x1C, "/.local/share"},
                                                    {0x05, "/Documents"},
                                                    {0x2E, "/Documents"},
                                                    {0x00, "/Desktop"},
                                                    {0x10, "/Desktop"},
                                                    {0x0D, "/Music"},
                                                    {0x0E, "/Videos"},
                                                    {0x27, "/Pictures"},
                                                    {0x15, "/Templates"},
                                                    {0x20, "/.cache"},
                                                    {0x14, "/.local/share/fonts"}};
    for (const auto& [csidl, folder] : specials) {
        cases.push_back({"SAVEPATH=.\nSAVEPATH_CSIDL=" + std::to_string(csidl),
                         "SAVEPATH \".\" with SAVEPATH_CSIDL=" + std::to_string(csidl) +
                             " is the player's own folder " + h + folder + special});
    }
    const std::vector<Case> more = {
        // A link below the data folder that leads home, and the settings folder with the desktop's
        // start files.
        {"SAVEPATH=homelink\nSAVEPATH_CSIDL=26",
         "SAVEPATH \"homelink\" with SAVEPATH_CSIDL=26 is the player's own folder " + h + special},
        {"SAVEPATH=.config\nSAVEPATH_CSIDL=40",
         "SAVEPATH \".config\" with SAVEPATH_CSIDL=40 is the player's own folder " + h + "/.config" +
             special},
        // Out of the data folder: home when the data folder lies right below it, else a folder holding it.
        {"SAVEPATH=..\nSAVEPATH_CSIDL=26",
         "SAVEPATH \"..\" with SAVEPATH_CSIDL=26 is the player's own folder " + h + special, "",
         "XDG_DATA_HOME='" + h + "/data'"},
        {"SAVEPATH=..\nSAVEPATH_CSIDL=26",
         "SAVEPATH \"..\" with SAVEPATH_CSIDL=26 holds the player's own folder " + h + "/.local/share" +
             special},
        {"SAVEPATH=../..", "SAVEPATH \"../..\" is the player's own folder " + h + inGame},
        {"SAVEPATH=/", "SAVEPATH \"/\" is the root of the file system" + inGame},
        {"SAVEPATH=" + above.string(),
         "SAVEPATH \"" + above.string() + "\" holds the player's own folder " + h + inGame},
        // Folders the desktop or the shell runs files from, by name, absolute path or link, and a
        // folder that holds one.
        {"SAVEPATH=.config/autostart\nSAVEPATH_CSIDL=40",
         "SAVEPATH \".config/autostart\" with SAVEPATH_CSIDL=40 lies in the folder " + h +
             "/.config/autostart" + runs + special},
        {"SAVEPATH=applications/mygame\nSAVEPATH_CSIDL=26",
         "SAVEPATH \"applications/mygame\" with SAVEPATH_CSIDL=26 lies in the folder " + h +
             "/.local/share/applications" + runs + special},
        {"SAVEPATH=applications\nSAVEPATH_CSIDL=26",
         "SAVEPATH \"applications\" with SAVEPATH_CSIDL=26 lies in the folder " + h +
             "/.local/share/applications" + runs + special,
         "", "XDG_DATA_HOME='" + h + "/.local/share'"},
        {"SAVEPATH=startlink\nSAVEPATH_CSIDL=26",
         "SAVEPATH \"startlink\" with SAVEPATH_CSIDL=26 lies in the folder " + h + "/.config/autostart" +
             runs + special},
        {"SAVEPATH=" + h + "/.local/share/applications",
         "SAVEPATH \"" + h + "/.local/share/applications\" lies in the folder " + h +
             "/.local/share/applications" + runs + inGame},
        {"SAVEPATH=.config/systemd\nSAVEPATH_CSIDL=40",
         "SAVEPATH \".config/systemd\" with SAVEPATH_CSIDL=40 holds the folder " + h +
             "/.config/systemd/user" + runs + special},
        {"SAVEPATH=.local/bin\nSAVEPATH_CSIDL=40",
         "SAVEPATH \".local/bin\" with SAVEPATH_CSIDL=40 is the folder " + h + "/.local/bin" + runs +
             special},
        {"SAVEPATH=tools\nSAVEPATH_CSIDL=40",
         "SAVEPATH \"tools\" with SAVEPATH_CSIDL=40 is the folder " + h + "/tools" + runs + special, "",
         "PATH='/usr/bin:/bin:" + h + "/tools'"},
        // A folder of two games: each one's saves could replace the other's files.
        {"SAVEPATH=Series\nSAVEPATH_CSIDL=26",
         "SAVEPATH \"Series\" with SAVEPATH_CSIDL=26 holds another game's folder (" + h +
             "/.local/share/Series/part2/system.ini), whose files the saves could replace" + special},
        {"SAVEPATH=games\nSAVEPATH_CSIDL=40",
         "SAVEPATH \"games\" with SAVEPATH_CSIDL=40 holds another game's folder (" + h +
             "/games/other/root.pfs), whose files the saves could replace" + special},
        // The layouts games use, a launcher's folder that holds the game's own among them.
        {"SAVEPATH=launcher\nSAVEPATH_CSIDL=40", "", "launcher"},
        {"SAVEPATH=mygame\nSAVEPATH_CSIDL=26", "", ".local/share/mygame"},
        {"SAVEPATH=.mygame\nSAVEPATH_CSIDL=40", "", ".mygame"},
        {"SAVEPATH=save", "", "games/mygame/save"},
        {"", "", "games/mygame"},
    };
    cases.insert(cases.end(), more.begin(), more.end());

    for (const Case& c : cases) {
        std::ofstream(game / "system.ini") << "[WINDOWS]\n" << c.settings << "\n";
        const std::set<std::string> before = contents(home);
        const RunResult r = run("", kCloseSoon, env + " " + c.env, game);
        std::set<std::string> written = contents(home);
        for (const std::string& name : before) written.erase(name);
        if (!c.refusal.empty()) {
            EXPECT_EQ(r.exitCode, 1) << c.settings;
            EXPECT_EQ(r.err, "起動エラー: system.ini: " + c.refusal + "\n") << c.settings;
            EXPECT_TRUE(written.empty()) << c.settings << ": " << *written.begin();
            continue;
        }
        EXPECT_EQ(r.exitCode, 0) << c.settings;
        EXPECT_EQ(r.err, "") << c.settings;
        // The global data is written where the saves go, and nothing anywhere else.
        EXPECT_TRUE(fs::exists(home / c.saves / "saveg.dat")) << c.settings;
        const auto within = [](const std::string& name, const std::string& folder) {
            return (name + "/").rfind(folder + "/", 0) == 0;
        };
        for (const std::string& name : written)
            EXPECT_TRUE(within(name, c.saves) || within(c.saves, name)) << c.settings << ": " << name;
        for (const char* file : {"saveg.dat", "system.dat"}) fs::remove(home / c.saves / file);
    }
}

// With no SAVEPATH the saves go to the game folder, which then may not be one of the player's own.
TEST_F(StartupTest, AGameFolderThatIsThePlayersOwnTakesNoSaves) {
    const fs::path home = fs::canonical(work_.path()) / "home";
    std::string env = "HOME='" + home.string() + "'";
    for (const char* name :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR"})
        env += std::string(" ") + name + "=";
    for (const char* folder : {"", "/Desktop", "/Documents", "/.config/autostart", "/games/mygame"}) {
        const fs::path game = home.string() + folder;
        fs::create_directories(game);
        std::ofstream(game / "main.iet") << "*start\n[s]\n";
        std::ofstream(game / "system.ini") << "[WINDOWS]\n";
        const RunResult r = run("", kCloseSoon, env, game);
        if (std::string(folder) == "/games/mygame") {
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_TRUE(fs::exists(game / "saveg.dat"));
            continue;
        }
        const std::string why =
            std::string(folder) == "/.config/autostart"
                ? "lies in the folder " + game.string() + ", from which the desktop or the shell runs files"
                : "is the player's own folder " + game.string();
        EXPECT_EQ(r.exitCode, 1) << folder;
        EXPECT_EQ(r.err, "起動エラー: system.ini: no SAVEPATH, so the saves go to the game folder, which " +
                             why +
                             "; the saves need a folder of the game's own: write one below the game folder "
                             "instead, such as SAVEPATH=save\n")
            << folder;
        EXPECT_FALSE(fs::exists(game / "saveg.dat")) << folder;
        fs::remove(game / "main.iet");
        fs::remove(game / "system.ini");
    }
}

TEST_F(StartupTest, BadSettingsFallBackToDefaults) {
    game_.write("main.iet", "[s]\n");
    // A system.ini that cannot be read as a file, then a window size that is not a number.
    fs::create_directory(game_.path() / "system.ini");
    EXPECT_EQ(run("", kCloseSoon).exitCode, 0);
    fs::remove(game_.path() / "system.ini");
    game_.write("system.ini", "[WINDOWS]\nWIDTH=wide\nHEIGHT=\n");
    EXPECT_EQ(run("", kCloseSoon).exitCode, 0);
}

TEST_F(StartupTest, WindowThatCannotBeCreated) {
    game_.write("main.iet", "[s]\n");
    const RunResult r = run("", "", "VELORIN_DESKTOP=4x4");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "起動エラー: ウィンドウの生成に失敗しました。\n"
              "デスクトップ解像度が低すぎることが原因の可能性があります。\n");
}

TEST_F(StartupTest, WindowSizesBeyondAnyDesktopAreRefused) {
    game_.write("main.iet", "[s]\n");
    // The largest int, and a longer number that the settings reader clamps to it.
    for (const char* width : {"2147483647", "99999999999999999999"}) {
        game_.write("system.ini", std::string("[WINDOWS]\nWIDTH=") + width + "\nHEIGHT=480\n");
        const RunResult r = run("", kCloseSoon);
        EXPECT_EQ(r.exitCode, 1) << width;
        EXPECT_EQ(r.err,
                  "起動エラー: ウィンドウの生成に失敗しました。\n"
                  "デスクトップ解像度が低すぎることが原因の可能性があります。\n")
            << width;
    }
}

TEST_F(StartupTest, SoftwareRendererRefusesAShrunkWindow) {
    game_.write("system.ini", "[WINDOWS]\nWIDTH=1920\nHEIGHT=1080\n");
    game_.write("main.iet", "[s]\n");
    const RunResult r = run("-fsr");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("デスクトップ解像度が不足しているため起動できません。\n起動エラー: ", 0), 0u)
        << r.err;
    // Without the switch the stage still falls back to the software renderer while no hardware
    // renderer exists, so the shrunk window is refused the same way.
    EXPECT_EQ(run("", kCloseSoon).exitCode, 1);
}

// A player meets a moved game through a launcher: the box says so (headless, on stderr), with the
// path as the OS names it.
TEST_F(StartupTest, GamePathThatDoesNotExist) {
    const RunResult r = run("", "", "", game_.path() / "sub/../missing");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "起動エラー: The game path does not exist: " + gameDir() + "/missing\n");
}

// In a window system the stderr line comes before the box opens, not once somebody has closed it:
// a calling script learns why while the box still waits. SDL's offscreen driver shows the box
// without a display; a stop signal closes it as its close button does.
TEST_F(StartupTest, TheStderrLineComesBeforeTheBox) {
    game_.write("system.ini", "[WINDOWS]\r\nWIDTH=320\r\nHEIGHT=240\r\n");
    std::vector<std::string> env = {"VELORIN_PLATFORM=sdl", "SDL_VIDEODRIVER=offscreen",
                                    "SDL_AUDIODRIVER=dummy"};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const bool replaced = entry.rfind("VELORIN_", 0) == 0 || entry.rfind("SDL_", 0) == 0 ||
                              entry.rfind("ASAN_OPTIONS=", 0) == 0;
        if (!replaced) env.push_back(entry);
    }
    // SDL's video drivers leave allocations behind in libraries unloaded by the exit, so a sanitizer
    // build's leak check would answer for them rather than the exit code asked about here.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string binary = VELORIN_BINARY;
    std::string gameFlag = "--game";
    std::string gameFolder = gameDir();
    char* argv[] = {binary.data(), gameFlag.data(), gameFolder.data(), nullptr};
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    ASSERT_EQ(spawned, 0);

    const std::string line = "velorin: " + report(binaryPath() + " <OK>", "", gameDir());
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (text.find(line) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd readable{err[0], POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t got = read(err[0], buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    EXPECT_NE(text.find(line), std::string::npos) << text;
    // The box still waits: the program has not ended.
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);
    kill(pid, SIGTERM);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(err[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

// Without a game to play, or when asked, the program says how to name one; the build folder holds
// no game beside the binary. Asked for, the usage is the answer (stdout, success); without a game
// it is an error (stderr, 2), so that `velorin --help && ...` goes on and a bare `velorin` does not.
TEST_F(StartupTest, UsageAndVersion) {
    struct Case {
        const char* words;
        int exitCode;
        const char* out;  // on stdout
        const char* err;  // on stderr
    };
    const Case cases[] = {
        {"", 2, "", "usage: velorin --game PATH"},
        {"--help", 0, "usage: velorin --game PATH", ""},
        {"-h", 0, "usage: velorin --game PATH", ""},
        {"--version", 0, "velorin 0.", ""},
    };
    for (const Case& c : cases) {
        const InfoResult r = runInfo(c.words);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.words;
        for (const auto& [text, expected] : {std::pair{r.out, c.out}, std::pair{r.err, c.err}}) {
            if (*expected) {
                EXPECT_EQ(text.rfind(expected, 0), 0u) << c.words << ": " << text;
            } else {
                EXPECT_EQ(text, "") << c.words;
            }
        }
    }
    // After --game PATH the same words are the game's own.
    game_.write("system.ini", "[WINDOWS]\r\nWIDTH=640\r\nHEIGHT=480\r\n");
    game_.write("main.iet", "*start\n[s]\n");
    const RunResult game = run("-h", kCloseSoon);
    EXPECT_EQ(game.exitCode, 0);
    EXPECT_EQ(game.err, "");
}

// A mistyped option of velorin's own is named on stderr before the start, which goes on as it
// would: with no game beside the binary, it fails as before, the word a switch of the game's.
TEST_F(StartupTest, AnUnknownDoubleDashOptionIsNamed) {
    const std::string named =
        "velorin: unknown option --gmae: velorin's own are --game PATH, --help and --version (a game's "
        "switches begin with one \"-\" or \"/\")\n";
    const InfoResult r = runInfo("--gmae '" + gameDir() + "'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind(named, 0), 0u) << r.err;
    // One line for it, then the start-up failure as without it.
    EXPECT_EQ(r.err.find("velorin:", named.size()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("起動エラー: "), std::string::npos) << r.err;
    // After --game PATH every word is the game's own.
    game_.write("system.ini", "[WINDOWS]\r\nWIDTH=640\r\nHEIGHT=480\r\n");
    game_.write("main.iet", "*start\n[s]\n");
    const RunResult game = run("--gmae -x /y", kCloseSoon);
    EXPECT_EQ(game.exitCode, 0);
    EXPECT_EQ(game.err, "");
}

// A game's switch before --game makes --game a word of the game's: the line says where it goes.
TEST_F(StartupTest, GameAfterAnotherWordIsNamed) {
    const InfoResult r = runInfo("-fsr --game '" + gameDir() + "'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("velorin: --game must come first, before the game's switches and words: "
                          "velorin --game PATH [switches and words]\n",
                          0),
              0u)
        << r.err;
}

// An answer that never reached its reader is a failure, as GNU tools have it: exit 1, and a line on
// stderr while stderr works, so that `velorin --version >file` on a full disk does not pass.
TEST_F(StartupTest, AnAnswerThatCannotBeWrittenFails) {
    const std::string noSpace =
        "velorin: cannot write to standard output: " + std::string(std::strerror(ENOSPC)) + "\n";
    const struct {
        const char* words;
        const char* redirect;
        std::string err;
    } cases[] = {
        {"--help", ">/dev/full", noSpace},
        {"-h", ">/dev/full", noSpace},
        {"--version", ">/dev/full", noSpace},
        // The usage of a run without a game goes to stderr: with stderr gone, the code alone tells.
        {"", "2>/dev/full", ""},
        {"--help", ">/dev/full 2>/dev/full", ""},
    };
    for (const auto& c : cases) {
        const InfoResult r = runInfo(c.words, c.redirect);
        EXPECT_EQ(r.exitCode, 1) << c.words << " " << c.redirect;
        EXPECT_EQ(r.err, c.err) << c.words << " " << c.redirect;
    }
}

}  // namespace
}  // namespace velorin
