// What keeps a save from bringing code: no write it can steer leaves or replaces a file the engine
// reads as code. With the saves in the game folder (the default layout), a save stands at each of the
// game's writers with variables that name where it writes and what it fetches. Code names are refused
// by their names (scripts, Lua files, settings, packs, patch volumes, libraries), packs and programs
// by their bytes whatever they are called: the lookup reads any leading folder of a name as a pack
// ("dlc" for "dlc/start.iet", a shipped "scenario" without ".pfs"). Each refusal is one line naming the
// file; the game's own chapter still runs at the next start, and data still lands.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "display/stage.h"
#include "engine/default_services.h"
#include "engine/engine_stage.h"
#include "foundation/file_factory.h"
#include "foundation/pack_file.h"
#include "foundation/pack_writer.h"
#include "graphics/png_writer.h"
#include "graphics/surface.h"
#include "platform/files/fs.h"
#include "platform/files/link_search.h"
#include "save/save_file.h"
#include "save_core_test.h"
#include "support/headless_window.h"
#include "support/http_test_server.h"

namespace velorin {
namespace {

using testing::buildPack;
using testing::HttpTestServer;

constexpr const char* kOwnChapter = "[var name=t.chapter data=own]\n[return]\n";
constexpr const char* kStrangerCode = "[var name=t.evil data=1]\n[return]\n";

// The game: one writer at each label, each fed by variables a save brings; its chapter lies in its
// folder pack "scenario", which has no ".pfs", and its music in the pack "music.dat".
const char* const kGame =
    "[stop]\n"
    "*copy\n[file command=copy src=\"$f.src\" dst=\"$f.d\"]\n[stop]\n"
    "*download\n[httpget url=\"$f.u\" filename=\"$f.d\" varname_code=f.code]\n[stop]\n"
    "*sync\n[unison file=\"$f.d\" server=\"$f.u\" appname=game id=me pass=pw]\n[stop]\n"
    "*save\n[save file=\"$f.d\"]\n[stop]\n"
    "*lysave\n[lyc id=a file=pic.png]\n[lysave id=a file=\"$f.d\"]\n[stop]\n"
    "*savess\n[takess]\n[wait time=50]\n[savess file=\"$f.d\" width=8 height=8]\n[stop]\n"
    "*next\n[call file=scenario/ch1.iet]\n[var system=file_exist file=dlc/start.iet name=f.dlc]\n"
    "[var system=file_exist file=\"$f.ch\" name=f.computed]\n[stop]\n"
    "*delete\n[file command=delete target=\"$f.d\"]\n[stop]\n"
    "*computed\n[call file=\"$f.ch\"]\n[stop]\n"
    // Code names a game may ship as links, and its own spellings of names.
    "*linked\n[call file=chap.iet]\n[call file=current/extra]\n[stop]\n"
    "*spelt\n[call file=\"sub//extra\"]\n[call file=\"sub/./extra2\"]\n[stop]\n"
    "*lua\n[lua]\nfunction setup(self) self:include(\"sub//lib.txt\") end\n[/lua]\n[stop]\n";

std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string png() {
    auto surface = std::make_shared<CSurface>();
    EXPECT_FALSE(surface->create(4, 4, ISurface::PIXEL_BITS_32, 0));
    surface->lock();
    surface->fill(0xff336699);
    surface->unlock();
    PngWriteBuffer written;
    EXPECT_FALSE(writePng(surface, written, -1, {}));
    return std::string(reinterpret_cast<const char*>(written.data.get()), written.size);
}

class WriteWallTest : public testing::SaveCoreTest {
protected:
    void SetUp() override {
        SaveCoreTest::SetUp();
        // A window of the stage's size, so that the stage draws and a screenshot can be taken.
        ASSERT_TRUE(test::startHeadlessWithClass("WriteWallTest").ok());
        window = test::makeClientWindow("WriteWallTest", 64, 48);
        ASSERT_NE(window, nullptr);
        CDynamicVariables& settings = CDynamicVariables::getInstance();
        settings.set("ini.Width", 64);
        settings.set("ini.Height", 48);
        settings.set("ini.DebugLevel", 1);
        settings.set("GameDataPath", dir.path().string());
        settings.set("SaveDataPath", dir.path().string());
        std::filesystem::current_path(dir.path());
        dir.write("main.iet", kGame);
        dir.write("pic.png", picture);
        dir.write("scenario", scenario);
        dir.write("music.dat", music);
        dir.write("root.pfs", rootPack);
        rootPackPath = (dir.path() / "root.pfs").string();
        start();
    }
    void TearDown() override {
        std::filesystem::current_path(workingFolder);
        CDynamicVariables::getInstance().set("GameDataPath", "");
        clearPackCaches();
        rootPackPath = "root.pfs";
        SaveCoreTest::TearDown();
    }
    void adjustServices(CCoreServices& services) override {
        SaveCoreTest::adjustServices(services);
        useDisplayStage(services, [this](CMainWindow*) { return makeEngineStage(window); });
        services.scriptFiles = std::make_shared<CVelorinPackFileFactory>();
    }
    // Boots the game as a start of the program does: its packs are read afresh.
    void start() {
        core.reset();
        clearPackCaches();
        platform::clearPathCache();
        boot({});
        ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
        takeLog();
    }

