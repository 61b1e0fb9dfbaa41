// The modes' part of a scene save: every saved field goes out through the layout table and comes
// back through a load's stage, in the tagged and the untagged form; a stream without the modes
// leaves the values of a boot.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "save/scene_layout.h"
#include "script/core_fixture.h"
#include "script/tags/mode_scene_state.h"

namespace velorin::testing {
namespace {

// The core's fields that a tagged stream cannot do without, so that readScene accepts it.
struct CRequiredFields {
    CCaret caret{"main.iet", 0};
    std::deque<CCaret> callStack;
    CVelorinVariables variables;

    void transfer(CSceneFields& fields) {
        fields.field("caret", caret);
        fields.field("callStack", callStack);
        fields.field("variables", variables);
    }
};

CScriptBlock handler(const std::string& label) { return CScriptBlock("", 0, {{"label", label}}); }

// Every saved field away from its boot value; the handlers and the two push-handler maps differ from
// each other, so that two fields bound in each other's place show.
CModeSceneState changedModes() {
    CModeSceneState modes;
    modes.automodeAllowed = true;
    modes.automode = true;
    modes.automodeIndicators["message0"].shown = true;
    modes.automodeIndicators["message0"].layer = "auto";
    modes.automodeIndicators["message1"].layer = "auto1";
    modes.automodeStopByClick = false;
    modes.automodeStopByStop = false;
    modes.automodeVoiceIds = {"v1", "v2"};
    modes.skipAllowed = false;
    modes.commandSkip = true;
    modes.controlSkip = true;
    modes.skipUnread = true;
    modes.readTracking = false;
    modes.rightClickAllowed = true;
    modes.rightClickFile = "menu.iet";
    modes.inRightClickMode = true;
    modes.rightClickCallDepth = 2;
    modes.avoidImage = "avoid.png";
    modes.hideAllowed = true;
    modes.hideModeLayers = {"name", "window"};
    modes.backlogAllowed = true;
    modes.backlogModeLayers = {"log"};
    modes.mouseAutoHideDelay = 3000;
    modes.pushHandlersWithRepeat[37] = handler("*left");
    modes.pushHandlersWithoutRepeat[13] = handler("*enter");
    for (int i = 0; i < IModes::HANDLER_COUNT; ++i)
        modes.handlerBlocks[i] = handler("*h" + std::to_string(i));
    return modes;
}

std::string describe(const CScriptBlock& block) {
    return block.toString() + "@" + std::to_string(block.getLine());
}

std::map<int32_t, std::string> describe(const std::map<int32_t, CScriptBlock>& handlers) {
    std::map<int32_t, std::string> out;
    for (const auto& [key, block] : handlers) out[key] = describe(block);
    return out;
}

std::map<std::string, std::string> describe(const std::map<std::string, CIconInfo>& icons) {
    std::map<std::string, std::string> out;
    for (const auto& [layer, icon] : icons) out[layer] = (icon.shown ? "shown:" : "hidden:") + icon.layer;
    return out;
}

void expectSameModes(const CModeSceneState& actual, const CModeSceneState& expected) {
    EXPECT_EQ(actual.automodeAllowed, expected.automodeAllowed);
    EXPECT_EQ(actual.automode, expected.automode);
    EXPECT_EQ(describe(actual.automodeIndicators), describe(expected.automodeIndicators));
    EXPECT_EQ(actual.automodeStopByClick, expected.automodeStopByClick);
    EXPECT_EQ(actual.automodeStopByStop, expected.automodeStopByStop);
    EXPECT_EQ(actual.automodeVoiceIds, expected.automodeVoiceIds);
    EXPECT_EQ(actual.skipAllowed, expected.skipAllowed);
    EXPECT_EQ(actual.commandSkip, expected.commandSkip);
    EXPECT_EQ(actual.controlSkip, expected.controlSkip);
    EXPECT_EQ(actual.skipUnread, expected.skipUnread);
    EXPECT_EQ(actual.readTracking, expected.readTracking);
    EXPECT_EQ(actual.rightClickAllowed, expected.rightClickAllowed);
    EXPECT_EQ(actual.rightClickFile, expected.rightClickFile);
    EXPECT_EQ(actual.inRightClickMode, expected.inRightClickMode);
    EXPECT_EQ(actual.rightClickCallDepth, expected.rightClickCallDepth);
    EXPECT_EQ(actual.avoidImage, expected.avoidImage);
    EXPECT_EQ(actual.hideAllowed, expected.hideAllowed);
    EXPECT_EQ(actual.hideModeLayers, expected.hideModeLayers);
    EXPECT_EQ(actual.backlogAllowed, expected.backlogAllowed);
    EXPECT_EQ(actual.backlogModeLayers, expected.backlogModeLayers);
    EXPECT_EQ(actual.mouseAutoHideDelay, expected.mouseAutoHideDelay);
    EXPECT_EQ(describe(actual.pushHandlersWithRepeat), describe(expected.pushHandlersWithRepeat));
    EXPECT_EQ(describe(actual.pushHandlersWithoutRepeat), describe(expected.pushHandlersWithoutRepeat));
    for (int i = 0; i < IModes::HANDLER_COUNT; ++i) {
        SCOPED_TRACE("handler " + std::to_string(i));
        EXPECT_EQ(describe(actual.handlerBlocks[i]), describe(expected.handlerBlocks[i]));
    }
}

class ModeSceneTest : public CoreTest {
protected:
    // A scene written from the running modes (or, without them, from the required fields alone).
    std::shared_ptr<CMemory> writeModes(bool raw, bool withModes) {
        CRequiredFields required;
        CSceneFields fields;
        required.transfer(fields);
        if (withModes) modes().transferScene(fields);
        CSerializer writer;
        writer.setRaw(raw);
        writeScene(writer, fields, true);
        return writer.finish();
    }

