// The link tags on the real stage: what a page's record keeps of its links, the click that moves
// the script, and the switches.
#include "display/layer.h"
#include "text/linkable_text_layer.h"
#include "text/tags/message_text_layer.h"
#include "text_tags_fixture.h"

namespace velorin::testing {
namespace {

class LinkTagsTest : public TextTagsTest {
protected:
    CLinkableTextLayer& linkable() { return *dynamic_cast<CLinkableTextLayer*>(&layer()); }
    const std::vector<CLinkableTextLayer::LinkPtr>& links() { return linkable().getLinks(); }
    // Whether the first character of a link takes clicks.
    bool takesClicks(size_t link) {
        return static_cast<bool>(
            links().at(link)->getChars().at(0)->getOverlay()->getEventHandler(ILayer::EVENT_CLICK));
    }
    void tag(const char* name) { core->execScriptTag(CScriptBlock(name, 0), false); }
};

TEST_F(LinkTagsTest, LinksAreRecordedWithTheirFileAndNotAgainWhenReplayed) {
    run("[link label=a]あい[/link]う[link handler=m]え[/link]");
    const std::string record = "fontinit link print(あい) /link print(う) link print(え) /link";
    EXPECT_EQ(pageRecord(), record);
    const std::vector<CScriptBlock> tags = records().textRecords[""];
    // A label alone keeps the file that printed it; a link that only names a handler tag gets
    // none, or its click would also jump to the start of that file.
    EXPECT_EQ(tags[1].getAttribute("file"), "main.iet");
    EXPECT_FALSE(tags[5].hasAttribute("file"));
    ASSERT_EQ(links().size(), 2u);
    EXPECT_EQ(links()[0]->getChars().size(), 2u);
    EXPECT_EQ(links()[1]->getChars().size(), 1u);
    EXPECT_FALSE(linkable().isLinkOpen());

    // A load replays the record: the link is made again, the record stays as it was.
    core->execScriptTag(tags[1], true);
    EXPECT_TRUE(linkable().isLinkOpen());
    core->execScriptTag(tags[3], true);
    EXPECT_FALSE(linkable().isLinkOpen());
    EXPECT_EQ(links().size(), 3u);
    EXPECT_EQ(pageRecord(), record);
}

TEST_F(LinkTagsTest, AClickRunsOneLinkAndSwitchesEveryLinkOffUntilLinkenable) {
    run("[link label=a]あ[/link][link label=b]い[/link][stop]\n"
        "*a\n[var name=a data=\"$a + 1\"][stop]\n"
        "*b\n[var name=b data=1][stop]");
    links()[0]->getChars()[0]->setClicked();
    more();
    EXPECT_EQ(core->getVariables().getInt("a"), 1);
    EXPECT_EQ(core->getVariables().getInt("b"), 0);
    EXPECT_FALSE(takesClicks(0));
    EXPECT_FALSE(takesClicks(1));

    tag("linkenable");
    EXPECT_TRUE(takesClicks(0));
    EXPECT_TRUE(takesClicks(1));
    links()[1]->getChars()[0]->setClicked();
    more();
    EXPECT_EQ(core->getVariables().getInt("a"), 1);
    EXPECT_EQ(core->getVariables().getInt("b"), 1);
}

TEST_F(LinkTagsTest, TheSwitchesAreNotRecordedAndDoNothingWithoutLinks) {
    for (const char* on : {"linkenable", "linkreset"}) {
        SCOPED_TRACE(on);
        run("[link label=a]あ[/link]");
        tag("linkdisable");
        EXPECT_FALSE(takesClicks(0));
        tag(on);
        EXPECT_TRUE(takesClicks(0));
        EXPECT_EQ(pageRecord(), "fontinit link print(あ) /link");
    }
    run("あ");
    for (const char* name : {"linkenable", "linkreset", "linkdisable", "/link"}) tag(name);
    EXPECT_TRUE(links().empty());
    EXPECT_EQ(pageRecord(), "fontinit print(あ) /link");
}

TEST_F(LinkTagsTest, AMessageLayerCopyTakesTheLinksOver) {
    // The stage copies a message layer that moves in the layer tree; the copy goes on with the links.
    run("[link label=a]あい[/link]");
    const auto copy = std::dynamic_pointer_cast<CMessageTextLayer>(linkable().clone(true));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->getLinks().size(), 1u);
    EXPECT_EQ(copy->getLinks()[0]->getChars().size(), 2u);
    EXPECT_EQ(copy->getLinks()[0]->getChars()[0],
              copy->getLines()[0]->getBlocks()[0]->getBaseChars()[0].get());
    EXPECT_TRUE(links().empty());
}

}  // namespace
}  // namespace velorin::testing