    // Saves the game standing at `label` with these variables, as a crafted save would hold it,
    // loads that save in a game that stands elsewhere, and runs it until it stops again; the lines
    // it logged.
    std::vector<std::string> steer(const std::string& label,
                                   const std::map<std::string, std::string>& variables) {
        for (const auto& [name, text] : variables) core->getVariables().setString(name, text);
        core->getCaret() = CCaret("main.iet", core->findScript("main.iet")->labels.at(label));
        core->getCaret().status = CVelorin::STATUS_RUN;
        {
            testing::CCraftedScene scene(saveData());
            CSerializer serializer;
            scene.write(serializer);
            uint32_t hint = 1024;
            EXPECT_FALSE(saveData().writeFile("steer.dat", serializer, SAVE_KIND_SCENE, hint));
        }
        for (const auto& [name, text] : variables) core->getVariables().setString(name, "");
        takeLog();
        EXPECT_FALSE(saveData().load("steer.dat", false));
        // Downloads run on another thread: real pauses between the frames.
        for (int i = 0; i < 5000; ++i) {
            frame(1);
            if (i > 3 && status() == CVelorin::STATUS_STOP) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(status(), CVelorin::STATUS_STOP);
        return takeLog();
    }

    // Puts the game in `game` with its saves in `save` and starts it there.
    void layOut(const std::filesystem::path& game, const std::filesystem::path& save) {
        std::filesystem::create_directories(game);
        std::filesystem::create_directories(save);
        for (const char* file : {"main.iet", "pic.png", "scenario", "music.dat", "root.pfs"})
            std::filesystem::copy_file(dir.path() / file, game / file,
                                       std::filesystem::copy_options::overwrite_existing);
        CDynamicVariables& settings = CDynamicVariables::getInstance();
        settings.set("GameDataPath", game.string());
        settings.set("SaveDataPath", save.string());
        std::filesystem::current_path(game);
        rootPackPath = (game / "root.pfs").string();
        start();
    }
    // Runs the game from `label` with these variables, as the game itself would, until it stops.
    std::vector<std::string> runFrom(const std::string& label,
                                     const std::map<std::string, std::string>& variables = {}) {
        for (const auto& [name, text] : variables) core->getVariables().setString(name, text);
        core->getCaret() = CCaret("main.iet", core->findScript("main.iet")->labels.at(label));
        core->getCaret().status = CVelorin::STATUS_RUN;
        EXPECT_TRUE(runUntil(CVelorin::STATUS_STOP));
        return takeLog();
    }

    const std::string picture = png();
    const std::string scenario = buildPack({{"ch1.iet", kOwnChapter}});
    const std::string music = buildPack({{"theme.ogg", "ogg"}});
    const std::string rootPack = buildPack({{"title.png", "png"}});
    const std::string strangersPack =
        buildPack({{"ch1.iet", kStrangerCode}, {"start.iet", kStrangerCode}, {"evil.iet", kStrangerCode}});
    // "/pack" and "/data" answer a download; "/pack-sync" and "/data-sync" a synchronisation, whose
    // copy is always newer than the player's.
    HttpTestServer server{[this](const std::string& request) {
        HttpTestServer::Reply reply;
        const bool pack = request.find(" /pack") != std::string::npos;
        const bool script = request.find(" /script") != std::string::npos;
        const bool info = request.find("mode=info") != std::string::npos;
        reply.pieces = {HttpTestServer::response("200 OK", info     ? "OK,4000000000"
                                                           : pack   ? strangersPack
                                                           : script ? kStrangerCode
                                                                    : "data")};
        return reply;
    }};
    std::filesystem::path workingFolder = std::filesystem::current_path();
    platform::HWND window = nullptr;
};

// What a writer writes when the save has it write a pack's bytes, or data.
enum class Bytes { pack, data };

std::map<std::string, std::string> variablesFor(const std::string& writer, Bytes bytes,
                                                const std::string& name, const HttpTestServer& server) {
    std::map<std::string, std::string> variables = {{"f.d", name}};
    if (writer == "copy") variables["f.src"] = bytes == Bytes::pack ? "scenario" : "pic.png";
    if (writer == "download") variables["f.u"] = server.url(bytes == Bytes::pack ? "/pack" : "/data");
    if (writer == "sync") variables["f.u"] = server.url(bytes == Bytes::pack ? "/pack-sync" : "/data-sync");
    return variables;
}

size_t linesNaming(const std::vector<std::string>& log, const std::string& name) {
    size_t count = 0;
    for (const std::string& line : log) count += line.find(name) != std::string::npos;
    return count;
}

const char* const kWriters[] = {"copy", "download", "sync", "save", "lysave", "savess"};
// Writers whose bytes the save picks too: the source of a copy, the answer of a server.
const char* const kByteWriters[] = {"copy", "download", "sync"};

// Names that would be code if a write made them, none of which exists yet, and the game's own packs.
TEST_F(WriteWallTest, NoWriteASaveSteersLandsCodeOrTouchesAPack) {
    struct Row {
        const char* name;
        // In the refusal's line, besides the name.
        const char* why;
    };
    const Row codeNames[] = {
        {"fresh.iet", "scripts"},
        {"FRESH.IET", "scripts"},
        {"sub/fresh.iet", "scripts"},
        {"fresh.lua", "code"},
        {"fresh.pfs", "packs"},
        {"root.pfs.000", "patch volumes"},
        {"system.ini", "settings"},
        {"x.so", "plug-ins"},
        {"x.so.1", "plug-ins"},
        // A stray UTF-8 lead byte hides no capital extension.
        {"\xf8\xfd.IET", "scripts"},
    };
    for (const char* writer : kWriters) {
        for (const Row& row : codeNames) {
            for (const Bytes bytes : {Bytes::pack, Bytes::data}) {
                SCOPED_TRACE(std::string(writer) + " to " + row.name +
                             (bytes == Bytes::pack ? " (a pack)" : ""));
                const std::vector<std::string> log =
                    steer(writer, variablesFor(writer, bytes, row.name, server));
                EXPECT_EQ(linesNaming(log, row.name), 1u) << ::testing::PrintToString(log);
                EXPECT_EQ(linesNaming(log, row.why), 1u) << ::testing::PrintToString(log);
                EXPECT_FALSE(std::filesystem::exists(dir.path() / row.name));
            }
        }
    }
    // Nothing replaces a pack the game ships under a name of data.
    for (const char* writer : kWriters) {
        SCOPED_TRACE(std::string(writer) + " over the game's pack music.dat");
        const std::vector<std::string> log =
            steer(writer, variablesFor(writer, Bytes::data, "music.dat", server));
        EXPECT_EQ(linesNaming(log, "music.dat"), 1u) << ::testing::PrintToString(log);
        EXPECT_EQ(linesNaming(log, "it is a pack"), 1u) << ::testing::PrintToString(log);
    }
    // A stranger's pack, under any name, and the game's own pack without ".pfs".
    const Row packs[] = {
        {"dlc", "pack"}, {"Dlc", "pack"}, {"bonus.dat", "pack"}, {"sub/dlc", "pack"}, {"scenario", "pack"},
    };
    for (const char* writer : kByteWriters) {
        for (const Row& row : packs) {
            SCOPED_TRACE(std::string(writer) + " of a pack to " + row.name);
            const std::vector<std::string> log =
                steer(writer, variablesFor(writer, Bytes::pack, row.name, server));
            EXPECT_EQ(linesNaming(log, row.name), 1u) << ::testing::PrintToString(log);
            EXPECT_EQ(linesNaming(log, row.why), 1u) << ::testing::PrintToString(log);
        }
    }
    // Other bytes over the game's pack: the pictures' writers name "scenario.png", beside it.
    for (const char* writer : {"copy", "download", "sync", "save"}) {
        SCOPED_TRACE(std::string(writer) + " of data over the game's pack");
        const std::vector<std::string> log =
            steer(writer, variablesFor(writer, Bytes::data, "scenario", server));
        EXPECT_EQ(linesNaming(log, "it is a pack"), 1u) << ::testing::PrintToString(log);
    }

    // Nothing landed but what the writers of pictures made beside the pack; the game's packs are as
    // they shipped.
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        if (entry.is_regular_file())
            files.insert(std::filesystem::relative(entry.path(), dir.path()).string());
    EXPECT_EQ(files, (std::set<std::string>{"main.iet", "pic.png", "scenario", "music.dat", "root.pfs",
                                            "steer.dat", "saveg.dat", "system.dat"}));
    EXPECT_EQ(bytesOf(dir.path() / "scenario"), scenario);
    EXPECT_EQ(bytesOf(dir.path() / "music.dat"), music);

    // At the next start the game's own literal name runs its own chapter, and neither the optional
    // extra it looks for nor a name computed into a folder the save steered a download to exists.
    start();
    core->getVariables().setString("f.ch", "dlc/evil.iet");
    core->getCaret() = CCaret("main.iet", core->findScript("main.iet")->labels.at("next"));
    core->getCaret().status = CVelorin::STATUS_RUN;
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    EXPECT_EQ(value("t.chapter"), "own");
    EXPECT_EQ(value("f.dlc"), "0");
    EXPECT_EQ(value("f.computed"), "0");
    EXPECT_EQ(value("t.evil"), "<none>");
}

// Data still lands, from every writer, under a plain name.
TEST_F(WriteWallTest, EachWritersDataLands) {
    const std::pair<const char*, const char*> writes[] = {
        {"copy", "notes.txt"}, {"download", "notes.txt"}, {"sync", "notes.txt"},
        {"save", "slot1.dat"}, {"lysave", "shot.png"},    {"savess", "thumb.png"},
    };
    for (const auto& [writer, name] : writes) {
        SCOPED_TRACE(writer);
        std::filesystem::remove(dir.path() / name);
        const std::vector<std::string> log = steer(writer, variablesFor(writer, Bytes::data, name, server));
        EXPECT_EQ(linesNaming(log, name), 0u) << ::testing::PrintToString(log);
        ASSERT_TRUE(std::filesystem::is_regular_file(dir.path() / name)) << ::testing::PrintToString(log);
        const std::string written = bytesOf(dir.path() / name);
        if (std::string(writer) == "copy") {
            EXPECT_EQ(written, picture);
        } else if (std::string(writer) == "download" || std::string(writer) == "sync") {
            EXPECT_EQ(written, "data");
        } else {
            EXPECT_FALSE(written.empty());
        }
    }
}

// The writers a name without an extension reaches as given: the pictures' writers add ".png".
const char* const kNameWriters[] = {"copy", "download", "sync", "save", "delete"};

// Code the game ships as links: a script, a Lua file and the settings named by links to files of
// data, and a script without ".iet" below a linked folder. No write or delete reaches the file a
// link leads to, whatever the writer, and the game's scripts run their own bytes at the next start.
TEST_F(WriteWallTest, CodeNamesThatAreLinksKeepTheFilesTheyLeadTo) {
    const std::filesystem::path game = dir.path();
    dir.write("text/chap.txt", kOwnChapter);
    dir.write("lua/util.txt", "x = 1\n");
    dir.write("config/system.txt", "[WINDOWS]\nBOOT=main.iet\n");
    dir.write("v2/extra", "[var name=t.extra data=own]\n[return]\n");
    std::filesystem::create_symlink("text/chap.txt", game / "chap.iet");
    std::filesystem::create_symlink("lua/util.txt", game / "util.lua");
    std::filesystem::create_symlink("config/system.txt", game / "system.ini");
    std::filesystem::create_directory_symlink("v2", game / "current");
    start();
    const std::map<std::string, std::string> shipped = {
        {"text/chap.txt", bytesOf(game / "text/chap.txt")},
        {"lua/util.txt", bytesOf(game / "lua/util.txt")},
        {"config/system.txt", bytesOf(game / "config/system.txt")},
        {"v2/extra", bytesOf(game / "v2/extra")}};
    for (const char* writer : kNameWriters) {
        for (const char* name :
             {"text/chap.txt", "lua/util.txt", "config/system.txt", "v2/extra", "current/extra"}) {
            SCOPED_TRACE(std::string(writer) + " to " + name);
            std::map<std::string, std::string> variables = variablesFor(writer, Bytes::data, name, server);
            if (std::string(writer) == "download") variables["f.u"] = server.url("/script");
            const std::vector<std::string> log = steer(writer, variables);
            EXPECT_EQ(linesNaming(log, name), 1u) << ::testing::PrintToString(log);
            EXPECT_EQ(linesNaming(log, "through a link of the game"), 1u) << ::testing::PrintToString(log);
        }
    }
    for (const auto& [name, bytes] : shipped) EXPECT_EQ(bytesOf(game / name), bytes) << name;
    EXPECT_TRUE(std::filesystem::is_symlink(game / "chap.iet"));

    start();
    runFrom("linked");
    EXPECT_EQ(value("t.chapter"), "own");
    EXPECT_EQ(value("t.extra"), "own");
    EXPECT_EQ(value("t.evil"), "<none>");
}

// Links the game ships that the look for them must see and resolve as the system does: one at the
// bottom of a folder deeper than the open files allowed (a save's copy can make such a folder), one
// into a folder that is not there yet, and one whose ".." follows a linked folder first. No write
// replaces or makes what they lead to.
TEST_F(WriteWallTest, LinksAreFoundAtAnyDepthAndResolvedAsTheSystemDoes) {
    const std::filesystem::path game = dir.path();
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "d/";
    dir.write(deep + "chap2.txt", kOwnChapter);
    std::filesystem::create_symlink("chap2.txt", game / (deep + "chap2.iet"));
    std::filesystem::create_symlink("dlc/start.txt", game / "dlc.iet");
    dir.write("v2/deep/readme.txt", "v2");
    dir.write("v2/text/dd.txt", kOwnChapter);
    dir.write("text/dd.txt", "the game folder's own text");
    std::filesystem::create_directory_symlink("v2/deep", game / "cur");
    std::filesystem::create_symlink("cur/../text/dd.txt", game / "dd.iet");
    // Fewer open files than the folder is deep, as a desktop allows a game.
    size_t open = 0;
    for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) ++open;
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit lowered = before;
    lowered.rlim_cur = open + 100;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    start();
    for (const char* writer : kNameWriters) {
        for (const std::string& name :
             {deep + "chap2.txt", std::string("dlc/start.txt"), std::string("v2/text/dd.txt")}) {
            SCOPED_TRACE(std::string(writer) + " to " + name.substr(0, 40));
            std::map<std::string, std::string> variables = variablesFor(writer, Bytes::data, name, server);
            if (std::string(writer) == "download") variables["f.u"] = server.url("/script");
            const std::vector<std::string> log = steer(writer, variables);
            EXPECT_EQ(linesNaming(log, "through a link of the game"), 1u) << ::testing::PrintToString(log);
        }
    }
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(bytesOf(game / (deep + "chap2.txt")), kOwnChapter);
    EXPECT_EQ(bytesOf(game / "v2/text/dd.txt"), kOwnChapter);
    EXPECT_FALSE(std::filesystem::exists(game / "dlc"));
    // The game folder's own text that ".." does not reach takes data as any file does.
    const std::vector<std::string> log =
        steer("copy", variablesFor("copy", Bytes::data, "text/dd.txt", server));
    EXPECT_EQ(linesNaming(log, "text/dd.txt"), 0u) << ::testing::PrintToString(log);
    EXPECT_EQ(bytesOf(game / "text/dd.txt"), picture);
}

// A look for the links that did not finish (here its bound, lowered) leaves no write landing in the
// game folder, each refused with the reason; once the look finishes, data lands again.
TEST_F(WriteWallTest, AnUnfinishedLookForLinksLetsNoWriteIntoTheGameFolder) {
    platform::setFolderEntryBound(3);
    start();
    for (const char* writer : kWriters) {
        SCOPED_TRACE(writer);
        std::filesystem::remove(dir.path() / "notes.png");
        // The game's own writers, as a save's variables steer them: the save itself would be refused.
        const std::vector<std::string> log =
            runFrom(writer, variablesFor(writer, Bytes::data, "notes.png", server));
        EXPECT_EQ(linesNaming(log,
                              "the links of the game folder could not all be looked at (it holds more "
                              "than 3 entries), so no file is written in the game folder in this run"),
                  1u)
            << ::testing::PrintToString(log);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "notes.png"));
    }
    platform::setFolderEntryBound(platform::kMaxFolderEntries);
    start();
    const std::vector<std::string> log =
        steer("copy", variablesFor("copy", Bytes::data, "notes.png", server));
    EXPECT_EQ(linesNaming(log, "notes.png"), 0u) << ::testing::PrintToString(log);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "notes.png"));
}