    // Reads the scene into a stage of the modes; the running modes must not change before commit.
    void loadModes(const std::shared_ptr<CMemory>& stream, bool raw) {
        const CModeSceneState before = modes().getSceneState();
        std::unique_ptr<ISceneStage> stage = modes().stageScene();
        CRequiredFields required;
        CSceneFields fields;
        required.transfer(fields);
        stage->transfer(fields);
        CSerializer reader;
        reader.setRaw(raw);
        ASSERT_FALSE(reader.beginRead(stream, CSerializer::MODE_TABLE_AT_END));
        ASSERT_FALSE(readScene(reader, fields));
        expectSameModes(modes().getSceneState(), before);
        stage->commit();
    }
};

TEST_F(ModeSceneTest, EverySavedFieldComesBackThroughAStageTaggedAndUntagged) {
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "untagged" : "tagged");
        boot({{"main.iet", "@\n"}});
        const CModeSceneState changed = changedModes();
        editModes([&](CModeSceneState& saved) { saved = changed; });
        const std::shared_ptr<CMemory> stream = writeModes(raw, true);

        ASSERT_FALSE(core->boot(true));
        ASSERT_FALSE(modes().isAutomodeAllowed());
        loadModes(stream, raw);
        expectSameModes(modes().getSceneState(), changed);
    }
}

// A round trip cannot tell two fields bound in each other's place: the file's tags can. Saves
// written by older builds hold the handlers under these tags.
TEST_F(ModeSceneTest, TheHandlersStandUnderTheTagsOfTheFileFormat) {
    boot({{"main.iet", "@\n"}});
    editModes([](CModeSceneState& saved) { saved = changedModes(); });
    CSerializer reader;
    ASSERT_FALSE(reader.beginRead(writeModes(false, true), CSerializer::MODE_TABLE_AT_END));

    // In stream order: object fields are matched by position.
    std::map<int32_t, CScriptBlock> pushHandlers;
    ASSERT_FALSE(reader.load(pushHandlers, 56));
    EXPECT_EQ(describe(pushHandlers), describe(changedModes().pushHandlersWithoutRepeat));
    ASSERT_FALSE(reader.load(pushHandlers, 78));
    EXPECT_EQ(describe(pushHandlers), describe(changedModes().pushHandlersWithRepeat));
    const std::pair<int32_t, IModes::HANDLER> handlerTags[] = {
        {40, IModes::HANDLER_AUTOMODEIN},    {41, IModes::HANDLER_AUTOMODEOUT},
        {42, IModes::HANDLER_COMMANDSKIPIN}, {43, IModes::HANDLER_COMMANDSKIPOUT},
        {44, IModes::HANDLER_CONTROLSKIPIN}, {45, IModes::HANDLER_CONTROLSKIPOUT},
        {46, IModes::HANDLER_HIDEIN},        {47, IModes::HANDLER_HIDEOUT},
        {48, IModes::HANDLER_BACKLOGIN},     {49, IModes::HANDLER_BACKLOGOUT},
        {77, IModes::HANDLER_WINDOWBUTTON},  {33, IModes::HANDLER_DIRCHG},
    };
    for (const auto& [tag, which] : handlerTags) {
        SCOPED_TRACE("tag " + std::to_string(tag));
        CScriptBlock block;
        ASSERT_FALSE(reader.load(block, tag));
        EXPECT_EQ(block.getAttribute("label"), "*h" + std::to_string(which));
    }
}

// A save of another build, or a damaged one's remains: the tags tell which fields are there.
TEST_F(ModeSceneTest, ATaggedStreamWithoutTheModesLeavesTheValuesOfABoot) {
    boot({{"main.iet", "@\n"}});
    editModes([](CModeSceneState& saved) { saved = changedModes(); });
    const std::shared_ptr<CMemory> stream = writeModes(false, false);

    ASSERT_FALSE(core->boot(true));
    loadModes(stream, false);
    // The skips the boot kept running end with the load.
    modes().finishScene();
    expectSameModes(modes().getSceneState(), CModeSceneState{});
}

}  // namespace
}  // namespace velorin::testing
