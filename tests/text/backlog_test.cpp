// The backlog: which pages it records and how, their replay, the scrolling and bound views, and
// its saved form.
#include "text/backlog.h"

#include <gtest/gtest.h>

#include <any>
#include <limits>

#include "display/tween_registry.h"
#include "text_layer_fixture.h"

namespace velorin::testing {
namespace {

using Tags = CBacklogTagList;

// The helper the cases use to build any tag by name.
CBacklogTag tag(const std::string& name, CBacklogTag::Attributes attributes = {}) {
    return CBacklogTag(name, std::move(attributes));
}

// A "print" of UTF-8 text.
CBacklogTag text(const std::string& utf8) { return tag("print", {{"data", sjis(utf8)}}); }

// The tween entries as the save-data manager's extension writes them (any fields will do here).
class CTestTweenEntries : public ISerializerExtension {
public:
    // Handles only CTweenInfo pointers and returns false for any other type held in the std::any.
    // Fields go under keys 1 and 2.
    bool save(CSerializer& s, const std::any& value) override {
        auto* const* entry = std::any_cast<CTextLayer::CTweenInfo*>(&value);
        if (!entry) return false;
        s.save((*entry)->param, 1);
        s.save((*entry)->time, 2);
        return true;
    }
    // Load results are ignored here, and only the type check can fail.
    bool load(CSerializer& s, const std::any& value) override {
        auto* const* entry = std::any_cast<CTextLayer::CTweenInfo*>(&value);
        if (!entry) return false;
        (void)s.load((*entry)->param, 1);
        (void)s.load((*entry)->time, 2);
        return true;
    }
};

// The fixture is itself the backlog's host. It records voice files as they are played and reports
// a 640 × 300 screen, and the scroll cases' numbers rest on those 300 pixels.
class BackLogTest : public TextLayerTest, public IBackLogHost {
protected:
    // The same layer is the fixture's print target and the backlog's message layer.
    BackLogTest() {
        message = makeLayer<CLinkableTextLayer>();
        layer = message;
        backlog = std::make_shared<CBackLog>(*this, message);
    }

    void playVoice(const CBacklogTag& voice) override { voices.push_back(voice.getAttribute("file")); }
    CRect getVisibleScreen() const override { return screen; }

    // A page whose content box is height pixels high, recorded through a saved stream.
    void loadPages(const std::vector<int>& heights) {
        // Only the boxes are set, and a box from 0 to height − 1 is height pixels high, for
        // example 100 gives a maxY of 99. Each page holds a single print.
        std::deque<CBackLog::CPage> pages(heights.size());
        std::deque<Tags> tags;
        for (size_t i = 0; i < heights.size(); ++i) {
            pages[i].box = {0, 0, 99, float(heights[i] - 1)};
            tags.push_back({text("あ")});
        }
        // Pages, font stacks and tag lists go under keys 7, 1 and 2, which is the stream layout
        // that load is fed with.
        CSerializer out;
        out.save(pages, 7);
        out.save(std::deque<CBackLog::CFontStack>(heights.size()), 1);
        out.save(tags, 2);
        CSerializer in;
        ASSERT_FALSE(in.beginRead(out.finish(), 0));
        backlog->load(in);
        ASSERT_EQ(backlog->getPages().size(), heights.size());
    }
    // One update lays out the scrolling view and decides which pages get layers.
    void frame() { backlog->update(CMatrix2D(), 1.0f); }
    // The fixture's style at another size.
    CFontProperty sized(int size) {
        // Starts from the fixture's style and changes only the size, with the ruby size fixed at
        // 8.
        CFontProperty sized;
        static_cast<CTextLayer::CProperty&>(sized) = style();
        sized.size = uint8_t(size);
        sized.rubysize = 8;
        return sized;
    }
    // Only pages inside the view keep a layer, so this lists what the culling kept.
    std::vector<int> pagesWithLayers() const {
        std::vector<int> shown;
        for (size_t i = 0; i < backlog->getPages().size(); ++i) {
            if (backlog->getPages()[i].pageLayer) shown.push_back(int(i));
        }
        return shown;
    }
    // The first character's advance on each line of a layer: tells the sizes a replay used.
    static std::vector<int> advances(const CTextLayer& layer) {
        // One entry per base character, so the length also counts the characters shown.
        std::vector<int> widths;
        for (const auto& line : layer.getLines()) {
            for (const auto& block : line->getBlocks()) {
                for (const auto& c : block->getBaseChars()) widths.push_back(c->getAdvance());
            }
        }
        return widths;
    }
    void record(const Tags& tags, const std::string& annotation = "") {
        backlog->addPage(*message, {}, tags, true, annotation);
    }