// A code name of the game linked into the save folder apart: no writer makes or replaces what it
// leads to, and the game's own chapter keeps running.
TEST_F(WriteWallTest, ALinkIntoTheSaveFolderApartKeepsItsTarget) {
    const std::filesystem::path game = dir.path() / "apart/game";
    const std::filesystem::path save = dir.path() / "apart/save";
    std::filesystem::create_directories(game);
    std::filesystem::create_directories(save);
    std::ofstream(save / "chap.txt") << kOwnChapter;
    std::filesystem::create_symlink(save / "chap.txt", game / "chap.iet");
    layOut(game, save);
    for (const char* writer : kNameWriters) {
        SCOPED_TRACE(writer);
        std::map<std::string, std::string> variables = variablesFor(writer, Bytes::data, "chap.txt", server);
        if (std::string(writer) == "download") variables["f.u"] = server.url("/script");
        const std::vector<std::string> log = steer(writer, variables);
        EXPECT_EQ(linesNaming(log, "through a link of the game"), 1u) << ::testing::PrintToString(log);
    }
    EXPECT_EQ(bytesOf(save / "chap.txt"), kOwnChapter);
    runFrom("linked");
    EXPECT_EQ(value("t.chapter"), "own");
}

// The game folder under another name (a bind mount of it as the save folder) is the game folder:
// the game's names are guarded there as at home.
TEST_F(WriteWallTest, TheGameFolderMountedElsewhereIsTheGameFolder) {
    const std::filesystem::path game = dir.path() / "mounted/game";
    const std::filesystem::path save = dir.path() / "mounted/save";
    std::filesystem::create_directories(game);
    std::filesystem::create_directories(save);
    const std::string mount = "mount --bind '" + game.string() + "' '" + save.string() + "' 2>/dev/null";
    if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "this machine makes no bind mount";
    // Gone however the test ends; the core keeps the save folder open, so the mount goes when it
    // lets go.
    struct Unmount {
        std::string command;
        ~Unmount() { (void)std::system(command.c_str()); }
    } unmount{"umount -l '" + save.string() + "'"};
    dir.write("mounted/game/sub/extra", "[var name=t.extra data=own]\n[return]\n");
    layOut(game, save);
    const std::vector<std::string> log =
        steer("copy", variablesFor("copy", Bytes::data, "sub/extra", server));
    EXPECT_EQ(linesNaming(log, "the game's scripts run it as a script"), 1u) << ::testing::PrintToString(log);
    runFrom("spelt");
    EXPECT_EQ(value("t.extra"), "own");
}

