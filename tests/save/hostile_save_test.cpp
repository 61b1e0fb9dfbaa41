// Saves as an attacker would hand them to a player: well-formed files whose contents name code to run.
// Each save is crafted from a real scene, changed where it names handlers, queued tags, scripts or Lua
// functions. A load must refuse what is not the game's own code (drop it with a log line, or fail
// as for a damaged file) and run nothing of it; the game goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "save/manager/save_data.h"
#include "save/manager/scene_state.h"
#include "save/save_file.h"
#include "save_core_test.h"
#include "script/core_fixture.h"
#include "script/tags/mode_tags.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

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
    void craft(const std::function<void(CSceneState&)>& tamper) {
        CSceneState state;
        state.capture(*core, saveData().getRecords());
        tamper(state);
        CSerializer serializer;
        state.write(serializer, *core, false);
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
    craft([&](CSceneState& state) {
        for (const std::string& name : refused) {
            state.records.layerRecords.appendTag(
                "b", block("setonclick", {{"id", "b"}, {"handler", name}, {"module", "plug"}, {"method", "system"}}));
            state.records.textRecords["msg"].push_back(block("link", {{"handler", name}}));
        }
        state.records.layerRecords.appendTag("b", block("setonclick", {{"id", "b"}, {"handler", "var"}, {"name", "x"}}));
        state.records.layerRecords.appendTag("c", block("setonrollover", {{"id", "c"}, {"handler", "mymacro"}}));
        state.records.layerRecords.appendTag("d", block("lytween", {{"id", "d"}, {"loop", "-1"}, {"handler", "lua"}}));
        state.records.layerRecords.appendTag("e", block("setonclick", {{"id", "e"}, {"handler", "calllua"}, {"function", "keep"}}));
        state.records.layerRecords.appendTag("f", block("setonclick", {{"id", "f"}, {"handler", "calllua"}, {"function", "os.execute"}}));
        state.records.layerRecords.appendTag("g", block("setonclick", {{"id", "g"}, {"handler", "calllua"}, {"function", "$who"}}));
        state.handlerBlocks[IModes::HANDLER_WINDOWBUTTON] = block("setonwindowbutton", {{"handler", "exit"}});
        state.handlerBlocks[IModes::HANDLER_HIDEIN] = block("setonhidein", {{"handler", "splay"}, {"file", ""}});
        state.pushHandlersWithoutRepeat[65] = block("setonpush", {{"key", "65"}, {"handler", "httppost"}});
        state.pushHandlersWithRepeat[66] = block("setonpush", {{"key", "66"}, {"handler", "lyprop"}});
        state.luaHandlerNames[CVelorin::LUA_ON_ENTER_FRAME] = "os.execute";
        state.luaHandlerNames[CVelorin::LUA_ON_SAVE] = "keep";
    });
    core->getVariables().setString("mark", "after");

    ASSERT_FALSE(saveData().load("crafted.dat", false));
    // Two records per refused name, three more layer handlers, the window button and a key.
    const std::vector<std::string> log = takeLog();
    EXPECT_EQ(countIn(log, "never runs from a save; dropped"), 2 * refused.size() + 3 + 1 + 1);
    EXPECT_EQ(countIn(log, "the Lua event handler os.execute is no function of the game; dropped"), 1u);
    EXPECT_EQ(value("mark"), "before");

    const CLayerTagRecords::RecordMap& layers = saveData().getRecords().layerRecords.getRecords();
    ASSERT_EQ(layers.at("b").size(), 1u);
    EXPECT_EQ(layers.at("b")[0].getAttribute("handler"), "var");
    EXPECT_EQ(layers.count("c") + layers.count("e"), 2u);
    EXPECT_TRUE(layers.at("d").empty());
    EXPECT_TRUE(layers.at("f").empty());
    EXPECT_TRUE(layers.at("g").empty());
    EXPECT_TRUE(saveData().getRecords().textRecords["msg"].empty());
    EXPECT_TRUE(modeScene()->handlerBlocks[IModes::HANDLER_WINDOWBUTTON].getName().empty());
    EXPECT_EQ(modeScene()->handlerBlocks[IModes::HANDLER_HIDEIN].getAttribute("handler"), "splay");
    EXPECT_TRUE(modeScene()->pushHandlersWithoutRepeat.empty());
    EXPECT_EQ(modeScene()->pushHandlersWithRepeat.count(66), 1u);
    EXPECT_TRUE(core->getLuaHandler(CVelorin::LUA_ON_ENTER_FRAME).empty());
    EXPECT_EQ(core->getLuaHandler(CVelorin::LUA_ON_SAVE), "keep");

    // The window button runs nothing now, and the game goes on where it was saved.
    EXPECT_TRUE(modes().runWindowButtonHandler());
    ASSERT_TRUE(runUntil(CVelorin::STATUS_STOP));
    EXPECT_NE(status(), CVelorin::STATUS_END);
}

