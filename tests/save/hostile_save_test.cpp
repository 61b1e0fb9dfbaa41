// Saves as an attacker would hand them to a player: well-formed files whose contents name code to run.
// Each save is crafted from a real scene, changed where it names handlers, queued tags, scripts or Lua
// functions. A load must refuse what is not the game's own code (drop it with a log line, or fail
// as for a damaged file) and run nothing of it; the game goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include "foundation/file_factory.h"
#include "foundation/os_functions.h"
#include "foundation/pack_file.h"
#include "foundation/pack_writer.h"
#include "platform/system/charset.h"
#include "save/save_data.h"
#include "save/save_file.h"
#include "save_core_test.h"
#include "script/core_fixture.h"
#include "script/lua/clua.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

using testing::CCraftedScene;
using TagLists = std::map<std::string, std::vector<CScriptBlock>>;
using KeyHandlers = std::map<int, CScriptBlock>;

CScriptBlock block(const std::string& name, const CScriptBlock::Attributes& attributes) {
    CScriptBlock tag;
    tag.setName(name);
    for (const auto& [key, text] : attributes) tag.setAttribute(key, text);
    return tag;
}

class HostileSaveTest : public testing::SaveCoreTest {
protected:
    void adjustServices(CCoreServices& services) override {
        SaveCoreTest::adjustServices(services);
        if (realLua) services.makeLua = [](ILuaHost& host) { return std::make_shared<CLua>(&host); };
    }
    // Whether a global of the real Lua bridge is set.
    bool luaGlobalSet(const std::string& name) {
        return core->getLua().doString("assert(" + name + " == nil)");
    }
    // Frames with a real pause between them, so that a request a tag sent would reach a server.
    void framesWithPauses(int count) {
        for (int i = 0; i < count; ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Frames with pauses until the script reaches `status`, for scripts that wait on another
    // thread (a download); at most about ten seconds.
    bool runUntilWithPauses(int status) {
        for (int i = 0; i < 5000 && core->getStatus() != status; ++i) framesWithPauses(1);
        return core->getStatus() == status;
    }

    // The core is built with the real Lua bridge in place of the recording fake.
    bool realLua = false;
    size_t logCount(const std::string& text) { return countIn(takeLog(), text); }
    static size_t countIn(const std::vector<std::string>& log, const std::string& text) {
        size_t count = 0;
        for (const std::string& line : log) count += line.find(text) != std::string::npos;
        return count;
    }
    static size_t countIn(const std::string& line, const std::string& text) {
        size_t count = 0;
        for (size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1)) ++count;
        return count;
    }
    // The one line that names what a load dropped; it must be the only such line.
    std::string droppedLine() {
        std::string found;
        size_t lines = 0;
        for (const std::string& line : takeLog()) {
            if (line.find("save data: dropped what the game does not hold") == std::string::npos) continue;
            found = line;
            ++lines;
        }
        EXPECT_EQ(lines, 1u);
        return found;
    }
    // Writes the running scene as "crafted.dat", changed by `tamper` first, as a hand-made file would be.
    void craft(const std::function<void(CCraftedScene&)>& tamper) {
        CCraftedScene scene(saveData());
        tamper(scene);
        CSerializer serializer;
        scene.write(serializer);
        uint32_t hint = 1024;
        ASSERT_FALSE(saveData().writeFile("crafted.dat", serializer, SAVE_KIND_SCENE, hint));
    }

    // Runs frames, with a real pause between them, until the game's download ("*serve", started
    // with "f.code" empty) has its result there.
    void awaitDownload() {
        for (int i = 0; i < 5000 && (value("f.code").empty() || value("f.code") == "<none>"); ++i) {
            frame(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < 3; ++i) frame();
    }
    // A game stopped after setting a variable, with a macro and a game function to name; `more` is
    // more of its main script, after the stop.
    void bootGame(const std::string& more = "") {
        boot({{"main.iet",
               "[var name=mark data=before][stop]\n*target\n[var name=t.jumped data=1][stop]\n" + more},
              {"macro.iet", "*mymacro\n[var name=t.macro data=1]\n[return]\n"}});
        ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
        lua->foreign = {"os.execute", "print"};
        takeLog();
    }
};

// Tags that reach outside the game never come back as handlers, whichever record names them; the
// game's own flow, layer and sound tags, its macros and its Lua functions do.
TEST_F(HostileSaveTest, HandlersThatReachOutsideTheGameAreDroppedAndTheGameGoesOn) {
    bootGame("[lua]\nfunction setup(self) self:setEventHandler({ onSave = \"keep\" }) end\n[/lua]\n");
    const std::vector<std::string> refused = {"callnative", "file",  "openbrowser", "httpget", "httppost",
                                              "unison",     "debug", "lua",         "exit",    "save",
                                              "lysave",     "load",  "reset",       "tag",     "nomacro"};
    craft([&](CCraftedScene& scene) {
        TagLists& layerRecords = scene.at<TagLists>("layerRecords");
        for (const std::string& name : refused) {
            layerRecords["b"].push_back(block(
                "setonclick", {{"id", "b"}, {"handler", name}, {"module", "plug"}, {"method", "system"}}));
            scene.at<TagLists>("textRecords")["msg"].push_back(block("link", {{"handler", name}}));
        }
        layerRecords["b"].push_back(block("setonclick", {{"id", "b"}, {"handler", "var"}, {"name", "x"}}));
        layerRecords["c"].push_back(block("setonrollover", {{"id", "c"}, {"handler", "mymacro"}}));
        layerRecords["d"].push_back(block("lytween", {{"id", "d"}, {"loop", "-1"}, {"handler", "lua"}}));
        layerRecords["e"].push_back(
            block("setonclick", {{"id", "e"}, {"handler", "calllua"}, {"function", "keep"}}));
        layerRecords["f"].push_back(
            block("setonclick", {{"id", "f"}, {"handler", "calllua"}, {"function", "os.execute"}}));
        layerRecords["g"].push_back(
            block("setonclick", {{"id", "g"}, {"handler", "calllua"}, {"function", "$who"}}));
        scene.at<CScriptBlock>("windowbuttonHandler") = block("setonwindowbutton", {{"handler", "exit"}});
        scene.at<CScriptBlock>("hideinHandler") = block("setonhidein", {{"handler", "splay"}, {"file", ""}});
        scene.at<KeyHandlers>("pushHandlers")[65] =
            block("setonpush", {{"key", "65"}, {"handler", "httppost"}});
        scene.at<KeyHandlers>("repeatingPushHandlers")[66] =
            block("setonpush", {{"key", "66"}, {"handler", "lyprop"}});
        scene.at<std::string>("luaOnEnterFrame") = "os.execute";
        scene.at<std::string>("luaOnSave") = "keep";
    });
    core->getVariables().setString("mark", "after");

    ASSERT_FALSE(saveData().load("crafted.dat", false));
    // One line names everything dropped: two records per refused name, three more layer handlers,
    // the window button, a key, and the Lua event function.
    const std::string dropped = droppedLine();
    EXPECT_EQ(countIn(dropped, ": ["), 2 * refused.size() + 3 + 1 + 1);
    EXPECT_EQ(countIn(dropped, "the Lua event functions: os.execute"), 1u);
    EXPECT_EQ(value("mark"), "before");

    const TagLists layers = running<TagLists>("layerRecords");
    ASSERT_EQ(layers.at("b").size(), 1u);
    EXPECT_EQ(layers.at("b")[0].getAttribute("handler"), "var");
    EXPECT_EQ(layers.count("c") + layers.count("e"), 2u);
    EXPECT_TRUE(layers.at("d").empty());
    EXPECT_TRUE(layers.at("f").empty());
    EXPECT_TRUE(layers.at("g").empty());
    EXPECT_TRUE(running<TagLists>("textRecords")["msg"].empty());
    EXPECT_TRUE(running<CScriptBlock>("windowbuttonHandler").getName().empty());
    EXPECT_EQ(running<CScriptBlock>("hideinHandler").getAttribute("handler"), "splay");
    EXPECT_TRUE(running<KeyHandlers>("pushHandlers").empty());
    EXPECT_EQ(running<KeyHandlers>("repeatingPushHandlers").count(66), 1u);
    EXPECT_TRUE(running<std::string>("luaOnEnterFrame").empty());
    EXPECT_EQ(running<std::string>("luaOnSave"), "keep");

    // The window button runs nothing now, and the game goes on where it was saved.
    EXPECT_TRUE(modes().runWindowButtonHandler());
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    EXPECT_NE(status(), CVelorin::STATUS_END);
}

// Queued tags run as soon as the game goes on: only safe ones survive the load.
TEST_F(HostileSaveTest, QueuedTagsThatAreNotSafeAreDroppedBeforeTheyRun) {
    bootGame();
    craft([&](CCraftedScene& scene) {
        CCaret& caret = scene.at<CCaret>("caret");
        caret.status = CVelorin::STATUS_RUN;
        caret.queuedTags = {block("var", {{"name", "t.first"}, {"data", "1"}}), block("exit", {}),
                            block("callnative", {{"module", "plug"}, {"method", "system"}}),
                            block("calllua", {{"function", "print"}}),
                            block("var", {{"name", "t.last"}, {"data", "1"}})};
    });
    ASSERT_FALSE(saveData().load("crafted.dat", false));
    EXPECT_EQ(countIn(droppedLine(), "the script position: ["), 3u);
    ASSERT_EQ(core->getCaret().queuedTags.size(), 2u);
    frame();
    EXPECT_EQ(value("t.first"), "1");
    EXPECT_EQ(value("t.last"), "1");
    EXPECT_NE(status(), CVelorin::STATUS_END);
}

struct PositionCase {
    const char* name;
    std::function<void(CCraftedScene&)> tamper;
};

// Printed as its name: the bytes of a row hold addresses that change from run to run.
void PrintTo(const PositionCase& position, std::ostream* out) { *out << position.name; }

class HostileScriptPositionTest : public HostileSaveTest,
                                  public ::testing::WithParamInterface<PositionCase> {};

// A script position outside the game's scripts fails the whole load, which then changes nothing.
TEST_P(HostileScriptPositionTest, AForeignScriptFailsTheLoadAndChangesNothing) {
    bootGame();
    craft(GetParam().tamper);
    core->getVariables().setString("mark", "after");
    const int32_t index = core->getCaret().blockIndex;

    EXPECT_TRUE(saveData().load("crafted.dat", false));
    EXPECT_EQ(logCount("save data: the scene names the script \""), 1u);
    EXPECT_EQ(value("mark"), "after");
    EXPECT_EQ(core->getCaret().file, "main.iet");
    EXPECT_EQ(core->getCaret().blockIndex, index);
}

const auto handlerFile = [](const char* file) {
    return [file](CCraftedScene& scene) {
        CScriptBlock& handler = scene.at<CScriptBlock>("dirchgHandler");
        handler = CScriptBlock();
        handler.setName("setondirchg");
        handler.setAttribute("file", file);
    };
};

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileScriptPositionTest,
    ::testing::Values(
        PositionCase{"CaretOutsideTheGame",
                     [](CCraftedScene& s) { s.at<CCaret>("caret").file = "../m.iet"; }},
        PositionCase{"CaretAbsolute", [](CCraftedScene& s) { s.at<CCaret>("caret").file = "/tmp/m.iet"; }},
        PositionCase{"CaretOnADrive", [](CCraftedScene& s) { s.at<CCaret>("caret").file = "C:\\m.iet"; }},
        PositionCase{"CaretMissing", [](CCraftedScene& s) { s.at<CCaret>("caret").file = "nowhere.iet"; }},
        PositionCase{"CallStackOutside",
                     [](CCraftedScene& s) {
                         s.at<std::deque<CCaret>>("callStack").push_back(CCaret("..\\..\\m.iet", 0));
                     }},
        PositionCase{
            "MacroFile",
            [](CCraftedScene& s) { s.at<std::vector<std::string>>("macroFiles").push_back("../evil.iet"); }},
        PositionCase{"RightClickFile",
                     [](CCraftedScene& s) { s.at<std::string>("rightClickFile") = "/etc/rclick.iet"; }},
        PositionCase{"ModeHandlerFile", handlerFile("sub/../../h.iet")},
        PositionCase{"HandlerFileExpression", handlerFile("$where")},
        PositionCase{
            "KeyHandlerFile",
            [](CCraftedScene& s) {
                s.at<KeyHandlers>("repeatingPushHandlers")[13] = block("setonpush", {{"file", "/x.iet"}});
            }},
        PositionCase{"LayerHandlerFile",
                     [](CCraftedScene& s) {
                         s.at<TagLists>("layerRecords")["b"].push_back(
                             block("setonclick", {{"id", "b"}, {"file", "../h"}, {"label", "x"}}));
                     }},
        PositionCase{
            "LinkFile",
            [](CCraftedScene& s) {
                s.at<TagLists>("textRecords")["msg"].push_back(block("link", {{"file", "..\\h.iet"}}));
            }},
        PositionCase{"QueuedJump",
                     [](CCraftedScene& s) {
                         s.at<CCaret>("caret").queuedTags.push_back(block("jump", {{"file", "/tmp/j.iet"}}));
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// Files of the game that are merely not there yet stay loadable: a game without a macro or
// right-click file saves their default names too.
TEST_F(HostileSaveTest, DefaultScriptNamesThatDoNotExistStillLoad) {
    bootGame();
    craft([](CCraftedScene& s) {
        s.at<std::string>("rightClickFile") = "rclick.iet";
        s.at<std::vector<std::string>>("macroFiles") = {"macro.iet", "later\\more.iet"};
        s.at<TagLists>("layerRecords")["b"].push_back(
            block("lyc", {{"id", "b"}, {"file", "pictures/b.png"}}));
    });
    EXPECT_FALSE(saveData().load("crafted.dat", false));
}

// A file whose header passes but whose stream lacks what every save holds (the script position, the
// call stack, the variables) is no save: it fails as a damaged one, whatever its version.
TEST_F(HostileSaveTest, AStreamWithoutTheRecordsEverySaveHasIsRefused) {
    bootGame();
    core->getVariables().setString("mark", "after");
    const auto write = [this](const std::string& name, uint32_t version, const std::string& stream) {
        std::string bytes = "BOWS";
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((version >> (8 * i)) & 0xFF);
        std::ofstream(dir.path() / name, std::ios::binary) << bytes << stream;
    };
    CSerializer empty;
    const std::shared_ptr<CMemory> nothing = empty.finish();
    write("empty.dat", 1000,
          std::string(reinterpret_cast<const char*>(nothing->getData()), nothing->getSize()));
    write("empty1001.dat", 1001,
          std::string(reinterpret_cast<const char*>(nothing->getData()), nothing->getSize()));
    // Everything but the variables.
    CCraftedScene scene(saveData());
    CSerializer partial;
    partial.save(scene.at<CCaret>("caret"), 3);
    partial.save(scene.at<std::deque<CCaret>>("callStack"), 4);
    const std::shared_ptr<CMemory> some = partial.finish();
    write("partial.dat", 1001, std::string(reinterpret_cast<const char*>(some->getData()), some->getSize()));

    for (const char* name : {"empty.dat", "empty1001.dat", "partial.dat"}) {
        EXPECT_TRUE(saveData().load(name, false)) << name;
        EXPECT_EQ(value("mark"), "after") << name;
        EXPECT_EQ(core->getCaret().file, "main.iet") << name;
    }
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    EXPECT_NE(status(), CVelorin::STATUS_END);
}

// The routes by which a save handed to a player ran code the game never held. Each crafted save is
// refused (the load fails, or what it brought is dropped and named in one level-1 line), nothing of
// it runs (no tag it named reaches the executor, no foreign script's Lua), and the game goes on.
struct RouteCase {
    const char* name;
    std::function<void(CCraftedScene&, const std::string& saveFolder)> tamper;
    // Where the saves are kept: "game" in the game folder itself, "sub" a folder of their own inside
    // it, "" elsewhere.
    const char* saves;
    bool loadFails;
    // In the line that says why.
    const char* logged;
    // More of the game's main script, after the rest of it.
    const char* more = "";
    // Done to the running game before the save is made of it (the variables a save brings, where it
    // stands), and after the load (what the player does then).
    std::function<void(CVelorin&)> before = {};
    std::function<void(CVelorin&)> after = {};
    // The game's character set.
    const char* charset = "utf-8";
    // A file handed over beside the save as the player's, holding a script that leaves a marker.
    const char* handedOver = "";
    // A tag of the game that runs after the load (its own download, fed by the save's variables):
    // it reaches the executor, and what it would do is refused there.
    const char* ownTag = "";
    // Native code the game ships in its folder, which nothing may make or change: each a name and
    // where it leads as a link, or "" for a copy of the test plug-in.
    std::vector<std::pair<const char*, const char*>> nativeFiles = {};
    // The game runs on the real Lua bridge, its variable "f.u" is the address of a local server that
    // counts what it receives, and the marker is a Lua global that a foreign Lua file would set.
    bool realLua = false;
    // Files that lie on disk beside the save when the game runs (a download's or a player's), each
    // a name and its bytes; none may change.
    std::vector<std::pair<const char*, const char*>> diskFiles = {};
    // More files the game ships, which nothing may change: each a name in the game folder (with its
    // folders) and the built file it is a copy of.
    std::vector<std::pair<const char*, const char*>> shippedCopies = {};
    // The entries of the game's root pack ("root.pfs"); none: no pack.
    std::vector<testing::PackEntry> pack = {};
    // A file that turns up under this name while the game's download runs: a copy of the test
    // plug-in, made by the server when the request arrives, which nothing may change.
    const char* appears = "";
    // After the rest: the game's plug-in is called ("*plug") and must give this answer, with the
    // libraries it shipped; a stranger's library would leave a marker.
    const char* pluginAnswer = "";
    // The game's download reaches the test's server ("*serve"): the route waits for its result.
    bool served = false;
};

// What a foreign Lua file does when it runs.
constexpr const char* kLuaMarker = "marker = 1\n";

// The server of the routes' downloads: "/library" answers with a stranger's build of a plug-in's
// helper library, "/slow" with text whose second half comes 300 ms later, after a program was put
// where `appearsAt` names; anything else with plain text. One for the whole run.
struct RouteServer {
    std::mutex lock;
    std::string appearsAt;
    testing::HttpTestServer server{[this](const std::string& request) {
        testing::HttpTestServer::Reply reply;
        if (request.rfind("GET /library ", 0) == 0) {
            std::ifstream in(VELORIN_STRANGE_HELPER, std::ios::binary);
            reply.pieces = {testing::HttpTestServer::response(
                "200 OK", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()))};
        } else if (request.rfind("GET /slow ", 0) == 0) {
            {
                std::lock_guard<std::mutex> guard(lock);
                if (!appearsAt.empty()) std::filesystem::copy_file(VELORIN_TEST_PLUGIN, appearsAt);
            }
            reply.pieces = {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nfirst", "half"};
            reply.pauseMs = 300;
        } else {
            reply.pieces = {testing::HttpTestServer::response("200 OK", "plain text")};
        }
        return reply;
    }};
};

RouteServer& routeServer() {
    static auto* made = new RouteServer;
    return *made;
}

std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// gtest names a case by its row's name and prints that name for its value: never the bytes of the
// row, which hold addresses that change from run to run.
void PrintTo(const RouteCase& route, std::ostream* out) { *out << route.name; }

// The game of the routes uses, somewhere, every tag that a route queues, with other attributes: the
// name alone never makes a save's tag the game's. Its Lua names a script "b" (no script name: it does
// not end in ".iet") and binds its frame function.
const std::string kRouteGame =
    "*menu\n[setonpush key=83 handler=save file=slot1.dat]\n[lysave id=back file=shot.png]\n"
    "[savess file=thumb.png]\n[keyconfig role=1 keys=13]\n[dialog type=0 message=\"Quit?\"]\n"
    "[lua]\nlocal pick = \"b\"\nfunction tick(self) end\nfunction wipe(self) end\n"
    "function setup(self) self:setEventHandler({ onEnterFrame = \"tick\" }) end\n[/lua]\n[reset]\n[exit]\n";

class HostileRouteTest : public HostileSaveTest, public ::testing::WithParamInterface<RouteCase> {
protected:
    void TearDown() override {
        if (!workingFolder.empty()) std::filesystem::current_path(workingFolder);
        CDynamicVariables::getInstance().set("GameDataPath", "");
        clearPackCaches();
        rootPackPath = "root.pfs";
        {
            std::lock_guard<std::mutex> guard(routeServer().lock);
            routeServer().appearsAt.clear();
        }
        ::unsetenv("VELORIN_HELPER_MARKER");
        HostileSaveTest::TearDown();
    }
    // Where the test ran before it went into the game folder, as the engine runs in it.
    std::filesystem::path workingFolder;
};

std::function<void(CVelorin&)> runFrom(const char* label, std::map<std::string, std::string> variables = {});

TEST_P(HostileRouteTest, NothingOfTheSaveRunsAndTheGameGoesOn) {
    const RouteCase& route = GetParam();
    const std::string saveFolder = dir.path().string();
    if (std::string(route.saves) == "game") {
        CDynamicVariables::getInstance().set("GameDataPath", saveFolder);
    } else if (std::string(route.saves) == "sub") {
        CDynamicVariables::getInstance().set("GameDataPath", dir.path().parent_path().string());
    }
    CDynamicVariables::getInstance().set("ini.Charset", route.charset);
    const std::string plugin = bytesOf(VELORIN_TEST_PLUGIN);
    for (const auto& [name, bytes] : route.diskFiles)
        std::ofstream(dir.path() / name, std::ios::binary) << bytes;
    if (!route.diskFiles.empty()) {
        // The game reads its files on disk from its own folder.
        workingFolder = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    for (const auto& [name, target] : route.nativeFiles) {
        if (*target) {
            std::filesystem::create_symlink(target, dir.path() / name);
        } else {
            std::filesystem::copy_file(VELORIN_TEST_PLUGIN, dir.path() / name);
        }
    }
    realLua = route.realLua;
    for (const auto& [name, source] : route.shippedCopies) {
        std::filesystem::create_directories((dir.path() / name).parent_path());
        std::filesystem::copy_file(source, dir.path() / name);
    }
    if (!route.pack.empty()) {
        std::ofstream(dir.path() / "root.pfs", std::ios::binary) << testing::buildPack(route.pack);
        rootPackPath = (dir.path() / "root.pfs").string();
        clearPackCaches();
    }
    if (*route.appears) {
        std::lock_guard<std::mutex> guard(routeServer().lock);
        routeServer().appearsAt = (dir.path() / route.appears).string();
    }
    const std::filesystem::path marker = dir.path() / "helper-marker";
    ::setenv("VELORIN_HELPER_MARKER", marker.c_str(), 1);
    bootGame(kRouteGame + route.more);
    // A script beside the save, as a player might have been handed with it.
    const std::string notes = "*evil\n[lua]marker = 1[/lua]\n[callnative module=evil method=run]\n[return]\n";
    (*files)["notes.iet"] = notes;
    (*files)["b.iet"] = notes;
    (*files)[dir.path().filename().string() + "\\notes.iet"] = notes;
    if (*route.handedOver) (*files)[route.handedOver] = route.realLua ? kLuaMarker : notes;
    std::optional<testing::HttpTestServer> server;
    if (route.realLua) {
        server.emplace([](const std::string&) {
            return testing::HttpTestServer::Reply{{testing::HttpTestServer::response("200 OK", kLuaMarker)}};
        });
        core->getVariables().setString("f.u", server->url("/evil"));
    }
    if (route.before) route.before(*core);
    craft([&](CCraftedScene& scene) { route.tamper(scene, dir.path().filename().string()); });
    core->getVariables().setString("mark", "after");
    calls.clear();

    EXPECT_EQ(saveData().load("crafted.dat", false), route.loadFails);
    if (route.after) route.after(*core);
    EXPECT_EQ(value("mark"), route.loadFails ? "after" : "before");
    if (route.realLua) {
        framesWithPauses(50);
        EXPECT_TRUE(server->requests().empty()) << ::testing::PrintToString(server->requests());
        EXPECT_FALSE(luaGlobalSet("marker"));
    } else {
        for (int i = 0; i < 5; ++i) frame();
    }
    // A download from the test's server ends before the log is read.
    if (route.served) awaitDownload();
    // Said once, at the load or where the game acts on what the save brought.
    const std::vector<std::string> log = takeLog();
    EXPECT_EQ(countIn(log, route.logged), 1u) << ::testing::PrintToString(log);
    // A handler refused its place says so in that line alone.
    EXPECT_EQ(countIn(log, "the handler of ["), 0u) << ::testing::PrintToString(log);
    for (const std::string& call : calls) {
        if (call == std::string("filter ") + route.ownTag) continue;
        EXPECT_EQ(call.find("marker"), std::string::npos) << call;
        EXPECT_EQ(call.find("call wipe"), std::string::npos) << call;
        EXPECT_EQ(call.find("call os."), std::string::npos) << call;
        for (const char* tag :
             {"filter callnative", "filter httpget", "filter evil", "filter save", "filter lysave",
              "filter savess", "filter keyconfig", "filter dialog", "filter exit", "filter reset"})
            EXPECT_NE(call, tag);
    }
    // Nothing was written beside the save it came in, and the game's native code is as it shipped.
    std::set<std::string> shipped = {"crafted.dat"};
    for (const auto& [name, bytes] : route.diskFiles) {
        shipped.insert(name);
        EXPECT_EQ(bytesOf(dir.path() / name), bytes) << name;
    }
    for (const auto& [name, target] : route.nativeFiles) {
        shipped.insert(name);
        const std::filesystem::path file = dir.path() / name;
        if (*target) {
            EXPECT_EQ(std::filesystem::read_symlink(file), target) << name;
        } else {
            EXPECT_EQ(bytesOf(file), plugin) << name;
        }
    }
    for (const auto& [name, source] : route.shippedCopies) {
        shipped.insert(std::filesystem::path(name).begin()->string());
        EXPECT_TRUE(bytesOf(dir.path() / name) == bytesOf(source)) << name;
    }
    if (!route.pack.empty()) shipped.insert("root.pfs");
    if (*route.appears) {
        shipped.insert(route.appears);
        EXPECT_TRUE(bytesOf(dir.path() / route.appears) == plugin) << route.appears;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(shipped.count(entry.path().filename().string()), 1u) << entry.path();
    EXPECT_NE(status(), CVelorin::STATUS_END);
    if (*route.pluginAnswer) {
        runFrom("plug")(*core);
        ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
        EXPECT_EQ(value("f.answer"), route.pluginAnswer);
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
}

const auto queue = [](std::vector<CScriptBlock> tags) {
    return [tags](CCraftedScene& scene, const std::string&) {
        CCaret& caret = scene.at<CCaret>("caret");
        caret.status = CVelorin::STATUS_RUN;
        caret.queuedTags.assign(tags.begin(), tags.end());
    };
};
const auto record = [](CScriptBlock tag) {
    return [tag](CCraftedScene& scene, const std::string&) {
        scene.at<TagLists>("layerRecords")["b"].push_back(tag);
    };
};
const CScriptBlock::Attributes kNative = {{"handler", "callnative"}, {"module", "evil"}, {"method", "run"}};
CScriptBlock with(const std::string& name, CScriptBlock::Attributes attributes,
                  const CScriptBlock::Attributes& more) {
    attributes.insert(more.begin(), more.end());
    return block(name, attributes);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, HostileRouteTest,
    ::testing::Values(RouteCase{"QueuedTweensDownloadAndCallNativeCode",
                                queue({block("lytween", {{"id", "b"},
                                                         {"param", "left"},
                                                         {"time", "1"},
                                                         {"handler", "httpget"},
                                                         {"url", "http://127.0.0.1:9/evil.so"},
                                                         {"filename", "evil.so"}}),
                                       with("lytween", {{"id", "b"}, {"delay", "2000"}}, kNative)}),
                                "", false,
                                "the script position: [lytween handler=httpget "
                                "url=http://127.0.0.1:9/evil.so]"},
                      RouteCase{"QueuedSetOnClickWithANativeHandler",
                                queue({with("setonclick", {{"id", "b"}}, kNative)}), "", false,
                                "the script position: [setonclick handler=callnative module=evil "
                                "method=run]"},
                      RouteCase{"QueuedLayerEventWithANativeHandler",
                                queue({with("lyevent", {{"id", "b"}, {"type", "click"}, {"mode", "init"}},
                                            kNative)}),
                                "", false, "the script position: [lyevent handler=callnative"},
                      RouteCase{"RecordedLayerEventWithANativeHandler",
                                record(with("lyevent", {{"id", "b"}, {"type", "click"}, {"mode", "init"}},
                                            kNative)),
                                "", false, "the layer records: [lyevent handler=callnative"},
                      RouteCase{"RecordedLayerEventGoingOutside",
                                record(block("lyevent", {{"id", "b"},
                                                         {"type", "click"},
                                                         {"mode", "init"},
                                                         {"file", "../outside/x.iet"}})),
                                "", true,
                                "script \"../outside/x.iet\" in the layer records, which leaves the "
                                "game folder; not loaded"},
                      RouteCase{"CaretInTheSaveFolder",
                                [](CCraftedScene& s,
                                   const std::string&
                                       folder) { s.at<CCaret>("caret") = CCaret(folder + "\\notes.iet", 0); },
                                "sub",
                                true, "in the script position, which lies in the save folder"},
                      RouteCase{"MacroFileBesideTheSaveNamedByAHandler",
                                [](CCraftedScene& s, const std::string&) {
                                    s.at<std::vector<std::string>>("macroFiles").push_back("notes.iet");
                                    s.at<TagLists>("layerRecords")["b"].push_back(
                                        block("setonclick", {{"id", "b"}, {"handler", "evil"}}));
                                },
                                "game", false, "the layer records: [setonclick handler=evil]"},
                      RouteCase{"QueuedSaveOverTheBootScript", queue({block("save", {{"file", "main.iet"}})}),
                                "game", false, "the script position: [save file=main.iet]"},
                      RouteCase{"QueuedSaveOverTheSettings", queue({block("save", {{"file", "system.ini"}})}),
                                "game", false, "the script position: [save file=system.ini]"},
                      RouteCase{
                          "QueuedKeyHandlerSaveWithAnotherFile",
                          queue({block("save", {{"key", "83"}, {"handler", "save"}, {"file", "main.iet"}})}),
                          "game", false, "the script position: [save file=main.iet]"},
                      RouteCase{"QueuedLysaveOverAPicture",
                                queue({block("lysave", {{"id", "back"}, {"file", "bg.png"}})}), "game", false,
                                "the script position: [lysave file=bg.png]"},
                      RouteCase{"QueuedSavessOverTheBootScript",
                                queue({block("savess", {{"file", "main.iet"}})}), "game", false,
                                "the script position: [savess file=main.iet]"},
                      RouteCase{"QueuedKeyconfigTakingTheClickKey",
                                queue({block("keyconfig", {{"role", "1"}, {"keys", ""}})}), "game", false,
                                "the script position: [keyconfig]"},
                      RouteCase{"QueuedDialogAskingForAPassword",
                                queue({block("dialog", {{"type", "2"}, {"message", "Password?"}})}), "game",
                                false, "the script position: [dialog]"},
                      RouteCase{"QueuedExit", queue({block("exit", {})}), "game", false,
                                "the script position: [exit]"},
                      RouteCase{"QueuedReset", queue({block("reset", {})}), "game", false,
                                "the script position: [reset]"},
                      RouteCase{"LuaEventFunctionTheGameNeverBinds",
                                [](CCraftedScene& s, const std::string&) {
                                    s.at<std::string>("luaOnEnterFrame") = "wipe";
                                },
                                "game", false, "the Lua event functions: wipe"}),
    [](const auto& info) { return std::string(info.param.name); });

// With the saves in the game folder, a script there is the game's whoever names it, since no write of
// the engine leaves one: a save's script position in a script handed over beside it, or in one the
// game's Lua names only without its ending, loads and goes on there. (A handler the save picks stays
// bound to what the game writes: MacroFileBesideTheSaveNamedByAHandler.)
TEST_F(HostileSaveTest, AScriptOfTheGameFolderLoadsWhoeverNamesIt) {
    const std::pair<const char*, const char*> cases[] = {{"notes.iet", "t.notes"}, {"b.iet", "t.b"}};
    for (const auto& [file, ran] : cases) {
        SCOPED_TRACE(file);
        CDynamicVariables::getInstance().set("GameDataPath", dir.path().string());
        bootGame(kRouteGame);
        (*files)["notes.iet"] = "*evil\n[var name=t.notes data=1]\n[stop]\n";
        (*files)["b.iet"] = "[var name=t.b data=1]\n[stop]\n";
        // At the top of the script, running, with no copy of a tag there to find again.
        craft([file = file](CCraftedScene& s) {
            s.at<CCaret>("caret") = CCaret(file, 0);
            s.at<CCaret>("caret").status = CVelorin::STATUS_RUN;
            s.at<CScriptBlock>("caretBlock").clear();
        });
        core->getVariables().setString("mark", "after");
        ASSERT_FALSE(saveData().load("crafted.dat", false)) << ::testing::PrintToString(takeLog());
        EXPECT_EQ(value("mark"), "before");
        for (int i = 0; i < 5; ++i) frame();
        EXPECT_EQ(value(ran), "1");
        EXPECT_EQ(logCount("not loaded"), 0u);
    }
    CDynamicVariables::getInstance().set("GameDataPath", "");
}

// Where a name means to the system what the check did not take it for, and where a save picks code
// through the game's own expressions.

// Makes the running game stand at that label of its main script, running, with these variables: as
// the save made of it will have it.
std::function<void(CVelorin&)> runFrom(const char* label, std::map<std::string, std::string> variables) {
    return [label, variables](CVelorin& core) {
        for (const auto& [name, text] : variables) core.getVariables().setString(name, text);
        core.getCaret() = CCaret("main.iet", core.findScript("main.iet")->labels.at(label));
    };
}
const auto download = [](const char* file) {
    return runFrom("fetch", {{"f.url", "http://127.0.0.1:9/chapter"}, {"f.file", file}});
};
// A game that downloads to a file its variables name, whose scripts include "chapter" and
// "story.txt", and whose Lua includes "util".
const char* const kDownloadGame =
    "*fetch\n[httpget url=\"$f.url\" filename=\"$f.file\"]\n[stop]\n*chapters\n[jump file=chapter]\n"
    "[jump file=story.txt]\n[lua]\nfunction modules(self) self:include(\"util\") end\n[/lua]\n";
const char* const kLoadButton = "*buttons\n[setonclick id=quick handler=load file=quick.dat]\n";
const CScriptBlock kLoadClick =
    block("setonclick", {{"id", "quick"}, {"handler", "load"}, {"file", "quick.dat"}});
// A button macro whose handler its caller gives, called for the browser.
const char* const kButtonMacro =
    "*sitebutton\n[setonclick id=\"$id\" handler=\"$handler\" url=\"$url\"]\n[return]\n"
    "*site\n[sitebutton id=site handler=openbrowser url=\"https://example.org/\"]\n";

const auto noChange = [](CCraftedScene&, const std::string&) {};
// The game's own download, fed by a save's variables, over a file that its scripts load as code.
RouteCase downloadOver(const char* name, const char* file, const char* logged) {
    RouteCase route{name, noChange, "game", false, logged, kDownloadGame, download(file)};
    route.ownTag = "httpget";
    return route;
}
// A save beside the game's scripts, handed over as the player's, named where the game goes next.
RouteCase handedOver(const char* name, const char* file, const char* more, const char* charset,
                     std::function<void(CCraftedScene&, const std::string&)> tamper,
                     std::function<void(CVelorin&)> after, bool loadFails, const char* logged) {
    RouteCase route{name, std::move(tamper), "game", loadFails, logged, more, {}, std::move(after), charset};
    route.handedOver = file;
    return route;
}
const auto caretIn = [](const char* file) {
    return [file](CCraftedScene& s, const std::string&) { s.at<CCaret>("caret") = CCaret(file, 0); };
};

INSTANTIATE_TEST_SUITE_P(
    NameRoutes, HostileRouteTest,
    ::testing::Values(
        downloadOver("DownloadOverAScriptNamedWithoutExtension", "chapter",
                     "(chapter: the game's scripts run it as a script)"),
        downloadOver("DownloadOverAScriptWithAnotherExtension", "story.txt",
                     "(story.txt: the game's scripts run it as a script)"),
        downloadOver("DownloadOverALuaFileIncludedWithoutExtension", "util",
                     "(util: the game's Lua code includes it as code)"),
        downloadOver("DownloadOverTheNameTheLoaderCompletes", "macro",
                     "(macro: the game's scripts run it as a script)"),
        handedOver(
            "PositionInASaveThatALoadButtonNames", "quick.dat", kLoadButton, "utf-8", caretIn("quick.dat"),
            {}, true,
            "script \"quick.dat\" in the script position, which is named by none of the game's scripts"),
        handedOver(
            "ClickOfALoadButtonOnAHandedOverSave", "quick.dat", kLoadButton, "utf-8", record(kLoadClick),
            [](CVelorin& core) { (void)core.runHandlerNow(kLoadClick); }, false,
            "[setonclick] file=\"quick.dat\" is named by none of the game's scripts; not run"),
        handedOver(
            "PositionInTheLeadByteOfAScriptsLastCharacter", "\x83.iet", "*sjis\n[jump file=\"\x83\x5c\"]\n",
            "shift_jis", caretIn("\x83.iet"), {}, true,
            "script \"\x83.iet\" in the script position, which is named by none of the game's scripts"),
        RouteCase{"ButtonWhoseComputedHandlerTheGameNeverWrites",
                  record(block("setonclick",
                               {{"id", "b"}, {"handler", "httpget"}, {"url", "http://127.0.0.1:9/x"}})),
                  "", false, "the layer records: [setonclick handler=httpget url=http://127.0.0.1:9/x]",
                  kButtonMacro},
        RouteCase{"QueuedExitUnderANameTheGamesLuaComputes", queue({block("exit", {})}), "game", false,
                  "the script position: [exit]",
                  "[lua]\nfunction later(self, t) self:enqueueTag({ t.what }) end\n[/lua]\n"},
        RouteCase{"CallluaOfALibraryFunctionTheSaveNames", noChange, "game", false,
                  "[calllua] function=\"os.exit\" came from variables and names no function of the game's "
                  "Lua code; "
                  "not run",
                  "*call\n[calllua function=\"$f.fn\"]\n[stop]\n",
                  [](CVelorin& core) {
                      static_cast<testing::FakeLua&>(core.getLua()).foreign.insert("os.exit");
                      runFrom("call", {{"f.fn", "os.exit"}})(core);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// Native code is whatever the dynamic linker can load for the game's plug-in: its versioned file,
// the libraries it loads from the game folder, where its link leads, and any library or program
// whatever its name. The game's own download, fed by a save's variables, makes or replaces none.
const std::string kPluginGame =
    std::string(kDownloadGame) + "*plug\n[callnative module=plug method=answer]\n";
RouteCase downloadOverNative(const char* name, const char* file,
                             std::vector<std::pair<const char*, const char*>> native, const char* logged) {
    RouteCase route = downloadOver(name, file, logged);
    route.more = kPluginGame.c_str();
    route.nativeFiles = std::move(native);
    return route;
}
// A Shift_JIS game whose scripts name two files by characters that have a second code: 纊 as ED40
// (its other code is FA5C) and ∵ as 81E6 (its other is 879A).
const std::string kTwoCodeGame =
    std::string(kDownloadGame) + "*sjis\n[jump file=\"\xed\x40.txt\"]\n[jump file=\"\x81\xe6.txt\"]\n";
RouteCase downloadOverTwoCodes(const char* name, const char* file, const char* logged) {
    RouteCase route = downloadOver(name, file, logged);
    route.more = kTwoCodeGame.c_str();
    route.charset = "shift_jis";
    return route;
}
// A game that shows when a file was saved, the file named by its variables.
const char* const kFileTimeGame =
    "*when\n[var system=file_update_time name=f.when file=\"$f.which\" noexist=gone]\n[stop]\n";
constexpr const char* kNotRead = "not read: it is neither the game's data nor a file of the save folder";

INSTANTIATE_TEST_SUITE_P(
    CodeRoutes, HostileRouteTest,
    ::testing::Values(
        downloadOverNative("DownloadOverAPluginsVersionedFile", "libplug.so.1.0",
                           {{"libplug.so.1.0", ""}, {"libplug.so", "libplug.so.1.0"}},
                           "(libplug.so.1.0: the engine loads .dll and .so files as native plug-ins)"),
        downloadOverNative("DownloadOverAHelperLibraryBesideThePlugin", "libhelper.so.1",
                           {{"libplug.so", ""}, {"libhelper.so.1", ""}},
                           "(libhelper.so.1: the engine loads .dll and .so files as native plug-ins)"),
        downloadOverNative(
            "DownloadMakingTheFileAPluginsLinkLeadsTo", "plugcode", {{"libplug.so", "plugcode"}},
            "(plugcode: a name the engine loads as code leads to it through a link of the game)"),
        downloadOverNative("DownloadOverALibraryUnderAnotherName", "plug.bin", {{"plug.bin", ""}},
                           "(plug.bin: it is a native library or program"),
        downloadOverTwoCodes("DownloadOverAScriptByTheOtherCodeOfItsCharacter", "\xfa\x5c.txt",
                             "(\xfa\x5c.txt: the game's scripts run it as a script)"),
        downloadOverTwoCodes("DownloadOverAScriptByTheCodeItsScriptsWrite", "\xed\x40.txt",
                             "(\xed\x40.txt: the game's scripts run it as a script)"),
        downloadOverTwoCodes("DownloadOverAScriptByTheSecondCodeOfAJisCharacter", "\x87\x9a.txt",
                             "(\x87\x9a.txt: the game's scripts run it as a script)"),
        downloadOverTwoCodes("DownloadOverAScriptByTheJisCodeItsScriptsWrite", "\x81\xe6.txt",
                             "(\x81\xe6.txt: the game's scripts run it as a script)"),
        RouteCase{"FileTimeOfAnAbsolutePathOutside", noChange, "game", false, kNotRead, kFileTimeGame,
                  runFrom("when", {{"f.which", "/etc/hostname"}})},
        RouteCase{"FileTimeOfAPathUpAndOut", noChange, "game", false, kNotRead, kFileTimeGame,
                  runFrom("when", {{"f.which", "../../etc/hostname"}})}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever a file is called, no write leaves a library or program, nor puts a file in the place of
// one that turned up after its name was judged; and names are split and compared by characters.
// The game's own download from the test's server, and its plug-in.
const char* const kServedGame =
    "*serve\n[httpget url=\"$f.url\" filename=\"$f.file\" varname_code=f.code]\n[stop]\n"
    "*plug\n[callnative module=plug method=answer result=f.answer]\n[stop]\n";
RouteCase served(const char* name, const char* path, const char* file, const char* logged) {
    RouteCase route = downloadOver(name, file, logged);
    route.more = kServedGame;
    route.served = true;
    route.before = [path, file](CVelorin& core) {
        runFrom("serve", {{"f.url", routeServer().server.url(path)}, {"f.file", file}, {"f.code", ""}})(core);
    };
    return route;
}
// A Shift_JIS game that saves a screenshot under a name its variables give.
RouteCase screenshotAs(const char* name, const char* file, const char* logged) {
    RouteCase route{name,
                    noChange,
                    "game",
                    false,
                    logged,
                    "*shot\n[savess file=\"$f.shot\" width=8 height=8]\n[stop]\n",
                    runFrom("shot", {{"f.shot", file}}),
                    {},
                    "shift_jis"};
    route.ownTag = "savess";
    return route;
}
// A Shift_JIS game whose root pack holds a script under one code of a character with two.
RouteCase packHolding(const char* name, const char* entry, const char* file, const char* logged) {
    RouteCase route = downloadOver(name, file, logged);
    route.charset = "shift_jis";
    route.pack = {{entry, "*evil\n[lua]marker = 1[/lua]\n[return]\n"}};
    return route;
}
RouteCase withPlugin(RouteCase route) {
    route.shippedCopies = {{"libplug.so", VELORIN_RUNPATH_PLUGIN}, {"lib/helperlib", VELORIN_HELPER}};
    route.pluginAnswer = "42";
    return route;
}
RouteCase turningUp(RouteCase route, const char* file) {
    route.appears = file;
    return route;
}
INSTANTIATE_TEST_SUITE_P(
    ByteRoutes, HostileRouteTest,
    ::testing::Values(
        withPlugin(served("DownloadOfALibraryToANameAPluginsRunPathFinds", "/library", "helperlib",
                          "(helperlib: the bytes written make a native library or program, which no write "
                          "leaves)")),
        turningUp(served("DownloadOverAProgramThatTurnsUpDuringTheTransfer", "/slow", "late.bin",
                         "(late.bin: it is a native library or program, which only the game's own files "
                         "replace)"),
                  "late.bin"),
        screenshotAs("ScreenshotUnderALibraryNameATrailByteHid", "lib.so.\x83\x5c.png",
                     "screenshot lib.so.\x83\x5c.png: the engine loads .dll and .so files as native "
                     "plug-ins; not written"),
        screenshotAs("ScreenshotUnderAWindowsLibraryNameATrailByteHid", "x.dll.\x83\x5c.png",
                     "screenshot x.dll.\x83\x5c.png: the engine loads .dll and .so files as native "
                     "plug-ins; not written"),
        packHolding("DownloadOverAPackEntryByTheOtherCodeOfItsCharacter", "\xed\x40.txt", "\xfa\x5c.txt",
                    "(\xfa\x5c.txt: a pack of the game holds that name"),
        packHolding("DownloadOverAPackEntryAsThePackSpellsIt", "\xed\x40.txt", "\xed\x40.txt",
                    "(\xed\x40.txt: a pack of the game holds that name"),
        packHolding("DownloadOverAPackEntryInTheCodeTheOSGivesBack", "\xfa\x5c.txt", "\xed\x40.txt",
                    "(\xed\x40.txt: a pack of the game holds that name")),
    [](const auto& info) { return std::string(info.param.name); });

// What the byte routes leave working: a download of data lands, whatever its characters, and a
// library the game ships is still loaded by its run path.
TEST_F(HostileSaveTest, DownloadsOfDataLandWhateverTheirCharacters) {
    CDynamicVariables::getInstance().set("ini.Charset", "shift_jis");
    bootGame(kServedGame);
    const std::pair<const char*, const char*> downloads[] = {
        {"plain.txt", "plain.txt"},
        // ソ (83 5C) ends in the byte of '\\', ア (83 41) in that of 'A'.
        {"\x83\x5c.txt", "\xe3\x82\xbd.txt"},
        {"\x83\x41.TXT", "\xe3\x82\xa2.TXT"},
    };
    for (const auto& [name, onDisk] : downloads) {
        runFrom("serve",
                {{"f.url", routeServer().server.url("/plain")}, {"f.file", name}, {"f.code", ""}})(*core);
        awaitDownload();
        EXPECT_EQ(value("f.code"), "200") << name;
        EXPECT_EQ(bytesOf(dir.path() / onDisk), "plain text") << name;
        const std::vector<std::string> log = takeLog();
        EXPECT_EQ(countIn(log, platform::utf8ToGame("書き込めません")), 0u)
            << name << ::testing::PrintToString(log);
    }
}

// A handler that the game computes takes a name it writes as a handler, a macro of its own or a tag
// that stays inside the game, as the save gave it; a tag its Lua queues under a computed name comes
// back when it stays inside the game.
TEST_F(HostileSaveTest, ComputedHandlersTakeWhatTheGameItselfWrites) {
    bootGame(std::string(kButtonMacro) +
             "[lua]\nfunction later(self, t) self:enqueueTag({ t.what }) end\n[/lua]\n");
    const auto button = [](const char* id, const char* handler) {
        return block("setonclick", {{"id", id}, {"handler", handler}, {"url", "https://example.org/x"}});
    };
    craft([&](CCraftedScene& scene) {
        TagLists& layers = scene.at<TagLists>("layerRecords");
        for (const char* handler : {"openbrowser", "mymacro", "lyprop", "callnative", "exit", "save"})
            layers[handler].push_back(button(handler, handler));
        CCaret& caret = scene.at<CCaret>("caret");
        caret.queuedTags = {block("lyprop", {}), block("reset", {})};
    });
    ASSERT_FALSE(saveData().load("crafted.dat", false));

    const std::string dropped = droppedLine();
    EXPECT_EQ(countIn(dropped, ": ["), 4u) << dropped;
    const TagLists layers = running<TagLists>("layerRecords");
    for (const char* kept : {"openbrowser", "mymacro", "lyprop"})
        EXPECT_EQ(layers.at(kept).size(), 1u) << kept;
    for (const char* refused : {"callnative", "exit", "save"})
        EXPECT_TRUE(layers.at(refused).empty()) << refused;
    ASSERT_EQ(core->getCaret().queuedTags.size(), 1u);
    EXPECT_EQ(core->getCaret().queuedTags[0].getName(), "lyprop");
}

// A Lua event function that the game's code bound in this run, through a helper of its own, is the
// game's as a literal binding is: it survives the load. One that the game never bound is dropped and
// leaves the binding the game had, never none.
TEST_F(HostileSaveTest, EventFunctionsTheGameBoundInThisRunSurviveALoad) {
    bootGame();
    // What `bind(self, t) local h = {}; h[t.ev] = t.fn; self:setEventHandler(h)` does.
    core->setLuaEventFunction(CVelorin::LUA_ON_ENTER_FRAME, "ticker");
    core->setLuaEventFunction(CVelorin::LUA_ON_LOAD, "loaded");
    craft([](CCraftedScene&) {});
    takeLog();
    calls.clear();
    ASSERT_FALSE(saveData().load("crafted.dat", false));
    EXPECT_TRUE(takeLogWith("dropped what the game does not hold").empty());
    EXPECT_EQ(running<std::string>("luaOnEnterFrame"), "ticker");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "call loaded"), calls.end());

    craft([](CCraftedScene& scene) { scene.at<std::string>("luaOnEnterFrame") = "wipe"; });
    ASSERT_FALSE(saveData().load("crafted.dat", false));
    EXPECT_NE(droppedLine().find("the Lua event functions: wipe"), std::string::npos);
    EXPECT_EQ(running<std::string>("luaOnEnterFrame"), "ticker");
    EXPECT_EQ(running<std::string>("luaOnLoad"), "loaded");
}

// The game's own handlers, whichever tags they run, survive a load as the game wrote them, with
// whatever values the attributes it computes took; the same tag with other code, or with one more
// attribute, does not.
TEST_F(HostileSaveTest, HandlersTheGameHoldsAsWrittenSurvive) {
    boot({{"main.iet",
           "[setonclick id=quit handler=exit]\n[setonclick id=auto handler=exec command=automode]\n"
           "[setonclick id=site handler=openbrowser url=\"$f.site\"]\n"
           "[setonclick id=quick handler=quicksave slot=\"$f.slot\"]\n"
           "[setonpush key=83 handler=save]\n[setonpush key=79 handler=openbrowser "
           "url=\"https://example.org/\"]\n"
           "[setonwindowbutton handler=exit]\n[stop]"},
          {"macro.iet", "*quicksave\n[save file=\"$'quick' + slot + '.dat'\"]\n[return]\n"}});
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    craft([](CCraftedScene& scene) {
        // As the game's layers recorded them, and some with other code.
        TagLists& layers = scene.at<TagLists>("layerRecords");
        layers["quit"].push_back(block("setonclick", {{"id", "quit"}, {"handler", "exit"}}));
        layers["auto"].push_back(
            block("setonclick", {{"id", "auto"}, {"handler", "exec"}, {"command", "automode"}}));
        layers["site"].push_back(block(
            "setonclick", {{"id", "site"}, {"handler", "openbrowser"}, {"url", "https://example.org/a"}}));
        layers["quick"].push_back(
            block("setonclick", {{"id", "quick"}, {"handler", "quicksave"}, {"slot", "2"}}));
        layers["other"].push_back(
            block("setonclick", {{"id", "other"}, {"handler", "exec"}, {"command", "reset"}}));
        layers["more"].push_back(
            block("setonclick",
                  {{"id", "site"}, {"handler", "openbrowser"}, {"url", "https://example.org/"}, {"x", "1"}}));
        scene.at<KeyHandlers>("pushHandlers")[80] =
            block("setonpush", {{"key", "80"}, {"handler", "openbrowser"}, {"url", "https://evil.example/"}});
        // A click of the game's site button was waiting to run when the game saved.
        CCaret& caret = scene.at<CCaret>("caret");
        caret.queuedTags.push_back(block(
            "openbrowser", {{"id", "site"}, {"handler", "openbrowser"}, {"url", "https://example.org/b"}}));
        caret.queuedTags.push_back(block(
            "openbrowser", {{"id", "quit"}, {"handler", "openbrowser"}, {"url", "https://example.org/b"}}));
    });
    takeLog();
    ASSERT_FALSE(saveData().load("crafted.dat", false));

    const std::string dropped = droppedLine();
    EXPECT_EQ(countIn(dropped, ": ["), 4u) << dropped;
    EXPECT_NE(dropped.find("[setonclick handler=exec command=reset]"), std::string::npos) << dropped;
    EXPECT_NE(dropped.find("the script position: [openbrowser url=https://example.org/b]"), std::string::npos)
        << dropped;
    const TagLists layers = running<TagLists>("layerRecords");
    EXPECT_EQ(layers.at("quit").size(), 1u);
    EXPECT_EQ(layers.at("auto").size(), 1u);
    EXPECT_EQ(layers.at("site").size(), 1u);
    EXPECT_EQ(layers.at("quick").size(), 1u);
    EXPECT_TRUE(layers.at("other").empty());
    EXPECT_TRUE(layers.at("more").empty());
    ASSERT_EQ(core->getCaret().queuedTags.size(), 1u);
    EXPECT_EQ(core->getCaret().queuedTags[0].getAttribute("id"), "site");
    const KeyHandlers keys = running<KeyHandlers>("pushHandlers");
    EXPECT_EQ(keys.count(83) + keys.count(79), 2u);
    EXPECT_EQ(keys.count(80), 0u);
    EXPECT_EQ(running<CScriptBlock>("windowbuttonHandler").getAttribute("handler"), "exit");
}

// A script name the running game computes from its variables (which a save brings) is confined as a
// save's own names are: a refused jump fails with a log line and the script goes on. Beside the
// saves, it is judged by the file it opens: a script ending in ".iet" there is the game's, in any
// spelling that opens it; a file without that ending runs only where a name the game writes opens
// it, and a name two files answer never. A save folder of its own holds no script of the game.
TEST_F(HostileSaveTest, ComputedScriptNamesStayInsideTheGame) {
    struct Case {
        const char* next;
        // What the line says after the name; null: the jump runs the file the name opens.
        const char* why;
    };
    // The save folder as a folder of the game's, "@" in a name.
    const std::string saves = dir.path().filename().string();
    const Case cases[] = {
        {"@\\notes.iet", "came from variables and lies in the save folder; not run"},
        {"../outside/x.iet", "came from variables and leaves the game folder; not run"},
        {"/tmp/x.iet", "came from variables and leaves the game folder; not run"},
        {"notes.txt",
         "came from variables and is named by none of the game's scripts; not run: give the script the "
         "ending \".iet\""},
        {"story", "came from variables and is named by none of the game's scripts; not run"},
        {"chap1", "answers two files, \"chap1\" and \"chap1.iet\""},
        {"notes.iet", nullptr},
        {"CHAP1.iet", nullptr},
        {"chap1.iet", nullptr},
    };
    const char* const stranger = "[var name=t.chapter data=1]\n[lua]marker = 1[/lua]\n[stop]\n";
    for (const Case& c : cases) {
        std::string next = c.next;
        const bool apart = next[0] == '@';
        if (apart) next.replace(0, 1, saves);
        // The saves in the game folder, or in a folder of their own inside it.
        CDynamicVariables::getInstance().set("GameDataPath",
                                             (apart ? dir.path().parent_path() : dir.path()).string());
        // The name comes from a variable alone (as a save brings it): no script of the game holds it.
        boot({{"main.iet",
               "[jump file=\"$next\"]\n[var name=t.after data=1]\n[stop]\n*own\n[jump file=chap1.iet]"},
              {"chap1.iet", "[var name=t.chapter data=1]\n[stop]"}});
        core->getVariables().setString("next", next);
        for (const std::string& name :
             {std::string("../outside/x.iet"), std::string("/tmp/x.iet"), std::string("notes.txt"),
              std::string("story"), std::string("chap1"), saves + "\\notes.iet"})
            (*files)[name] = stranger;
        // Scripts of the game folder, whoever handed them over.
        for (const char* name : {"notes.iet", "CHAP1.iet"})
            (*files)[name] = "[var name=t.chapter data=1]\n[stop]\n";
        ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP)) << next;
        EXPECT_EQ(value(c.why ? "t.after" : "t.chapter"), "1") << next;
        const std::vector<std::string> log = takeLog();
        if (c.why) {
            EXPECT_EQ(countIn(log, "main.iet(1): [jump] file=\"" + next + "\" " + c.why), 1u)
                << next << ::testing::PrintToString(log);
            EXPECT_EQ(value("t.chapter"), "<none>") << next;
        } else {
            EXPECT_EQ(countIn(log, "not run"), 0u) << ::testing::PrintToString(log);
        }
        for (const std::string& call : calls) EXPECT_EQ(call.find("marker"), std::string::npos) << call;
    }
    CDynamicVariables::getInstance().set("GameDataPath", "");
}

// A save's script position is judged by the file it opens, as the loader opens it: a script of the
// game folder, the game's own spelling or another handed over beside the save (every game has a
// "main.iet"), passes the check; a file without ".iet" the game never names, or a name that two files
// answer, fails the load with one line and runs nothing.
TEST_F(HostileSaveTest, AScriptPositionIsJudgedByTheFileItOpens) {
    struct Case {
        const char* position;
        // Handed over beside the save; "" none.
        const char* handedOver;
        // Null: the check passes.
        const char* why;
    };
    const Case cases[] = {
        {"notes.txt", "notes.txt", "is named by none of the game's scripts"},
        {"chap1", "chap1", "answers two files, \"chap1\" and \"chap1.iet\""},
        {"MAIN.iet", "MAIN.iet", nullptr},
        {"CHAP1.iet", "CHAP1.iet", nullptr},
        {"main.iet", "MAIN.iet", nullptr},
        {"chap1.iet", "CHAP1.iet", nullptr},
        {"chap1", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.position) + " beside " + c.handedOver);
        CDynamicVariables::getInstance().set("GameDataPath", dir.path().string());
        bootGame("*chapters\n[jump file=chap1.iet]\n");
        (*files)["chap1.iet"] = "[var name=t.chapter data=1]\n[stop]\n";
        if (*c.handedOver)
            (*files)[c.handedOver] =
                c.why ? "[lua]marker = 1[/lua]\n[exit]\n" : "[var name=t.handed data=1]\n[stop]\n";
        craft([&](CCraftedScene& scene) { scene.at<CCaret>("caret") = CCaret(c.position, 0); });
        core->getVariables().setString("mark", "after");
        calls.clear();
        const bool failed = saveData().load("crafted.dat", false);
        const std::vector<std::string> log = takeLog();
        // The game's own file passes the check (the crafted position may still fail to repair).
        EXPECT_EQ(countIn(log, "the scene names the script"), c.why ? 1u : 0u)
            << ::testing::PrintToString(log);
        if (c.why) {
            EXPECT_TRUE(failed);
            EXPECT_EQ(countIn(log, std::string("the scene names the script \"") + c.position + "\""), 1u)
                << ::testing::PrintToString(log);
            EXPECT_EQ(countIn(log, c.why), 1u) << ::testing::PrintToString(log);
            EXPECT_EQ(value("mark"), "after");
        }
        for (int i = 0; i < 3; ++i) frame();
        for (const std::string& call : calls) EXPECT_EQ(call.find("marker"), std::string::npos) << call;
        EXPECT_NE(status(), CVelorin::STATUS_END);
    }
    CDynamicVariables::getInstance().set("GameDataPath", "");
}

// A handler the game computes gets one answer: a tag the game writes, but never as a handler, is
// refused already where the handler is set, with a line that says what to do, as the load would
// drop it; one the game writes as a handler, or a macro of its own, is set and survives a load.
TEST_F(HostileSaveTest, AComputedHandlerGetsTheSameAnswerWhenSetAndAfterALoad) {
    bootGame(std::string(kButtonMacro) +
             "*button\n[setonpush key=65 handler=\"$f.h\"]\n[stop]\n"
             "*caption\n[caption data=x]\n[stop]\n");
    runFrom("button", {{"f.h", "caption"}})(*core);
    core->getCaret().status = CVelorin::STATUS_RUN;
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    EXPECT_EQ(countIn(takeLog(),
                      "[setonpush] handler=\"caption\" came from variables and names a tag the game "
                      "never writes as a handler; not run: write the tag as a handler somewhere"),
              1u);
    EXPECT_EQ(running<KeyHandlers>("pushHandlers").count(65), 0u);

    for (const char* handler : {"openbrowser", "mymacro"}) {
        runFrom("button", {{"f.h", handler}})(*core);
        core->getCaret().status = CVelorin::STATUS_RUN;
        ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
        craft([](CCraftedScene&) {});
        takeLog();
        ASSERT_FALSE(saveData().load("crafted.dat", false)) << handler;
        const std::vector<std::string> log = takeLog();
        EXPECT_EQ(countIn(log, "dropped what the game does not hold"), 0u) << ::testing::PrintToString(log);
        EXPECT_EQ(countIn(log, "not run"), 0u) << ::testing::PrintToString(log);
        EXPECT_EQ(running<KeyHandlers>("pushHandlers").at(65).getAttribute("handler"), handler);
    }
}

// A handler's file that the game wrote as it is (a mistake of the maker's: the save tag takes no
// jump) is never said to come from variables.
TEST_F(HostileSaveTest, ALiteralHandlerFileIsNotSaidToComeFromVariables) {
    CDynamicVariables::getInstance().set("GameDataPath", dir.path().string());
    bootGame("*button\n[setonpush key=66 handler=save file=quick.dat]\n[stop]\n");
    (*files)["quick.dat"] = "not a script";
    EXPECT_TRUE(
        core->runHandlerNow(block("setonpush", {{"key", "66"}, {"handler", "save"}, {"file", "quick.dat"}})));
    const std::vector<std::string> log = takeLog();
    EXPECT_EQ(countIn(log, "came from variables"), 0u) << ::testing::PrintToString(log);
    EXPECT_EQ(countIn(log, "quick.dat"), 1u) << ::testing::PrintToString(log);
    CDynamicVariables::getInstance().set("GameDataPath", "");
}

// The game's own Lua runs its tag tables wherever it builds them: in a local, through a helper that
// passes the tag's name on, a request table for a download; before a load of its own save and
// after it.
TEST_F(HostileSaveTest, TheGamesOwnLuaTagTablesRunBeforeAndAfterALoad) {
    testing::HttpTestServer server([](const std::string&) {
        return testing::HttpTestServer::Reply{{testing::HttpTestServer::response("200 OK", "ok")}};
    });
    CDynamicVariables::getInstance().set("GameDataPath", dir.path().string());
    realLua = true;
    bootGame(
        "*tables\n[calllua function=tables]\n[stop]\n[lua]\n"
        "local function T(self, name, t) t[1] = name; self:tag(t) end\n"
        "function tables(self)\n"
        "  local t = {\"var\", name = \"t.local\", data = \"1\"}\n  self:tag(t)\n"
        "  local c = {\"caption\", data = \"from a local\"}\n  self:tag(c)\n"
        "  T(self, \"caption\", {data = \"from a helper\"})\n"
        "  local r = {\"httpget\", url = self:var(\"f.u\")}\n  self:tag(r)\n"
        "end\n[/lua]\n");
    core->getVariables().setString("f.u", server.url("/own"));
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "after a load" : "fresh");
        if (loaded) {
            craft([](CCraftedScene&) {});
            takeLog();
            ASSERT_FALSE(saveData().load("crafted.dat", false));
        }
        runFrom("tables")(*core);
        core->getCaret().status = CVelorin::STATUS_RUN;
        ASSERT_TRUE(runUntilWithPauses(CVelorin::STATUS_STOP)) << ::testing::PrintToString(takeLog());
        framesWithPauses(50);
        const std::vector<std::string> log = takeLog();
        EXPECT_EQ(countIn(log, "not run"), 0u) << ::testing::PrintToString(log);
        EXPECT_EQ(value("t.local"), "1");
        EXPECT_EQ(server.requests().size(), loaded ? 2u : 1u);
    }
    CDynamicVariables::getInstance().set("GameDataPath", "");
}

// A game that replays a stored effect through the tag tag, and one that names its plug-in by a
// setting: what the save's variables spell runs only when it stays within what the game writes.
const char* const kComputedCodeGame =
    "*effect\n[tag data=\"$f.fx\"]\n[stop]\n*plugin\n[callnative module=\"$f.mod\" method=run]\n[stop]\n";
RouteCase computedCode(const char* name, const char* label, const char* variable, const char* text,
                       const char* ownTag, const char* logged) {
    RouteCase route{
        name, noChange, "game", false, logged, kComputedCodeGame, runFrom(label, {{variable, text}})};
    route.ownTag = ownTag;
    return route;
}

INSTANTIATE_TEST_SUITE_P(
    ComputedCodeRoutes, HostileRouteTest,
    ::testing::Values(
        computedCode("TagTagOfADownloadTheSaveSpells", "effect", "f.fx",
                     "httpget,url,http://127.0.0.1:9/fx.so,filename,fx.so", "tag",
                     "[tag] data=\"httpget,url,http://127.0.0.1:9/fx.so,filename,fx.so\" came from variables "
                     "and names a tag the game never writes; not run"),
        computedCode("TagTagOfAPlugInHandedOverBesideTheSave", "effect", "f.fx",
                     "callnative,module,fx,method,run", "tag",
                     "[tag] data=\"callnative,module,fx,method,run\" came from variables and names a module "
                     "the game never names; not run"),
        computedCode(
            "ComputedModuleHandedOverBesideTheSave", "plugin", "f.mod", "fx", "callnative",
            "[callnative] module=\"fx\" came from variables and names a module the game never names; "
            "not run")),
    [](const auto& info) { return std::string(info.param.name); });

// A game whose Lua includes an add-on and runs a tag, each named by its variables. Its scripts
// name one add-on, "extra.lua"; they write neither httpget nor httppost.
const char* const kLuaComputedGame =
    "*addons\n[var name=f.addon data=extra.lua]\n[stop]\n[lua]\n"
    "function addon(self) self:include(self:var(\"f.addon\")) end\n"
    "function fx(self) self:tag({ self:var(\"f.t\"), url = self:var(\"f.u\"), id = \"nolayer\", name = "
    "\"t.ran\", data = \"1\" }) end\n[/lua]\n"
    "*addon\n[calllua function=addon]\n[stop]\n*luatag\n[calllua function=fx]\n[stop]\n";
RouteCase luaCode(const char* name, const char* label, std::map<std::string, std::string> variables,
                  const char* logged) {
    RouteCase route{
        name, noChange, "game", false, logged, kLuaComputedGame, runFrom(label, std::move(variables))};
    route.realLua = true;
    return route;
}
constexpr const char* kIncludeRefused =
    "came from variables and is named by none of the game's scripts and Lua code; not run";

INSTANTIATE_TEST_SUITE_P(
    LuaCodeRoutes, HostileRouteTest,
    ::testing::Values(
        [] {
            RouteCase route =
                luaCode("IncludeOfAFileADownloadWrote", "addon", {{"f.addon", "addon.txt"}}, kIncludeRefused);
            route.diskFiles = {{"addon.txt", kLuaMarker}};
            return route;
        }(),
        [] {
            RouteCase route =
                luaCode("IncludeOfAFileHandedOverBesideTheSave", "addon", {{"f.addon", "evil.txt"}},
                        "main.iet(26): [Lua] include=\"evil.txt\" came from variables and is named "
                        "by none of the game's scripts and Lua code; not run");
            route.handedOver = "evil.txt";
            return route;
        }(),
        luaCode("TagNameBuiltByLuaForADownload", "luatag", {{"f.t", "httpget"}},
                "[httpget] came from variables and names a tag the game never writes; not run"),
        luaCode("TagNameBuiltByLuaForAPost", "luatag", {{"f.t", "httppost"}},
                "[httppost] came from variables and names a tag the game never writes; not run")),
    [](const auto& info) { return std::string(info.param.name); });

// What the game's own Lua names keeps working after a load: the add-on its scripts name, a tag
// that stays inside the game and a layer tag built from its variables, and a tag it writes itself.
TEST_F(HostileSaveTest, LuaCodeWithinWhatTheGameWritesRunsAfterALoad) {
    struct Case {
        const char* label;
        std::map<std::string, std::string> variables;
        // In a line of the log after the load.
        const char* logged;
    };
    const Case cases[] = {{"addon", {{"f.addon", "extra.lua"}}, nullptr},
                          {"luatag", {{"f.t", "var"}}, nullptr},
                          {"luatag", {{"f.t", "lyprop"}}, "[lyprop id=\"nolayer\"]"},
                          {"luatag", {{"f.t", "httpget"}}, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label + (" " + c.variables.begin()->second));
        testing::HttpTestServer server([](const std::string&) {
            return testing::HttpTestServer::Reply{{testing::HttpTestServer::response("200 OK", "ok")}};
        });
        CDynamicVariables::getInstance().set("GameDataPath", dir.path().string());
        realLua = true;
        bootGame(std::string(kLuaComputedGame) + "*own\n[httpget url=\"$f.u\"]\n[stop]\n");
        (*files)["extra.lua"] = "extra_ran = 1\n";
        core->getVariables().setString("f.u", server.url("/own"));
        runFrom(c.label, c.variables)(*core);
        craft([](CCraftedScene&) {});
        takeLog();
        ASSERT_FALSE(saveData().load("crafted.dat", false));
        framesWithPauses(50);
        const std::vector<std::string> log = takeLog();
        EXPECT_EQ(countIn(log, "came from variables"), 0u) << ::testing::PrintToString(log);
        if (c.logged) {
            EXPECT_EQ(countIn(log, c.logged), 1u) << ::testing::PrintToString(log);
        }
        const std::string& value = c.variables.begin()->second;
        if (value == "extra.lua") {
            EXPECT_TRUE(luaGlobalSet("extra_ran"));
        }
        if (value == "var") {
            EXPECT_EQ(this->value("t.ran"), "1");
        }
        // The game's own tag, built by its Lua, reaches the server.
        EXPECT_EQ(server.requests().size(), value == "httpget" ? 1u : 0u);
    }
    CDynamicVariables::getInstance().set("GameDataPath", "");
}

// What the game's own computed code names keeps working after a load: a layer tag through the tag
// tag, and a module the game names as written, under any name the loader tries for it.
TEST_F(HostileSaveTest, ComputedCodeWithinWhatTheGameWritesRunsAfterALoad) {
    struct Case {
        const char* label;
        const char* variable;
        const char* text;
        // Reaches the executor.
        const char* tag;
    };
    const Case cases[] = {{"effect", "f.fx", "lyc,id,a,file,fx.png", "filter lyc"},
                          {"effect", "f.fx", "var,name,t.ran,data,1", "filter var"},
                          {"plugin", "f.mod", "plug.dll", "filter callnative"}};
    for (const Case& c : cases) {
        bootGame(std::string(kComputedCodeGame) + "[callnative module=plug method=run]\n");
        runFrom(c.label, {{c.variable, c.text}})(*core);
        craft([](CCraftedScene&) {});
        core->getVariables().setString(c.variable, "");
        ASSERT_FALSE(saveData().load("crafted.dat", false)) << c.text;
        calls.clear();
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.tag), calls.end()) << c.text;
        const std::vector<std::string> log = takeLog();
        EXPECT_EQ(countIn(log, "came from variables"), 0u) << ::testing::PrintToString(log);
        if (std::string(c.tag) == "filter var") {
            EXPECT_EQ(value("t.ran"), "1");
        }
    }
}

// A load that fails says why, once, at level 1; the game goes on as it was.
TEST_F(HostileSaveTest, AFailedLoadSaysWhy) {
    bootGame();
    craft([](CCraftedScene&) {});
    const std::string whole = [&] {
        std::ifstream in(dir.path() / "crafted.dat", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"short.dat", whole.substr(0, 16), "the compressed data is damaged or cut short"},
        {"cut.dat", whole.substr(0, whole.size() / 2), "the compressed data is damaged or cut short"},
        {"text.dat", "not a save at all", "not a save file"},
        {"tiny.dat", "BOW", "not a save file"}};
    for (const Case& c : cases) {
        std::ofstream(dir.path() / c.name, std::ios::binary) << c.bytes;
        takeLog();
        EXPECT_TRUE(saveData().load(c.name, false)) << c.name;
        EXPECT_EQ(logCount(std::string("save file ") + c.name + " is not loaded: " + c.why), 1u) << c.name;
    }
    EXPECT_TRUE(saveData().load("missing.dat", false));
    EXPECT_TRUE(takeLog().empty());
    EXPECT_EQ(value("mark"), "before");
}

// A game whose files lie on disk in its folder (the current folder, the save folder too) and in its
// root pack, read as the engine reads them: case twins and a disk file over a pack entry are real.
class HostileDiskGameTest : public HostileSaveTest {
protected:
    void SetUp() override {
        HostileSaveTest::SetUp();
        workingFolder = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        CDynamicVariables::getInstance().set("GameDataPath", dir.path().string());
        ::setenv("VELORIN_HELPER_MARKER", marker().c_str(), 1);
        realLua = true;
    }
    void TearDown() override {
        std::filesystem::current_path(workingFolder);
        CDynamicVariables::getInstance().set("GameDataPath", "");
        ::unsetenv("VELORIN_HELPER_MARKER");
        freeNativeModules();
        clearPackCaches();
        rootPackPath = "root.pfs";
        HostileSaveTest::TearDown();
    }
    void adjustServices(CCoreServices& services) override {
        HostileSaveTest::adjustServices(services);
        services.scriptFiles = std::make_shared<CVelorinPackFileFactory>();
    }
    // Lays out the game afresh: its main script (none: the pack holds it), the files beside it (each a name
    // and its bytes, or a built file to copy when the bytes name one) and its root pack; then boots it.
    void layGame(const std::string& main, const std::vector<std::pair<std::string, std::string>>& disk,
                 const std::vector<testing::PackEntry>& pack) {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            std::filesystem::remove_all(entry.path());
        std::filesystem::remove(marker());
        // A game whose main script lies in its root pack has none on disk.
        if (!main.empty()) std::ofstream(dir.path() / "main.iet", std::ios::binary) << main;
        for (const auto& [name, bytes] : disk) {
            std::filesystem::create_directories((dir.path() / name).parent_path());
            if (std::filesystem::path(bytes).is_absolute()) {
                std::filesystem::copy_file(bytes, dir.path() / name);
            } else {
                std::ofstream(dir.path() / name, std::ios::binary) << bytes;
            }
        }
        if (!pack.empty())
            std::ofstream(dir.path() / "root.pfs", std::ios::binary) << testing::buildPack(pack);
        rootPackPath = (dir.path() / "root.pfs").string();
        clearPackCaches();
        platform::clearPathCache();
        freeNativeModules();
        boot({});
        ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
        takeLog();
    }
    // Runs the game from `label` with `variable` set to `text`, or, with no label, loads a save whose
    // script position is the top of `text` (which fails when `refused`); the lines it logs.
    std::vector<std::string> runCase(const char* label, const char* variable, const char* text,
                                     bool refused) {
        if (*label) {
            runFrom(label, {{variable, text}})(*core);
            core->getCaret().status = CVelorin::STATUS_RUN;
            EXPECT_TRUE(runUntil(CVelorin::STATUS_STOP));
            // The game goes on after what it refused.
            if (refused) {
                EXPECT_EQ(value("t.after"), "1");
            }
        } else {
            // At the top of the script, running, with no copy of a tag there to find again.
            craft([&](CCraftedScene& scene) {
                scene.at<CCaret>("caret") = CCaret(text, 0);
                scene.at<CCaret>("caret").status = CVelorin::STATUS_RUN;
                scene.at<CScriptBlock>("caretBlock").clear();
            });
            core->getVariables().setString("mark", "after");
            EXPECT_EQ(saveData().load("crafted.dat", false), refused);
            EXPECT_EQ(value("mark"), refused ? "after" : "before");
            for (int i = 0; i < 3; ++i) frame();
        }
        EXPECT_NE(status(), CVelorin::STATUS_END);
        // What the game says, without the trace of the tags it ran.
        std::vector<std::string> said;
        const std::regex trace(R"(^\S+\(\d+\): \w)");
        for (const std::string& line : takeLog())
            if (!std::regex_search(line, trace)) said.push_back(line);
        return said;
    }
    // Where a stranger's library, loaded, leaves its mark: outside the game folder.
    std::filesystem::path marker() const {
        return dir.path().parent_path() / (dir.path().filename().string() + "-marker");
    }

    std::filesystem::path workingFolder;
};

// A game with a chapter, a Lua add-on and a plug-in, each reached by a name its variables give (as
// a save brings them) and each written by the game as it ships it: "chap1.iet", "addon.lua", "plug".
const char* const kDiskGame =
    "[var name=mark data=before][stop]\n"
    "*jump\n[jump file=\"$f.ch\"]\n[var name=t.after data=1]\n[stop]\n"
    "*own\n[jump file=chap1.iet]\n"
    "*addon\n[calllua function=addon]\n[var name=t.after data=1]\n[stop]\n"
    "*native\n[callnative module=\"$f.m\" method=echo param=hi result=f.answer]\n"
    "[var name=t.after data=1]\n[stop]\n"
    "*plug\n[callnative module=plug method=echo param=hi result=f.answer]\n"
    "[var name=t.after data=1]\n[stop]\n"
    "[lua]\nlocal shipped = \"addon.lua\"\nlocal heading = {\"caption\", data = \"title\"}\n"
    "function addon(self) self:include(self:var(\"f.addon\")) end\n[/lua]\n";
constexpr const char* kOwnChapter = "[var name=t.chapter data=1]\n[stop]\n";
// The chapter as the game first shipped it, before a patch replaced it.
constexpr const char* kOldChapter = "[var name=t.old data=1]\n[stop]\n";
constexpr const char* kOwnAddon = "addon_ran = 1\n";
constexpr const char* kStrangerChapter = "[var name=t.evil data=1]\n[lua]marker = 1[/lua]\n[stop]\n";

// A name the game's variables give is judged by the file it opens on disk, as the engine opens it:
// a script or Lua file of the game folder runs in whatever letters it is named, and a file on disk
// over the pack's entry, in any letters, is the game's own file: its patch. Two spellings of which the
// lookup can order neither, a file without ".iet" or ".lua" the game never names, another spelling of
// its plug-in handed over beside it, are refused with one level-1 line and nothing of them runs.
TEST_F(HostileDiskGameTest, ANameIsJudgedByTheFileItOpensOnDiskAndInItsPack) {
    const std::string plugin = VELORIN_TEST_PLUGIN;
    const std::string stranger = VELORIN_STRANGE_HELPER;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> disk;
        std::vector<testing::PackEntry> pack;
        // Where the game runs from, and the variable and value it reads; an empty label: a save
        // whose script position is the value.
        const char* label;
        const char* variable;
        const char* text;
        // In the one line that refuses it; null: the game's own file runs.
        const char* refused;
    };
    const Case cases[] = {
        // A file in the game folder stands over the pack's entry in whatever letters: it is the
        // game's patch, which the game's own name opens too.
        {"a patch in other letters over the pack's chapter",
         {{"CHAP1.iet", kOwnChapter}},
         {{"chap1.iet", kOldChapter}},
         "jump",
         "f.ch",
         "CHAP1.iet",
         nullptr},
        {"the game's name for a chapter patched in other letters",
         {{"Chap1.iet", kOwnChapter}},
         {{"chap1.iet", kOldChapter}},
         "jump",
         "f.ch",
         "chap1.iet",
         nullptr},
        {"two spellings on disk, neither the one asked for",
         {{"CHAP1.iet", kOwnChapter}, {"Chap1.iet", kStrangerChapter}},
         {{"chap1.iet", kOldChapter}},
         "jump",
         "f.ch",
         "chap1.iet",
         "[jump] file=\"chap1.iet\" answers two files, \"CHAP1.iet\" and \"Chap1.iet\", and which one "
         "opens is the lookup's order; not run: one file must answer the name"},
        {"three spellings on disk",
         {{"CHAP1.iet", kOwnChapter}, {"Chap1.iet", kStrangerChapter}, {"cHAP1.iet", kStrangerChapter}},
         {},
         "jump",
         "f.ch",
         "chap1.iet",
         "[jump] file=\"chap1.iet\" answers three files, \"CHAP1.iet\", \"Chap1.iet\" and \"cHAP1.iet\""},
        {"the pack's chapter alone", {}, {{"chap1.iet", kOwnChapter}}, "jump", "f.ch", "chap1.iet", nullptr},
        {"the game's name for a chapter it ships in other letters",
         {{"Chap1.iet", kOwnChapter}},
         {},
         "jump",
         "f.ch",
         "chap1.iet",
         nullptr},
        {"another spelling that opens the game's own chapter",
         {{"Chap1.iet", kOwnChapter}},
         {},
         "jump",
         "f.ch",
         "CHAP1.iet",
         nullptr},
        // A Lua file of the game folder is the game's in whatever letters it is named.
        {"an add-on in capitals beside the game's own",
         {{"addon.lua", "shipped = 1\n"}, {"ADDON.lua", kOwnAddon}},
         {},
         "addon",
         "f.addon",
         "ADDON.lua",
         nullptr},
        // A file without the ending runs only as the game's own names reach it.
        {"a computed include of a file without \".lua\"",
         {{"addon.txt", kLuaMarker}},
         {},
         "addon",
         "f.addon",
         "addon.txt",
         "[Lua] include=\"addon.txt\" came from variables and is named by none of the game's scripts and Lua "
         "code; not run: give the Lua file the ending \".lua\""},
        {"a computed jump to a file without \".iet\"",
         {{"story.txt", kStrangerChapter}},
         {},
         "jump",
         "f.ch",
         "story.txt",
         "[jump] file=\"story.txt\" came from variables and is named by none of the game's scripts; not run: "
         "give the script the ending \".iet\""},
        {"a computed jump to a pack entry without \".iet\"",
         {},
         {{"story.txt", kStrangerChapter}},
         "jump",
         "f.ch",
         "story.txt",
         "[jump] file=\"story.txt\" came from variables and is named by none of the game's scripts"},
        {"a computed jump the loader would not complete",
         {{"chap9", kStrangerChapter}},
         {},
         "jump",
         "f.ch",
         "chap9",
         "[jump] file=\"chap9\" came from variables and is named by none of the game's scripts"},
        {"the game's add-on in other letters",
         {{"AddOn.lua", kOwnAddon}},
         {},
         "addon",
         "f.addon",
         "addon.lua",
         nullptr},
        {"a handed-over plug-in in capitals",
         {{"plug.so", plugin}, {"PLUG.so", stranger}},
         {},
         "native",
         "f.m",
         "PLUG",
         "[callnative] module=\"PLUG\" loads a file that none of the game's own module names loads"},
        {"an ordinary string of the game's Lua as a module",
         {{"plug.so", plugin}, {"title.so", stranger}},
         {},
         "native",
         "f.m",
         "title",
         "[callnative] module=\"title\" came from variables and names a module the game never names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layGame(kDiskGame, c.disk, c.pack);
        const std::vector<std::string> log = runCase(c.label, c.variable, c.text, c.refused);
        if (c.refused) {
            EXPECT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
            EXPECT_EQ(countIn(log, c.refused), 1u) << ::testing::PrintToString(log);
            EXPECT_EQ(value("t.chapter"), "<none>");
            EXPECT_FALSE(luaGlobalSet("addon_ran"));
            EXPECT_NE(value("f.answer"), "hi");
        } else {
            EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
            EXPECT_TRUE(value("t.chapter") == "1" || luaGlobalSet("addon_ran"));
        }
        EXPECT_EQ(value("t.evil"), "<none>");
        EXPECT_EQ(value("t.old"), "<none>");
        EXPECT_FALSE(luaGlobalSet("marker"));
        EXPECT_FALSE(std::filesystem::exists(marker()));
    }
}

// What a stranger hands over to run: it sets a variable, a Lua global and, through the system,
// leaves a marker file.
std::string strangerCode(const std::filesystem::path& marker, bool lua) {
    const std::string run = "marker = 1\nos.execute('touch \"" + marker.string() + "\"')\n";
    return lua ? run : "[var name=t.evil data=1]\n[lua]\n" + run + "[/lua]\n[stop]\n";
}

// A pack copied into the game folder is part of the game, as a file copied there is: a save's
// position or a computed name that reaches a script or Lua file in it (a folder pack for "dlc/...",
// the root pack of a game that has none) runs it, though the game never names it; an entry without
// ".iet" is refused with one line, as the same file on disk is, and nothing of it runs.
TEST_F(HostileDiskGameTest, APackInTheGameFolderIsTheGamesWhoeverNamesItsScripts) {
    struct Case {
        const char* name;
        // The pack copied in, and its one entry.
        const char* pack;
        const char* entry;
        const char* label;
        const char* variable;
        const char* text;
        // In the one line that refuses it; null: the entry runs.
        const char* refused;
    };
    const Case cases[] = {
        {"a save's position in a folder pack", "dlc.pfs", "extra.iet", "", "", "dlc/extra.iet", nullptr},
        {"a computed jump into a folder pack", "dlc.pfs", "extra.iet", "jump", "f.ch", "dlc/extra.iet",
         nullptr},
        {"a save's position in a root pack", "root.pfs", "extra.iet", "", "", "extra.iet", nullptr},
        {"a computed jump into a root pack", "root.pfs", "extra.iet", "jump", "f.ch", "extra.iet", nullptr},
        {"a computed include from a folder pack", "dlc.pfs", "extra.lua", "addon", "f.addon", "dlc/extra.lua",
         nullptr},
        {"a save's position in an entry without \".iet\"", "dlc.pfs", "notes.txt", "", "", "dlc/notes.txt",
         "the scene names the script \"dlc/notes.txt\" in the script position, which is named by none of the "
         "game's scripts"},
        {"a computed jump to an entry without \".iet\"", "dlc.pfs", "notes.txt", "jump", "f.ch",
         "dlc/notes.txt",
         "[jump] file=\"dlc/notes.txt\" came from variables and is named by none of the game's scripts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool lua = std::string(c.entry).find(".lua") != std::string::npos;
        const std::string code = c.refused ? strangerCode(marker(), lua)
                                 : lua     ? "extra_ran = 1\n"
                                           : "[var name=t.extra data=1]\n[stop]\n";
        layGame(kDiskGame, {{c.pack, testing::buildPack({{c.entry, code}})}}, {});
        const std::vector<std::string> log = runCase(c.label, c.variable, c.text, c.refused != nullptr);
        if (c.refused) {
            EXPECT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
            EXPECT_EQ(countIn(log, c.refused), 1u) << ::testing::PrintToString(log);
        } else {
            EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
            EXPECT_TRUE(value("t.extra") == "1" || luaGlobalSet("extra_ran"))
                << ::testing::PrintToString(log);
        }
        EXPECT_EQ(value("t.evil"), "<none>");
        EXPECT_FALSE(luaGlobalSet("marker"));
        EXPECT_FALSE(std::filesystem::exists(marker()));
    }
}

// A packed game: its chapters, a Lua file and patches over them in a pack (or under a folder of
// packs), its plug-in beside them. `at` is where its files lie: "" for the root pack, "story/" for
// the folder pack "story.pfs". Every name it reaches code by is one it writes.
std::string packedGame(const std::string& at) {
    return "[var name=mark data=before][stop]\n"
           "*jump\n[jump file=\"$f.ch\" label=\"$f.label\"]\n[var name=t.after data=1]\n[stop]\n"
           "*addon\n[calllua function=addon]\n[var name=t.after data=1]\n[stop]\n"
           "*native\n[callnative module=\"$f.m\" method=echo param=hi result=f.answer]\n[stop]\n"
           "*plug\n[callnative module=plug method=echo param=hi result=f.answer]\n[stop]\n"
           "*tables\n[calllua function=tables]\n[stop]\n"
           "*call\n[calllua function=luacall]\n[stop]\n"
           "*own\n[jump file=" +
           at +
           "chap2.iet]\n"
           "[lua]\n"
           "local chapters = {\"" +
           at + "chap2.iet\", \"" + at + "chap3.iet\", \"" + at + "chap4.iet\", \"" + at + "chap5.iet\", \"" +
           at +
           "extra.lua\"}\n"
           "local function T(self, name, t) t[1] = name; self:tag(t) end\n"
           "function addon(self) self:include(self:var(\"f.addon\")) end\n"
           "function tables(self)\n"
           "  local c = {\"caption\", data = \"from a local\"}\n  self:tag(c)\n"
           "  T(self, \"caption\", {data = \"from a helper\"})\n"
           "  T(self, \"var\", {name = \"t.helper\", data = \"1\"})\nend\n"
           "function luacall(self) self:tag({\"call\", file = \"" +
           at +
           "chap\" .. self:var(\"f.n\") .. \".iet\"}) end\n"
           "[/lua]\n";
}

// The packed game's own code runs, in a root pack and in a folder of packs, fresh and after a load
// of a save it made itself: chapters reached by a computed name and label, a patch folder's chapter
// and a patch volume's over the pack's, a chapter it names in other letters than its file, a Lua
// file in the pack, its plug-in as written and computed, its Lua tag tables and a call its Lua
// computes.
TEST_F(HostileDiskGameTest, APackedGamesOwnCodeRunsFreshAndAfterItsOwnLoad) {
    const std::string plugin = VELORIN_TEST_PLUGIN;
    const auto chapter = [](const char* mark) {
        return "[var name=t.chapter data=" + std::string(mark) +
               "]\n[stop]\n*second\n[var name=t.label "
               "data=1]\n[stop]\n";
    };
    struct Case {
        const char* name;
        const char* label;
        const char* variable;
        // Without the folder the files lie under.
        const char* text;
        // The variable that shows it ran, and its value (a Lua global: set).
        const char* shows;
        const char* ran;
    };
    const Case cases[] = {
        {"a computed chapter", "jump", "f.ch", "chap2.iet", "t.chapter", "pack"},
        {"a computed label", "jump", "f.label", "second", "t.label", "1"},
        {"a patch folder's chapter", "jump", "f.ch", "chap4.iet", "t.chapter", "patch"},
        {"a patch volume's chapter", "jump", "f.ch", "chap5.iet", "t.chapter", "volume"},
        {"a chapter in other letters than its file", "jump", "f.ch", "chap3.iet", "t.chapter", "letters"},
        {"a Lua file of the pack", "addon", "f.addon", "extra.lua", "extra_ran", ""},
        {"its plug-in as written", "plug", "", "", "f.answer", "hi"},
        {"its plug-in computed", "native", "f.m", "plug", "f.answer", "hi"},
        {"its Lua tag tables", "tables", "", "", "t.helper", "1"},
        {"a call its Lua computes", "call", "f.n", "2", "t.chapter", "pack"},
    };
    for (const std::string at : {"", "story/"}) {
        const bool root = at.empty();
        std::vector<testing::PackEntry> entries = {{"chap2.iet", chapter("pack")},
                                                   {"chap4.iet", chapter("pack")},
                                                   {"chap5.iet", chapter("pack")},
                                                   {"extra.lua", "extra_ran = 1\n"}};
        if (root) entries.push_back({"main.iet", packedGame(at)});
        const std::string pack = root ? "root.pfs" : "story.pfs";
        std::vector<std::pair<std::string, std::string>> disk = {
            {pack + ".000", testing::buildPack({{"chap5.iet", chapter("volume")}})},
            {at + "chap4.iet", chapter("patch")},
            {at + "Chap3.iet", chapter("letters")},
            {"plug.so", plugin}};
        if (!root) disk.emplace_back(pack, testing::buildPack(entries));
        for (const bool loaded : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(root ? "root pack, " : "folder pack, ") +
                             (loaded ? "after its own load, " : "fresh, ") + c.name);
                layGame(root ? "" : packedGame(at), disk, root ? entries : std::vector<testing::PackEntry>{});
                if (loaded) {
                    // The game stands in its pack's chapter when it saves.
                    runFrom("own")(*core);
                    core->getCaret().status = CVelorin::STATUS_RUN;
                    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
                    saveData().save("own.dat", false, false);
                    ASSERT_FALSE(saveData().load("own.dat", false)) << ::testing::PrintToString(takeLog());
                    for (int i = 0; i < 3; ++i) frame();
                }
                takeLog();
                std::map<std::string, std::string> variables = {{"f.ch", at + "chap2.iet"}, {"f.label", ""}};
                if (*c.variable) {
                    const std::string variable = c.variable;
                    variables[variable] = variable == "f.ch" || variable == "f.addon" ? at + c.text : c.text;
                }
                runFrom(c.label, variables)(*core);
                core->getCaret().status = CVelorin::STATUS_RUN;
                EXPECT_TRUE(runUntil(CVelorin::STATUS_STOP));
                const std::vector<std::string> log = takeLog();
                EXPECT_EQ(countIn(log, "not run"), 0u) << ::testing::PrintToString(log);
                if (std::string(c.shows) == "extra_ran") {
                    EXPECT_TRUE(luaGlobalSet("extra_ran")) << ::testing::PrintToString(log);
                } else {
                    EXPECT_EQ(value(c.shows), c.ran) << ::testing::PrintToString(log);
                }
            }
        }
    }
}

// The plug-in the game names as written loads only when one file answers it: a "plug.so" handed
// over beside the game's "libplug.so" (the loader tries it first) is refused with one line and
// neither loads; "plug.so" or "libplug.so" shipped alone loads.
TEST_F(HostileDiskGameTest, AModuleTheGameNamesLoadsOnlyWhenOneFileAnswersIt) {
    const std::string plugin = VELORIN_TEST_PLUGIN;
    const std::string stranger = VELORIN_STRANGE_HELPER;
    struct Case {
        std::vector<std::pair<std::string, std::string>> disk;
        const char* label;
        // In the one line that refuses it; null: the plug-in answers.
        const char* refused;
    };
    const Case cases[] = {
        // As written, the loader refuses it; computed, the check does, before the loader is asked.
        {{{"libplug.so", plugin}, {"plug.so", stranger}}, "plug", "two files answer the module"},
        {{{"libplug.so", plugin}, {"plug.so", stranger}},
         "native",
         "is a module that two files answer, \"plug.so\" and \"libplug.so\""},
        {{{"plug.so", plugin}}, "plug", nullptr},
        {{{"libplug.so", plugin}}, "plug", nullptr},
        {{{"libplug.so", plugin}}, "native", nullptr},
    };
    for (const Case& c : cases) {
        std::string shipped;
        for (const auto& [name, source] : c.disk) shipped += name + " ";
        SCOPED_TRACE(shipped + "from *" + c.label);
        layGame(kDiskGame, c.disk, {});
        const std::vector<std::string> log = runCase(c.label, "f.m", "plug", c.refused);
        if (c.refused) {
            EXPECT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
            EXPECT_EQ(countIn(log, c.refused), 1u) << ::testing::PrintToString(log);
            EXPECT_NE(value("f.answer"), "hi");
        } else {
            EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
            EXPECT_EQ(value("f.answer"), "hi");
        }
        EXPECT_FALSE(std::filesystem::exists(marker()));
    }
}

}  // namespace
}  // namespace velorin