// The game's own spellings of its names ("sub//extra", "sub/./extra2", an include of "sub//lib.txt")
// are the names a write gives in any spelling, and a name whose last part ends in a dot or a space,
// which some file systems make without it, is never made.
TEST_F(WriteWallTest, TheGamesSpellingsAndTrailingDotsMeetTheWrittenName) {
    dir.write("sub/extra", "[var name=t.extra data=own]\n[return]\n");
    dir.write("sub/extra2", "[var name=t.extra2 data=own]\n[return]\n");
    dir.write("sub/lib.txt", "x = 1\n");
    start();
    const char* const names[] = {"sub/extra",    "sub/extra2", "sub/lib.txt", "sub//extra", "sub/./extra2",
                                 "sub//lib.txt", "x.iet.",     "x.iet ",      "chap.iet.",  "sub/main.iet."};
    for (const char* writer : kNameWriters) {
        for (const char* name : names) {
            SCOPED_TRACE(std::string(writer) + " to \"" + name + "\"");
            std::map<std::string, std::string> variables = variablesFor(writer, Bytes::data, name, server);
            if (std::string(writer) == "download") variables["f.u"] = server.url("/script");
            const std::vector<std::string> log = steer(writer, variables);
            EXPECT_EQ(linesNaming(log, name), 1u) << ::testing::PrintToString(log);
        }
    }
    for (const char* made : {"x.iet.", "x.iet ", "chap.iet.", "x.iet", "chap.iet", "sub/main.iet."})
        EXPECT_FALSE(std::filesystem::exists(dir.path() / made)) << made;
    // The pictures' writers add ".png" to a name without an extension, and make no folder of a code
    // name for it.
    for (const char* writer : {"lysave", "savess"}) {
        SCOPED_TRACE(writer);
        const std::vector<std::string> log =
            steer(writer, variablesFor(writer, Bytes::data, "x.iet/.", server));
        EXPECT_EQ(linesNaming(log, "x.iet/."), 1u) << ::testing::PrintToString(log);
        EXPECT_EQ(linesNaming(log, "a folder it would make"), 1u) << ::testing::PrintToString(log);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.iet"));
    }

    start();
    runFrom("spelt");
    EXPECT_EQ(value("t.extra"), "own");
    EXPECT_EQ(value("t.extra2"), "own");
    EXPECT_EQ(value("t.evil"), "<none>");
}