// Queued tags run as soon as the game goes on: only safe ones survive the load.
TEST_F(HostileSaveTest, QueuedTagsThatAreNotSafeAreDroppedBeforeTheyRun) {
    bootGame();
    craft([&](CSceneState& state) {
        state.caret.status = CVelorin::STATUS_RUN;
        state.caret.queuedTags = {block("var", {{"name", "t.first"}, {"data", "1"}}), block("exit", {}),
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
    std::function<void(CSceneState&)> tamper;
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
    return [file](CSceneState& state) {
        state.handlerBlocks[IModes::HANDLER_DIRCHG] = CScriptBlock();
        state.handlerBlocks[IModes::HANDLER_DIRCHG].setName("setondirchg");
        state.handlerBlocks[IModes::HANDLER_DIRCHG].setAttribute("file", file);
    };
};

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileScriptPositionTest,
    ::testing::Values(
        PositionCase{"CaretOutsideTheGame", [](CSceneState& s) { s.caret.file = "../m.iet"; }},
        PositionCase{"CaretAbsolute", [](CSceneState& s) { s.caret.file = "/tmp/m.iet"; }},
        PositionCase{"CaretOnADrive", [](CSceneState& s) { s.caret.file = "C:\\m.iet"; }},
        PositionCase{"CaretMissing", [](CSceneState& s) { s.caret.file = "nowhere.iet"; }},
        PositionCase{"CallStackOutside", [](CSceneState& s) { s.callStack.push_back(CCaret("..\\..\\m.iet", 0)); }},
        PositionCase{"MacroFile", [](CSceneState& s) { s.macroFiles.push_back("../evil.iet"); }},
        PositionCase{"RightClickFile", [](CSceneState& s) { s.rightClickFile = "/etc/rclick.iet"; }},
        PositionCase{"ModeHandlerFile", handlerFile("sub/../../h.iet")},
        PositionCase{"HandlerFileExpression", handlerFile("$where")},
        PositionCase{"KeyHandlerFile",
                     [](CSceneState& s) {
                         s.pushHandlersWithRepeat[13] = block("setonpush", {{"file", "/x.iet"}});
                     }},
        PositionCase{"LayerHandlerFile",
                     [](CSceneState& s) {
                         s.records.layerRecords.appendTag("b", block("setonclick", {{"id", "b"}, {"file", "../h"}, {"label", "x"}}));
                     }},
        PositionCase{"LinkFile",
                     [](CSceneState& s) {
                         s.records.textRecords["msg"].push_back(block("link", {{"file", "..\\h.iet"}}));
                     }},
        PositionCase{"QueuedJump",
                     [](CSceneState& s) {
                         s.caret.queuedTags.push_back(block("jump", {{"file", "/tmp/j.iet"}}));
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// Files of the game that are merely not there yet stay loadable: a game without a macro or
// right-click file saves their default names too.
TEST_F(HostileSaveTest, DefaultScriptNamesThatDoNotExistStillLoad) {
    bootGame();
    craft([](CSceneState& s) {
        s.rightClickFile = "rclick.iet";
        s.macroFiles = {"macro.iet", "later\\more.iet"};
        s.records.layerRecords.appendTag("b", block("lyc", {{"id", "b"}, {"file", "pictures/b.png"}}));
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
    CSceneState state;
    state.capture(*core, saveData().getRecords());
    CSerializer partial;
    partial.save(state.caret, 3);
    partial.save(state.callStack, 4);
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
