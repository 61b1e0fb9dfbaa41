// The backlog's tags, the pages "rp" hands to the backlog, and the backlog in scene saves, on the
// real core, stage and save data.
#include "text/tags/backlog_tags.h"

#include "text/tags/backlog_service.h"
#include "text_tags_fixture.h"

namespace velorin::testing {
namespace {

class BacklogTagsTest : public TextTagsTest {
protected:
    CBacklogTags& settings() { return *core->findModule<CBacklogTags>(); }
    // The settings as a scene save holds them.
    std::unique_ptr<CBacklogSettings> savedSettings() {
        return std::make_unique<CBacklogSettings>(settings().getSettings());
    }
    IBacklog* findBacklogService(CVelorin& engine) { return findMessageState(engine)->backlog.get(); }
    CBackLog& backlog() { return *findBacklogService(*core)->getPages(); }
    // Each recorded page's prints, joined; pages separated by "|".
    std::string pages() {
        std::string text;
        for (const CBacklogTagList& tags : backlog().getPageTagLists()) {
            if (!text.empty()) text += "|";
            for (const CBacklogTag& tag : tags)
                if (tag.name == "print") text += tag.getAttribute("data");
        }
        return text;
    }
    void exec(const std::string& name, CBacklogTag::Attributes attributes = {}) {
        CScriptBlock tag(name);
        for (auto& [key, value] : attributes) tag.setAttribute(key, value);
        core->execScriptTag(tag, false);
    }
};

TEST_F(BacklogTagsTest, TheBacklogTagSetsItsSwitchesInOrder) {
    run("");
    // Without attributes the backlog is allowed and the current layer has no companion.
    exec("backlog", {{"layer", "face"}});
    exec("backlog");
    EXPECT_TRUE(modeScene()->backlogAllowed);
    EXPECT_FALSE(core->getMessages().backlogIndicators[""].shown);

    exec("backlog", {{"allow", "0"}, {"includefont", "0"}, {"layer", "face"}, {"hide", "a,b"}});
    EXPECT_FALSE(modeScene()->backlogAllowed);
    EXPECT_FALSE(savedSettings()->backlogIncludeFonts);
    EXPECT_TRUE(core->getMessages().backlogIndicators[""].shown);
    EXPECT_EQ(core->getMessages().backlogIndicators[""].layer, "face");
    EXPECT_EQ(modeScene()->backlogModeLayers, (std::set<std::string>{"a", "b"}));
    exec("backlog", {{"hide", "c"}});
    EXPECT_EQ(modeScene()->backlogModeLayers, (std::set<std::string>{"c"}));

    // A new backlog layer is made beside the current one, which stays current.
    IMessageLayer* current = stage().getCurrentMessageLayer();
    exec("backlog", {{"messagelayer", "log"}});
    EXPECT_EQ(core->getMessages().backlogLayer, "log");
    EXPECT_NE(stage().findMessageLayer("log"), nullptr);
    EXPECT_EQ(stage().getCurrentMessageLayer(), current);

    // Recording: writebacklog without mode stops it, "1" resumes; backloglayer's switches want a
    // value that is neither empty nor "0".
    const std::vector<std::pair<std::pair<std::string, CBacklogTag::Attributes>, bool>> recording = {
        {{"writebacklog", {}}, false},
        {{"writebacklog", {{"mode", "1"}}}, true},
        {{"writebacklog", {{"mode", "0"}}}, false},
        {{"backloglayer", {{"write", "1"}}}, true},
        {{"backloglayer", {{"write", ""}}}, false},
    };
    for (const auto& [tag, on] : recording) {
        exec(tag.first, tag.second);
        EXPECT_EQ(savedSettings()->backlogRecording, on) << tag.first;
    }
    exec("backloglayer", {{"includefont", "1"}, {"id", "scroll"}});
    EXPECT_TRUE(savedSettings()->backlogIncludeFonts);
    EXPECT_EQ(core->getMessages().backlogLayer, "scroll");

    // A reset brings the boot values back.
    exec("writebacklog");
    exec("backlog", {{"includefont", "0"}});
    ASSERT_FALSE(core->boot(true));
    EXPECT_TRUE(savedSettings()->backlogRecording);
    EXPECT_TRUE(savedSettings()->backlogIncludeFonts);
    EXPECT_EQ(core->getMessages().backlogLayer, "backlog");
}

TEST_F(BacklogTagsTest, PageBreaksHandFinishedPagesToTheBacklog) {
    run("[var name=s.backlog.annotation data=note]い@[rp]"
        "[var name=s.backlog.annotation data=\"\"][font size=12]ろ[/font]@[rp backlog=0]"
        "は@[rp][writebacklog]に@[rp]ほ@[rp backlog=1][backlog includefont=0][writebacklog mode=1]"
        "[font size=12]へ[/font]@[rp][rp]");
    for (int i = 0; i < 6; ++i) click();
    // The page cleared with backlog=0 and the one written while recording was off are missing; an
    // empty page is never recorded.
    EXPECT_EQ(pages(), "い|は|ほ|へ");
    ASSERT_EQ(backlog().getPages().size(), 4u);
    EXPECT_EQ(backlog().getPages()[0].annotation, "note");
    EXPECT_EQ(backlog().getPageTagLists()[0].back().getAttribute("annotation"), "note");
    EXPECT_EQ(backlog().getPages()[1].annotation, "");
    // With fonts the page starts with the layer's style; without, its font tags are left out.
    EXPECT_EQ(backlog().getPageFontStacks()[0].size(), 1u);
    EXPECT_TRUE(backlog().getPageFontStacks()[3].empty());
    EXPECT_EQ(backlog().getPageTagLists()[3].size(), 1u);
    // The core's queries read the same pages, each tag in its text form.
    EXPECT_EQ(findBacklogService(*core)->getPageCount(), 4u);
    std::vector<std::string> fonts;
    std::vector<std::string> tags;
    findBacklogService(*core)->getPageTexts(0, fonts, tags);
    EXPECT_EQ(fonts.size(), 1u);
    EXPECT_EQ(tags, (std::vector<std::string>{"fontinit", "print,annotation,note,data,い"}));
}

TEST_F(BacklogTagsTest, TheBacklogsTweenListsAreTheOnesScetweenFills) {
    run("[scetween mode=add type=backlog_up_in param=alpha time=300]"
        "[scetween mode=add type=backlog_down_out param=alpha time=200]"
        "[scetween mode=add type=backlog_down_out param=top time=200]");
    EXPECT_EQ(backlog().getTweenList(true, false).size(), 1u);
    EXPECT_EQ(backlog().getTweenList(false, true).size(), 2u);
    EXPECT_TRUE(backlog().getTweenList(false, true)[0].out);
    exec("scetween", {{"mode", "init"}, {"type", "backlog_down_out"}});
    EXPECT_TRUE(backlog().getTweenList(false, true).empty());
}

TEST_F(BacklogTagsTest, TheScrollingViewIsBoundOnlyWithPages) {
    run("");
    exec("backloglayer", {{"bind", "1"}});
    EXPECT_EQ(core->getStage().findLayer("backlog"), nullptr);
    run("あ@[rp]い@[rp]");
    click();
    click();
    exec("backloglayer", {{"bind", "1"}, {"set_margin_top", "7"}});
    ASSERT_NE(core->getStage().findLayer("backlog"), nullptr);
    exec("flip");
    more();
    exec("backloglayer", {{"get_displayed_page_max", "last"}, {"page", "0"}, {"get_page_offset", "top"}});
    EXPECT_EQ(core->getVariables().getInt("last"), 1);
    EXPECT_EQ(core->getVariables().getInt("top"), 7);
    exec("backloglayer", {{"bind", "0"}});
    EXPECT_EQ(core->getStage().findLayer("backlog"), nullptr);
    EXPECT_EQ(backlog().getFirstShownPage(), -1);
}

TEST_F(BacklogTagsTest, AScenesBacklogAndSettingsComeBackWithTheSave) {
    run("い@[rp]ろ@[rp]は@[rp]に@[rp]ほ@[rp]");
    for (int i = 0; i < 5; ++i) click();
    ASSERT_EQ(pages(), "い|ろ|は|に|ほ");
    exec("writebacklog");
    exec("backlog", {{"includefont", "0"}});

    for (bool withBacklog : {true, false}) {
        CSerializer serializer;
        core->getSaveData().takeSnapshot(serializer, withBacklog);
        CSerializer reader;
        ASSERT_FALSE(reader.setBuffer(serializer.finish()));
        core->getSaveData().restoreSnapshot(reader);
        EXPECT_FALSE(savedSettings()->backlogRecording);
        EXPECT_FALSE(savedSettings()->backlogIncludeFonts);
        // A save without the backlog loads with an empty one.
        EXPECT_EQ(pages(), withBacklog ? "い|ろ|は|に|ほ" : "") << withBacklog;
    }

    // A save of an older version, without the two settings, keeps their boot values. Like every save
    // it holds the script position, the call stack and the variables.
    CSerializer old;
    old.save(true, 15);
    old.save(core->getCaret(), 3);
    old.save(core->getCallStack(), 4);
    old.save(core->getVariables(), 30);
    CSerializer reader;
    ASSERT_FALSE(reader.setBuffer(old.finish()));
    core->getSaveData().restoreSnapshot(reader);
    EXPECT_TRUE(savedSettings()->backlogRecording);
    EXPECT_TRUE(savedSettings()->backlogIncludeFonts);
}

}  // namespace
}  // namespace velorin::testing
