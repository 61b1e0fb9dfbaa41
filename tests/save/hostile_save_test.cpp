// Saves as an attacker would hand them to a player: well-formed files whose contents name code to run.
// Each save is crafted from a real scene, changed where it names handlers, queued tags, scripts or Lua
// functions. A load must refuse what is not the game's own code (drop it with a log line, or fail
// as for a damaged file) and run nothing of it; the game goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "save/save_data.h"
#include "save/save_file.h"
#include "save_core_test.h"
#include "script/core_fixture.h"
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
    size_t logCount(const std::string& text) { return countIn(takeLog(), text); }
    static size_t countIn(const std::vector<std::string>& log, const std::string& text) {
        size_t count = 0;
        for (const std::string& line : log) count += line.find(text) != std::string::npos;
        return count;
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

    // A game stopped after setting a variable, with a macro and a game function to name.
    void bootGame() {
        boot({{"main.iet", "[var name=mark data=before][stop]\n*target\n[var name=t.jumped data=1][stop]"},
              {"macro.iet", "*mymacro\n[var name=t.macro data=1]\n[return]\n"}});
        ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
        lua->foreign = {"os.execute", "print"};
        takeLog();
    }
};

// Tags that reach outside the game never come back as handlers, whichever record names them; the
// game's own flow, layer and sound tags, its macros and its Lua functions do.
TEST_F(HostileSaveTest, HandlersThatReachOutsideTheGameAreDroppedAndTheGameGoesOn) {
    bootGame();
    const std::vector<std::string> refused = {"callnative", "file",  "openbrowser", "httpget", "httppost",
                                              "unison",     "debug", "lua",         "exit",    "save",
                                              "lysave",     "load",  "reset",       "tag",     "nomacro"};
    craft([&](CCraftedScene& scene) {
        TagLists& layerRecords = scene.at<TagLists>("layerRecords");
        for (const std::string& name : refused) {
            layerRecords["b"].push_back(
                block("setonclick", {{"id", "b"}, {"handler", name}, {"module", "plug"}, {"method", "system"}}));
            scene.at<TagLists>("textRecords")["msg"].push_back(block("link", {{"handler", name}}));
        }
        layerRecords["b"].push_back(block("setonclick", {{"id", "b"}, {"handler", "var"}, {"name", "x"}}));
        layerRecords["c"].push_back(block("setonrollover", {{"id", "c"}, {"handler", "mymacro"}}));
        layerRecords["d"].push_back(block("lytween", {{"id", "d"}, {"loop", "-1"}, {"handler", "lua"}}));
        layerRecords["e"].push_back(block("setonclick", {{"id", "e"}, {"handler", "calllua"}, {"function", "keep"}}));
        layerRecords["f"].push_back(block("setonclick", {{"id", "f"}, {"handler", "calllua"}, {"function", "os.execute"}}));
        layerRecords["g"].push_back(block("setonclick", {{"id", "g"}, {"handler", "calllua"}, {"function", "$who"}}));
        scene.at<CScriptBlock>("windowbuttonHandler") = block("setonwindowbutton", {{"handler", "exit"}});
        scene.at<CScriptBlock>("hideinHandler") = block("setonhidein", {{"handler", "splay"}, {"file", ""}});
        scene.at<KeyHandlers>("pushHandlers")[65] = block("setonpush", {{"key", "65"}, {"handler", "httppost"}});
        scene.at<KeyHandlers>("repeatingPushHandlers")[66] = block("setonpush", {{"key", "66"}, {"handler", "lyprop"}});
        scene.at<std::string>("luaOnEnterFrame") = "os.execute";
        scene.at<std::string>("luaOnSave") = "keep";
    });
    core->getVariables().setString("mark", "after");

    ASSERT_FALSE(saveData().load("crafted.dat", false));
    // Two records per refused name, three more layer handlers, the window button and a key.
    const std::vector<std::string> log = takeLog();
    EXPECT_EQ(countIn(log, "never runs from a save; dropped"), 2 * refused.size() + 3 + 1 + 1);
    EXPECT_EQ(countIn(log, "the Lua event handler os.execute is no function of the game; dropped"), 1u);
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
                                  block("calllua", {{"function", "print"}}), block("var", {{"name", "t.last"}, {"data", "1"}})};
    });
    ASSERT_FALSE(saveData().load("crafted.dat", false));
    EXPECT_EQ(logCount("never runs from a save; dropped"), 3u);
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

class HostileScriptPositionTest : public HostileSaveTest, public ::testing::WithParamInterface<PositionCase> {};

// A script position outside the game's scripts fails the whole load, which then changes nothing.
TEST_P(HostileScriptPositionTest, AForeignScriptFailsTheLoadAndChangesNothing) {
    bootGame();
    craft(GetParam().tamper);
    core->getVariables().setString("mark", "after");
    const int32_t index = core->getCaret().blockIndex;

    EXPECT_TRUE(saveData().load("crafted.dat", false));
    EXPECT_EQ(logCount("which is no script of the game; not loaded"), 1u);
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
        PositionCase{"CaretOutsideTheGame", [](CCraftedScene& s) { s.at<CCaret>("caret").file = "../m.iet"; }},
        PositionCase{"CaretAbsolute", [](CCraftedScene& s) { s.at<CCaret>("caret").file = "/tmp/m.iet"; }},
        PositionCase{"CaretOnADrive", [](CCraftedScene& s) { s.at<CCaret>("caret").file = "C:\\m.iet"; }},
        PositionCase{"CaretMissing", [](CCraftedScene& s) { s.at<CCaret>("caret").file = "nowhere.iet"; }},
        PositionCase{"CallStackOutside", [](CCraftedScene& s) { s.at<std::deque<CCaret>>("callStack").push_back(CCaret("..\\..\\m.iet", 0)); }},
        PositionCase{"MacroFile", [](CCraftedScene& s) { s.at<std::vector<std::string>>("macroFiles").push_back("../evil.iet"); }},
        PositionCase{"RightClickFile", [](CCraftedScene& s) { s.at<std::string>("rightClickFile") = "/etc/rclick.iet"; }},
        PositionCase{"ModeHandlerFile", handlerFile("sub/../../h.iet")},
        PositionCase{"HandlerFileExpression", handlerFile("$where")},
        PositionCase{"KeyHandlerFile",
                     [](CCraftedScene& s) {
                         s.at<KeyHandlers>("repeatingPushHandlers")[13] = block("setonpush", {{"file", "/x.iet"}});
                     }},
        PositionCase{"LayerHandlerFile",
                     [](CCraftedScene& s) {
                         s.at<TagLists>("layerRecords")["b"].push_back(block("setonclick", {{"id", "b"}, {"file", "../h"}, {"label", "x"}}));
                     }},
        PositionCase{"LinkFile",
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
        s.at<TagLists>("layerRecords")["b"].push_back(block("lyc", {{"id", "b"}, {"file", "pictures/b.png"}}));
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
    write("empty.dat", 1000, std::string(reinterpret_cast<const char*>(nothing->getData()), nothing->getSize()));
    write("empty1001.dat", 1001, std::string(reinterpret_cast<const char*>(nothing->getData()), nothing->getSize()));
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

}  // namespace
}  // namespace velorin