    CRect screen{0, 0, 640, 300};
    std::vector<std::string> voices;
    std::shared_ptr<CLinkableTextLayer> message;
    std::shared_ptr<CBackLog> backlog;
};

TEST_F(BackLogTest, PagesWithoutPrintAreNotRecorded) {
    // Style tags alone do not make a page, and the three lists stay the same length.
    record({tag("font", {{"size", "16"}}), tag("rt"), tag("/font")});
    EXPECT_TRUE(backlog->getPages().empty());
    record({text("あ")});
    EXPECT_EQ(backlog->getPages().size(), 1u);
    EXPECT_EQ(backlog->getPageFontStacks().size(), 1u);
    EXPECT_EQ(backlog->getPageTagLists().size(), 1u);
}

// Only the first page is dropped, and all three lists shrink together.
TEST_F(BackLogTest, TheOldestPageGoesAtThe102ndPage) {
    for (int i = 1; i <= 102; ++i) record({text("あ")}, std::to_string(i));
    ASSERT_EQ(backlog->getPages().size(), CBackLog::MAX_PAGES);
    EXPECT_EQ(backlog->getPages().front().annotation, "2");
    EXPECT_EQ(backlog->getPages().back().annotation, "102");
    EXPECT_EQ(backlog->getPageTagLists().size(), CBackLog::MAX_PAGES);
    EXPECT_EQ(backlog->getPageFontStacks().size(), CBackLog::MAX_PAGES);
}

TEST_F(BackLogTest, TheBoxIsTheContentMovedToTheOrigin) {
    // The layer's offset of 100, 50 is taken out of the box. Two 24-pixel characters make it about
    // 48 × 24.
    style().left = 100;
    style().top = 50;
    print("あい");
    record({text("あい")});
    const CFloatBox& box = backlog->getPages()[0].box;
    EXPECT_EQ(box.minX, 0);
    EXPECT_EQ(box.minY, 0);
    EXPECT_NEAR(box.maxX, 48, 1);
    EXPECT_NEAR(box.maxY, 24, 1);
}

TEST_F(BackLogTest, RecordingKeepsTheStylesAndTagsThePageNeeds) {
    const CBackLog::CFontStack start = {sized(8), sized(12), sized(16), sized(20), sized(24)};
    const Tags tags = {
        tag("fontinit"), tag("font", {{"size", "16"}}), text("あ"), tag("/font"), tag("/font"), tag("/font"),
        text("い")};
    struct Case {
        bool includeFonts;
        CBackLog::CFontStack start;
        std::string annotation;
        std::vector<int> sizes;
        std::vector<std::string> names;
    };
    // In the last case, without fonts only the prints are kept and no styles. The one-style case
    // keeps it although more closes follow.
    const Case cases[] = {
        // Two "/font" close styles opened before the page: the top three styles are kept.
        {true, start, "", {16, 20, 24}, {"fontinit", "font", "print", "/font", "/font", "/font", "print"}},
        {true, {sized(24)}, "", {24}, {"fontinit", "font", "print", "/font", "/font", "/font", "print"}},
        // No styles to keep: the prints are stamped all the same.
        {true, {}, "note", {}, {"fontinit", "font", "print", "/font", "/font", "/font", "print"}},
        {false, start, "note", {}, {"print", "print"}},
    };
    for (const Case& c : cases) {
        backlog->clearPageLists();
        backlog->addPage(*message, c.start, tags, c.includeFonts, c.annotation);
        ASSERT_EQ(backlog->getPages().size(), 1u);
        EXPECT_EQ(backlog->getPages()[0].annotation, c.annotation);
        std::vector<int> sizes;
        for (const CFontProperty& style : backlog->getPageFontStacks()[0]) sizes.push_back(style.size);
        EXPECT_EQ(sizes, c.sizes);
        std::vector<std::string> names;
        for (const CBacklogTag& stored : backlog->getPageTagLists()[0]) {
            names.push_back(stored.name);
            if (stored.name == "print") {
                // Every print carries the annotation when one is given, and none when it is empty.
                EXPECT_EQ(stored.hasAttribute("annotation"), !c.annotation.empty());
                EXPECT_EQ(stored.getAttribute("annotation"), c.annotation);
            }
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(BackLogTest, ReplayFollowsTheStyleTags) {
    struct Case {
        const char* what;
        CBackLog::CFontStack start;
        Tags tags;
        std::vector<int> advances;
    };
    // Each text holds one character, so each case expects one advance per print in the replay.
    const Case cases[] = {
        {"font and /font",
         {sized(24)},
         {text("あ"), tag("font", {{"size", "16"}}), text("い"), tag("/font"), text("う")},
         {24, 16, 24}},
        // An excluded style leaves the text as it is, and its "/font" pops back to the same.
        {"exclude_backlog",
         {sized(24)},
         {tag("font", {{"size", "8"}, {"exclude_backlog", "1"}}), text("あ"), tag("font", {{"size", "16"}}),
          text("い"), tag("/font"), text("う"), tag("/font"), text("え")},
         {24, 16, 24, 24}},
        {"exclude_backlog 0",
         {sized(24)},
         {tag("font", {{"size", "16"}, {"exclude_backlog", "0"}}), text("あ")},
         {16}},
        // More "/font" than styles keep the last one.
        {"unbalanced", {sized(16)}, {tag("/font"), tag("/voice"), tag("/font"), text("あ")}, {16}},
        {"voice style",
         {sized(24)},
         {tag("voice", {{"size", "16"}, {"file", "v1"}}), text("あ"), tag("/voice"), text("い")},
         {16, 24}},
        {"lines and ruby",
         {sized(24)},
         {text("あ"), tag("rt"), tag("ruby", {{"text", sjis("かん")}}), text("漢"), tag("/ruby"), tag("link"),
          text("い"), tag("/link"), tag("unknown")},
         {24, 24, 24}},
    };
    for (const Case& c : cases) {
        auto target = makeLayer<CLinkableTextLayer>();
        backlog->replayPage(target, c.start, c.tags, false);
        EXPECT_EQ(advances(*target), c.advances) << c.what;
    }
    // Checks case 5's layout. "rt" starts a second line whose first block carries the two ruby
    // characters of "かん".
    auto target = makeLayer<CLinkableTextLayer>();
    backlog->replayPage(target, {sized(24)}, cases[5].tags, false);
    ASSERT_EQ(target->getLines().size(), 2u);
    const auto& blocks = target->getLines()[1]->getBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0]->getRubyChars().size(), 2u);
    // Script links come back as plain text.
    EXPECT_TRUE(target->getLinks().empty());
}

TEST_F(BackLogTest, ScrollModePutsEveryStyleAtTheTop) {
    CFontProperty start = sized(24);
    start.top = 50;
    auto target = makeLayer<CLinkableTextLayer>();
    // In scroll mode the top is 0 despite the start style's 50 and the tag's 30. A normal replay
    // keeps 50.
    backlog->replayPage(target, {start}, {text("あ"), tag("font", {{"top", "30"}}), text("い")}, true);
    EXPECT_EQ(target->getProperty().top, 0);
    backlog->replayPage(target, {start}, {text("あ")}, false);
    EXPECT_EQ(target->getProperty().top, 50);
}

TEST_F(BackLogTest, AVoiceLinkReplaysTheVoiceAndStaysEnabled) {
    auto target = makeLayer<CLinkableTextLayer>();
    backlog->replayPage(target, {},
                        {tag("voice", {{"file", "v1.ogg"}}), text("あい"), tag("/voice"), text("う"),
                         tag("voice", {{"file", "v2.ogg"}}), text("え")},
                        false);
    // Each voice tag starts a link. The first covers "あい", its two characters.
    ASSERT_EQ(target->getLinks().size(), 2u);
    EXPECT_EQ(target->getLinks()[0]->getChars().size(), 2u);
    // The same character is clicked twice with an update between clicks, and both clicks play, so
    // the link stays enabled.
    for (int click = 0; click < 2; ++click) {
        auto handler =
            target->getLinks()[0]->getChars()[1]->getOverlay()->getEventHandler(ILayer::EVENT_CLICK);
        ASSERT_TRUE(handler) << click;
        handler();
        target->update(CMatrix2D(), 1.0f);
    }
    EXPECT_EQ(voices, (std::vector<std::string>{"v1.ogg", "v1.ogg"}));
    // A backlog that is gone plays nothing.
    auto handler = target->getLinks()[1]->getChars()[0]->getOverlay()->getEventHandler(ILayer::EVENT_CLICK);
    // The handler is taken before the backlog goes, and clicking it afterwards must not reach the
    // host.
    backlog.reset();
    handler();
    target->update(CMatrix2D(), 1.0f);
    EXPECT_EQ(voices.size(), 2u);
}

TEST_F(BackLogTest, TheScrollingViewLaysOutAndCullsPages) {
    loadPages({100, 100, 100, 100, 100});
    backlog->setMarginTop(10);
    backlog->setMarginMiddle(5);
    backlog->setMarginBottom(10);
    ASSERT_FALSE(backlog->resetView());
    frame();
    // The tops step by 100 + 5 from the top margin of 10. The view starts at the scroll max, so
    // with y = −245 it covers 245 to 544, which is pages 2 (220–319) to 4.
    EXPECT_EQ(backlog->getScrollMax(), -245);
    EXPECT_EQ(backlog->getY(), -245);
    std::vector<int> tops;
    for (const auto& page : backlog->getPages()) tops.push_back(page.top);
    EXPECT_EQ(tops, (std::vector<int>{10, 115, 220, 325, 430}));
    EXPECT_EQ(backlog->getFirstShownPage(), 2);
    EXPECT_EQ(backlog->getLastShownPage(), 4);
    EXPECT_EQ(pagesWithLayers(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(backlog->getPages()[3].pageLayer->getY(), 325);
    EXPECT_FALSE(backlog->getPages()[3].pageLayer->getLines().empty());

    // The view stays between the scroll max and 0.
    backlog->setY(20);
    // setY clamps at once, before any frame.
    EXPECT_EQ(backlog->getY(), 0);
    frame();
    EXPECT_EQ(backlog->getFirstShownPage(), 0);
    EXPECT_EQ(backlog->getLastShownPage(), 2);
    EXPECT_EQ(pagesWithLayers(), (std::vector<int>{0, 1, 2}));
    // Clamped to the scroll max.
    backlog->setY(-1000);
    EXPECT_EQ(backlog->getY(), -245);
    backlog->setY(-110);
    frame();
    // 110 to 409: pages 1 (115-214) to 3 (325-424); page 0 ends at 109.
    EXPECT_EQ(pagesWithLayers(), (std::vector<int>{1, 2, 3}));

    // Closing ends the view, so no page is shown, the scroll range is reset and every layer is
    // dropped.
    backlog->close();
    EXPECT_EQ(backlog->getFirstShownPage(), -1);
    EXPECT_EQ(backlog->getScrollMax(), 0);
    EXPECT_TRUE(pagesWithLayers().empty());
}

TEST_F(BackLogTest, AJumpFarAwayFindsTheVisiblePagesAgain) {
    // The view starts at the newest pages. A jump to the top must find pages 0 to 2 again, not
    // only the neighbours of the pages shown before.
    loadPages(std::vector<int>(10, 100));
    ASSERT_FALSE(backlog->resetView());
    frame();
    EXPECT_EQ(pagesWithLayers(), (std::vector<int>{7, 8, 9}));
    backlog->setY(0);
    frame();
    EXPECT_EQ(backlog->getFirstShownPage(), 0);
    EXPECT_EQ(backlog->getLastShownPage(), 2);
    EXPECT_EQ(pagesWithLayers(), (std::vector<int>{0, 1, 2}));
}

TEST_F(BackLogTest, PagesThatFitDoNotScroll) {
    loadPages({100});
    backlog->setMarginTop(10);
    ASSERT_FALSE(backlog->resetView());
    frame();
    // The 110 pixels fit in 300, so the scroll max is positive, and −50 is clamped up to 0.
    EXPECT_EQ(backlog->getScrollMax(), 300 - 110);
    backlog->setY(-50);
    EXPECT_EQ(backlog->getY(), 0);
    EXPECT_EQ(pagesWithLayers(), (std::vector<int>{0}));
}

TEST_F(BackLogTest, TheViewsRefuseAnEmptyBacklog) {
    // True means refused. With no pages each view is refused, and opening onto a null layer is
    // refused even once a page exists.
    EXPECT_TRUE(backlog->resetView());
    EXPECT_TRUE(backlog->openLastPage(message));
    EXPECT_TRUE(backlog->turnPage(true, false));
    frame();
    EXPECT_EQ(backlog->getFirstShownPage(), -1);
    record({text("あ")});
    EXPECT_TRUE(backlog->openLastPage(nullptr));
}

// Clearing the pages while a view shows them ("backlog" with "clear" is not refused then).
TEST_F(BackLogTest, ClearingThePagesEndsWhatTheOpenViewsShow) {
    loadPages({100, 100, 100, 100, 100});
    ASSERT_FALSE(backlog->resetView());
    frame();
    ASSERT_GE(backlog->getLastShownPage(), 3);
    // Clearing under an open scrolling view empties it at the next frame.
    backlog->clearPageLists();
    frame();
    EXPECT_EQ(backlog->getFirstShownPage(), -1);
    EXPECT_EQ(backlog->getLastShownPage(), -1);
    backlog->close();

    for (const char* page : {"あ", "いい"}) record({text(page)});
    auto bound = makeLayer<CLinkableTextLayer>();
    ASSERT_FALSE(backlog->openLastPage(bound));
    // After clearing under the bound view, a previous turn is still accepted but a next turn is
    // refused.
    backlog->clearPageLists();
    EXPECT_FALSE(backlog->turnPage(true, false));
    EXPECT_TRUE(backlog->turnPage(false, true));
}

TEST_F(BackLogTest, TheBoundViewTurnsPages) {
    // The pages hold 1, 2 and 3 characters, so shown() tells which page the bound layer shows. The
    // tween entry is applied on opening, so the tweens are not yet done.
    for (const char* page : {"あ", "いい", "ううう"}) record({text(page)});
    backlog->getTweenList(false, false).push_back({});
    backlog->getTweenList(false, false).back().param = 2;
    backlog->getTweenList(false, false).back().time = 100;
    auto bound = makeLayer<CLinkableTextLayer>();
    auto shown = [&bound] { return advances(*bound).size(); };

    ASSERT_FALSE(backlog->openLastPage(bound));
    EXPECT_EQ(backlog->getBoundLayer(), bound);
    EXPECT_EQ(shown(), 3u);
    EXPECT_FALSE(bound->areTweensDone());
    // Previous wins over next.
    EXPECT_FALSE(backlog->turnPage(true, true));
    EXPECT_EQ(shown(), 2u);
    EXPECT_FALSE(backlog->turnPage(true, false));
    // A previous turn at page 0 stays on page 0 and is still accepted. A turn with neither flag is
    // accepted too.
    EXPECT_FALSE(backlog->turnPage(true, false));
    EXPECT_EQ(backlog->getFirstShownPage(), 0);
    EXPECT_EQ(shown(), 1u);
    EXPECT_FALSE(backlog->turnPage(false, false));
    EXPECT_FALSE(backlog->turnPage(false, true));
    EXPECT_FALSE(backlog->turnPage(false, true));
    EXPECT_EQ(shown(), 3u);
    // A next turn past the newest page is refused, unlike a previous turn at the first page.
    EXPECT_TRUE(backlog->turnPage(false, true));

    // Closing unbinds the layer and empties it, and turns are refused afterwards.
    backlog->close();
    EXPECT_FALSE(backlog->getBoundLayer());
    EXPECT_EQ(backlog->getFirstShownPage(), -1);
    EXPECT_EQ(shown(), 0u);
    EXPECT_TRUE(backlog->turnPage(false, true));
}

TEST_F(BackLogTest, SavedBacklogsReadBack) {
    // The extension is registered so that the tween entries get written.
    CSerializer::registerExtension(std::make_shared<CTestTweenEntries>());
    // The first page has two styles and an annotation. The second keeps no fonts and has no
    // annotation.
    backlog->addPage(*message, {sized(16), sized(24)}, {text("あ"), tag("/font")}, true, "first");
    print("いい");
    backlog->addPage(*message, {}, {text("いい")}, false, "");
    backlog->getTweenList(true, true).push_back({});
    backlog->getTweenList(true, true).back().time = 250;
    backlog->setMarginTop(40);

    CSerializer out;
    out.save(*backlog, 31);
    CSerializer in;
    ASSERT_FALSE(in.beginRead(out.finish(), 0));
    // A fresh backlog with the same host and message layer.
    auto loaded = std::make_shared<CBackLog>(*this, message);
    EXPECT_FALSE(in.load(*loaded, 31));
    EXPECT_FALSE(in.failed());

    ASSERT_EQ(loaded->getPages().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded->getPages()[i].annotation, backlog->getPages()[i].annotation);
        EXPECT_EQ(loaded->getPages()[i].box.maxX, backlog->getPages()[i].box.maxX);
        EXPECT_EQ(loaded->getPages()[i].box.maxY, backlog->getPages()[i].box.maxY);
    }
    ASSERT_EQ(loaded->getPageFontStacks()[0].size(), 2u);
    EXPECT_EQ(loaded->getPageFontStacks()[0][0].size, 16);
    EXPECT_EQ(loaded->getPageFontStacks()[1].size(), 0u);
    ASSERT_EQ(loaded->getPageTagLists()[0].size(), 2u);
    // The annotation stamped on the print comes back with the tag.
    EXPECT_EQ(loaded->getPageTagLists()[0][0].getAttribute("annotation"), "first");
    EXPECT_EQ(loaded->getPageTagLists()[0][1].name, "/font");
    ASSERT_EQ(loaded->getTweenList(true, true).size(), 1u);
    EXPECT_EQ(loaded->getTweenList(true, true)[0].time, 250);
    EXPECT_TRUE(loaded->getTweenList(false, false).empty());
    // Margins are not saved.
    ASSERT_FALSE(loaded->resetView());
    loaded->update(CMatrix2D(), 1.0f);
    // The top margin of 40 was not saved, so the first page sits at 0.
    EXPECT_EQ(loaded->getPages()[0].top, 0);
}

TEST_F(BackLogTest, AStreamWithFewerListsThanPagesStillShows) {
    // The stream has three pages, one tag list and no font stacks, and the lists are padded to the
    // page count.
    std::deque<CBackLog::CPage> pages(3);
    // Boxes no page can have are brought back into range.
    pages[1].box.maxY = std::numeric_limits<float>::quiet_NaN();
    pages[2].box.maxY = 1e30f;
    CSerializer out;
    out.save(pages, 7);
    out.save(std::deque<Tags>{{text("あ")}}, 2);
    CSerializer in;
    ASSERT_FALSE(in.beginRead(out.finish(), 0));
    backlog->load(in);
    ASSERT_EQ(backlog->getPages().size(), 3u);
    EXPECT_EQ(backlog->getPageTagLists().size(), 3u);
    EXPECT_EQ(backlog->getPageFontStacks().size(), 3u);
    // A NaN extent becomes 0, and 1e30 is capped at MAX_PAGE_EXTENT.
    EXPECT_EQ(backlog->getPages()[1].box.maxY, 0);
    EXPECT_EQ(backlog->getPages()[2].box.maxY, CBackLog::CPage::MAX_PAGE_EXTENT);
    auto bound = makeLayer<CLinkableTextLayer>();
    // Opening shows page 2, which has no tags. Two previous turns reach page 0, whose single print
    // shows one character.
    EXPECT_FALSE(backlog->openLastPage(bound));
    EXPECT_FALSE(backlog->turnPage(true, false));
    EXPECT_FALSE(backlog->turnPage(true, false));
    EXPECT_EQ(advances(*bound).size(), 1u);
    ASSERT_FALSE(backlog->resetView());
    frame();

    // More pages than a backlog holds: the newest stay.
    std::deque<CBackLog::CPage> many(CBackLog::MAX_PAGES + 2);
    many.back().annotation = "newest";
    CSerializer more;
    more.save(many, 7);
    CSerializer read;
    ASSERT_FALSE(read.beginRead(more.finish(), 0));
    backlog->load(read);
    EXPECT_EQ(backlog->getPages().size(), CBackLog::MAX_PAGES);
    EXPECT_EQ(backlog->getPageTagLists().size(), CBackLog::MAX_PAGES);
    EXPECT_EQ(backlog->getPages().back().annotation, "newest");
}

}  // namespace
}  // namespace velorin::testing