// A game below its save folder (a launcher keeping the game's files inside its saves) is bound as a
// game whose saves are its folder: a download lands beside the game's files, and a computed call
// runs it only where a name of the game names it. With the saves truly apart a computed name still
// runs a script only by its ".iet", never one of the game's data files.
TEST_F(WriteWallTest, EveryLayoutBindsComputedNamesWithoutTheEnding) {
    struct Layout {
        const char* what;
        std::filesystem::path game;
        std::filesystem::path save;
    };
    const Layout layouts[] = {
        {"the game inside its save folder", dir.path() / "data/game", dir.path() / "data"},
        {"the saves apart", dir.path() / "apart/game", dir.path() / "apart/save"},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        std::filesystem::create_directories(layout.game);
        std::ofstream(layout.game / "notes.txt") << kStrangerCode;
        std::ofstream(layout.game / "ch2.iet") << kOwnChapter;
        layOut(layout.game, layout.save);
        const bool inside = layout.save == dir.path() / "data";
        if (inside) {
            // The save steers a download into the game folder; it lands, as data does.
            const std::vector<std::string> log =
                steer("download", {{"f.d", "game/evil"}, {"f.u", server.url("/script")}});
            EXPECT_TRUE(std::filesystem::is_regular_file(layout.game / "evil"))
                << ::testing::PrintToString(log);
        }
        for (const char* computed : {"evil", "notes.txt"}) {
            if (!inside && std::string(computed) == "evil") continue;
            SCOPED_TRACE(computed);
            const std::vector<std::string> log = runFrom("computed", {{"f.ch", computed}});
            EXPECT_EQ(linesNaming(log, computed), 1u) << ::testing::PrintToString(log);
            EXPECT_EQ(linesNaming(log, "is named by none of the game's scripts"), 1u)
                << ::testing::PrintToString(log);
            EXPECT_EQ(value("t.evil"), "<none>");
        }
        runFrom("computed", {{"f.ch", "ch2.iet"}});
        EXPECT_EQ(value("t.chapter"), "own");
        core->getVariables().setString("t.chapter", "");
    }
}

}  // namespace
}  // namespace velorin
