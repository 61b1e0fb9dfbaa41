// The text modules' parts of a scene save, written and read through the save layout on the real
// core: every owner's fields come back after a boot, the default style only when it was written,
// and the variable query still answers from the records.
#include <functional>

#include "save/scene_layout.h"
#include "save/scene_port.h"
#include "text/linkable_text_layer.h"
#include "text/message_tag_records.h"
#include "text/tags/backlog_tags.h"
#include "text_tags_fixture.h"

namespace velorin::testing {
namespace {

class TextSceneTest : public TextTagsTest {
protected:
    // Each owner's running fields into one tagged stream; then a boot, and the stream read back
    // into every owner's stage and committed. The core goes along: every save holds its position.
    // `alsoWritten` binds fields of the stream that no owner of `written` gives (a save's own bytes);
    // `readBy` are further owners that only read.
    void roundTrip(std::vector<ISceneOwner*> owners, bool withBacklog = true,
                   const std::function<void(CSceneFields&)>& alsoWritten = {},
                   const std::vector<ISceneOwner*>& readBy = {}) {
        owners.push_back(core.get());
        CSceneFields written;
        for (ISceneOwner* owner : owners) owner->transferScene(written);
        if (alsoWritten) alsoWritten(written);
        CSerializer serializer;
        writeScene(serializer, written, withBacklog);
        ASSERT_FALSE(core->boot(true));
        std::vector<std::unique_ptr<ISceneStage>> stages;
        CSceneFields read;
        owners.insert(owners.end(), readBy.begin(), readBy.end());
        for (ISceneOwner* owner : owners) {
            stages.push_back(owner->stageScene());
            stages.back()->transfer(read);
        }
        CSerializer reader;
        ASSERT_FALSE(reader.setBuffer(serializer.finish()));
        ASSERT_FALSE(readScene(reader, read));
        for (auto& stage : stages) stage->commit();
    }
    CMessageState& messages() { return layers().getMessageState(); }
    CBacklogTags& backlogTags() { return *core->findModule<CBacklogTags>(); }
};

TEST_F(TextSceneTest, MessageLayerFieldsComeBackAfterABoot) {
    run("[chgmsg id=a][chgmsg id=b][scetween mode=add type=in param=alpha time=50]"
        "[scetween mode=add type=out param=left diff=8][backlog messagelayer=log layer=icon]");
    messages().clickWaitGlyphs["b"].glyphLayer = "glyph";
    messages().clickWaitGlyphs["b"].pageGlyphPosition = CPoint(3, -4);
    const CMessageSavedFields before = messages();

    roundTrip({&layers()});

    EXPECT_EQ(messages().currentMessageLayer, "b");
    EXPECT_EQ(messages().backlogLayer, "log");
    ASSERT_EQ(messages().textInTweens["b"].size(), 1u);
    EXPECT_EQ(messages().textInTweens["b"][0].time, 50);
    EXPECT_EQ(messages().textInTweens["b"][0].param, before.textInTweens.at("b")[0].param);
    EXPECT_EQ(messages().backlogIndicators["b"].layer, "icon");
    EXPECT_TRUE(messages().backlogIndicators["b"].shown);
    EXPECT_EQ(messages().clickWaitGlyphs["b"].glyphLayer, "glyph");
    EXPECT_EQ(messages().clickWaitGlyphs["b"].pageGlyphPosition.getY(), -4);
    ASSERT_EQ(layers().outTweens("b").size(), 1u);
    EXPECT_EQ(layers().outTweens("b")[0].diff, 8);
    // "/chgmsg" goes back through the saved stack.
    ASSERT_EQ(layerScene()->messageLayerStack.size(), 2u);
    EXPECT_EQ(layerScene()->messageLayerStack.back(), "a");
}

TEST_F(TextSceneTest, TheDefaultStyleComesBackOnlyWhenWritten) {
    run("[fontdefault size=30][font size=12]あ");
    const auto stacks = fonts().getStackRecords();

    roundTrip({&fonts()});
    EXPECT_EQ(fonts().getDefaultStyle().size, 30);
    EXPECT_EQ(fonts().getStackRecords().size(), stacks.size());

    // A stream without the style (a save of an engine without the font module) keeps the boot's.
    CSerializer serializer;
    CSceneFields none;
    writeScene(serializer, none, true);
    ASSERT_FALSE(core->boot(true));
    auto stage = fonts().stageScene();
    CSceneFields read;
    stage->transfer(read);
    CSerializer reader;
    ASSERT_FALSE(reader.setBuffer(serializer.finish()));
    (void)readScene(reader, read);
    stage->commit();
    EXPECT_EQ(fonts().getDefaultStyle().size, CFontProperty().size);
}

TEST_F(TextSceneTest, TextRecordsComeBackAndTheQueryAnswersFromThem) {
    run("[prohibit head=、][indent pair=「」]あ[rp][prohibit foot=「]い[rt]う");
    const CTextRecords before = text().getRecords();
    ASSERT_FALSE(before.textRecords.at("").empty());

    roundTrip({&fonts(), &text()});

    const CTextRecords& after = text().getRecords();
    EXPECT_EQ(after.textRecords, before.textRecords);
    EXPECT_EQ(after.pageProhibitRecords, before.pageProhibitRecords);
    EXPECT_EQ(after.prohibitRecords, before.prohibitRecords);
    EXPECT_EQ(after.pageIndentRecords, before.pageIndentRecords);
    EXPECT_EQ(after.indentRecords, before.indentRecords);

    const IMessageTagRecords* records = core->findModule<IMessageTagRecords>();
    ASSERT_NE(records, nullptr);
    std::vector<std::string> styles, tags;
    ASSERT_FALSE(records->getMessageTagRecord("", styles, tags));
    EXPECT_EQ(styles.size(), fonts().findStackRecord("")->size());
    ASSERT_EQ(tags.size(), before.textRecords.at("").size());
    EXPECT_EQ(tags.back(), before.textRecords.at("").back().toString());
    EXPECT_TRUE(records->getMessageTagRecord("never", styles, tags));

    // A boot empties them.
    ASSERT_FALSE(core->boot(true));
    EXPECT_TRUE(text().getRecords().textRecords.empty());
    EXPECT_TRUE(fonts().getStackRecords().empty());
}

TEST_F(TextSceneTest, TheBacklogsSettingsAndPagesComeBackUnlessLeftOut) {
    run("い@[rp]ろ@[rp]");
    for (int i = 0; i < 2; ++i) click();
    CScriptBlock off("writebacklog");
    core->execScriptTag(off, false);
    for (const bool withBacklog : {true, false}) {
        ASSERT_EQ(messages().backlog->getPageCount(), 2u);
        roundTrip({&backlogTags()}, withBacklog);
        EXPECT_FALSE(backlogTags().getSettings().backlogRecording);
        EXPECT_TRUE(backlogTags().getSettings().backlogIncludeFonts);
        EXPECT_EQ(messages().backlog->getPageCount(), withBacklog ? 2u : 0u) << withBacklog;
    }
}

// The page of links a load rebuilds: which of them are switched off, in order ("1" off, "0" on).
std::string switchedOff(IStage& stage) {
    auto* layer = dynamic_cast<CLinkableTextLayer*>(stage.getCurrentMessageLayer());
    if (!layer) return "no layer";
    std::string states;
    for (size_t i = 0; i < layer->getLinks().size(); ++i) states += layer->isLinkSwitchedOff(i) ? "1" : "0";
    return states;
}

TEST_F(TextSceneTest, ALinkSwitchedOffStaysOffThroughASaveAndTheOthersStayOn) {
    // A choice whose time ran out, then one printed after it; hide mode covers the page as it is
    // saved, and the cover's state is what the save keeps.
    run("[link label=a]あ[/link][link label=b]い[/link][linkdisable][link label=c]う[/link]");
    stage().getCurrentMessageLayer()->setLinksCovered(true);
    ASSERT_EQ(switchedOff(stage()), "110");
    roundTrip({&fonts(), &text(), &layers()});
    layers().rebuildScene();
    EXPECT_EQ(switchedOff(stage()), "110");

    // Every link on: the save holds no states (its bytes are those of a save from before links kept
    // them), and the links come back on.
    run("[link label=a]あ[/link][link label=b]い[/link]");
    CSceneFields fields;
    layers().transferScene(fields);
    CSerializer serializer;
    writeScene(serializer, fields, true);
    CSerializer reader;
    ASSERT_FALSE(reader.setBuffer(serializer.finish()));
    EXPECT_TRUE(reader.seekTag(findSceneRow("linkStates")->tag, false));
    roundTrip({&fonts(), &text(), &layers()});
    layers().rebuildScene();
    EXPECT_EQ(switchedOff(stage()), "00");
}

TEST_F(TextSceneTest, LinkStatesThatDoNotFitTheirPageAreRefusedAndTheLinksStayOn) {
    const std::vector<std::map<std::string, std::vector<int32_t>>> cases = {
        {{"", {0}}},           // one state for two links
        {{"", {0, 1, 0}}},     // three
        {{"", {0, 2}}},        // neither on nor off
        {{"", {}}},            // none
        {{"elsewhere", {0}}},  // a layer whose page the save does not rebuild
    };
    for (const auto& states : cases) {
        SCOPED_TRACE(states.begin()->first + " " + std::to_string(states.begin()->second.size()));
        run("[link label=a]あ[/link][link label=b]い[/link]");
        console.clear();
        std::map<std::string, std::vector<int32_t>> saved = states;
        bool present = true;
        roundTrip({&fonts(), &text()}, true,
                  [&](CSceneFields& fields) { fields.optional("linkStates", present, saved); }, {&layers()});
        layers().rebuildScene();
        EXPECT_EQ(switchedOff(stage()), "00");
        EXPECT_TRUE(logged("save data: the link states of message layer \"" + states.begin()->first + "\""));
    }
}

}  // namespace
}  // namespace velorin::testing
