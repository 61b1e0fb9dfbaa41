// Links of a message layer: which characters join a link, the hover overlays, the pulse, clicks,
// clears and deep copies.
#include "text/linkable_text_layer.h"

#include <gtest/gtest.h>

#include <limits>

#include "display/tween_registry.h"
#include "text_layer_fixture.h"

namespace velorin::testing {
namespace {

using CLinkableOneChar = CLinkableTextLayer::CLinkableOneChar;

class LinkableTextLayerTest : public TextLayerTest {
protected:
    LinkableTextLayerTest() : links(makeLayer<CLinkableTextLayer>()) { layer = links; }

    // The overlay's handler of that event, or an empty one.
    static void fire(const CLinkableOneChar* c, int type) {
        if (auto handler = c->getOverlay()->getEventHandler(type)) handler();
    }
    void frame() { links->update(CMatrix2D(), 1.0f); }
    std::vector<int> overlayAlphas(const CLinkableTextLayer::LinkPtr& link) const {
        std::vector<int> alphas;
        for (const CLinkableOneChar* c : link->getChars()) alphas.push_back(c->getOverlay()->getAlpha());
        return alphas;
    }
    // The characters of the page in order, ruby after base per block.
    std::vector<CLinkableOneChar*> pageChars() const {
        std::vector<CLinkableOneChar*> chars;
        for (const auto& line : links->getLines()) {
            for (const auto& block : line->getBlocks()) {
                for (const auto& c : block->getBaseChars())
                    chars.push_back(dynamic_cast<CLinkableOneChar*>(c.get()));
                for (const auto& c : block->getRubyChars())
                    chars.push_back(dynamic_cast<CLinkableOneChar*>(c.get()));
            }
        }
        return chars;
    }

    std::shared_ptr<CLinkableTextLayer> links;
    int runs = 0;
};

TEST_F(LinkableTextLayerTest, CharactersJoinTheOpenLinkOnly) {
    links->beginLink([] {});
    print("あい");
    // A second link closes the first.
    links->beginLink([] {});
    print("う");
    links->endLink();
    print("え");
    links->beginLink([] {});
    print("か");
    // A link left open ends at the next layout.
    links->layoutLines();
    EXPECT_FALSE(links->isLinkOpen());
    print("き");

    ASSERT_EQ(links->getLinks().size(), 3u);
    EXPECT_EQ(links->getLinks()[0]->getChars().size(), 2u);
    EXPECT_EQ(links->getLinks()[1]->getChars().size(), 1u);
    EXPECT_EQ(links->getLinks()[2]->getChars().size(), 1u);
    const std::vector<CLinkableOneChar*> chars = pageChars();
    ASSERT_EQ(chars.size(), 6u);
    EXPECT_EQ(links->getLinks()[1]->getChars()[0], chars[2]);
    // Plain text has no overlay.
    EXPECT_FALSE(chars[3]->getOverlay());
    EXPECT_FALSE(chars[5]->getOverlay());
}

TEST_F(LinkableTextLayerTest, OverlaysCoverBaseAndRubyCharacters) {
    style().spacetop = 4;
    style().spacemiddle = 2;
    style().spacebottom = 3;
    style().kerning = 1;
    style().rubysize = 8;
    links->beginLink([] {});
    links->putText(sjis("漢字"), sjis("かんじ"));
    links->endLink();

    ASSERT_EQ(links->getLinks().size(), 1u);
    const auto& chars = links->getLinks()[0]->getChars();
    ASSERT_EQ(chars.size(), 5u);
    struct Expected {
        int width, height, y;
    };
    // Base: advance 24 + 1, size + spacemiddle + spacebottom, lifted by spacemiddle; ruby: 8 wide,
    // rubysize + spacetop, lifted by spacetop.
    const Expected expected[] = {{25, 29, -2}, {25, 29, -2}, {8, 12, -4}, {8, 12, -4}, {8, 12, -4}};
    for (size_t i = 0; i < chars.size(); ++i) {
        const auto& overlay = chars[i]->getOverlay();
        ASSERT_TRUE(overlay) << i;
        EXPECT_EQ(overlay->getWidth(), expected[i].width) << i;
        EXPECT_EQ(overlay->getHeight(), expected[i].height) << i;
        EXPECT_EQ(overlay->getY(), expected[i].y) << i;
        EXPECT_EQ(overlay->getX(), 0) << i;
        EXPECT_EQ(overlay->getAlpha(), 0) << i;
        EXPECT_EQ(overlay->getLayerMode(), CLinkableTextLayer::OVERLAY_LAYER_MODE) << i;
        EXPECT_EQ(overlay->getSurface()->getPixel(CPoint(0, 0)), 0xFFFFFFFFu) << i;
        EXPECT_TRUE(overlay->getEventHandler(ILayer::EVENT_CLICK)) << i;
    }
}

TEST_F(LinkableTextLayerTest, ACharacterWithoutWidthGetsNoOverlay) {
    style().kerning = -24;
    links->beginLink([] {});
    print("あ");
    ASSERT_EQ(links->getLinks()[0]->getChars().size(), 1u);
    EXPECT_FALSE(links->getLinks()[0]->getChars()[0]->getOverlay());
    // The flags still work on it.
    links->disableLinks();
    links->enableLinks();
}

// A style no game lays text out with (a damaged save's, say) would make each linked character's
// overlay a surface of up to gigabytes: such characters get none, the others theirs as before.
TEST_F(LinkableTextLayerTest, ACellBeyondAnyFontGetsNoOverlay) {
    // The ruby's cell is 8 wide and rubysize + spacetop tall; the page is tall enough to take it.
    style().spacetop = 40000;
    style().rubysize = 8;
    style().height = 1 << 20;
    links->beginLink([] {});
    links->putText(sjis("漢"), sjis("か"));
    links->endLink();
    const auto& chars = links->getLinks()[0]->getChars();
    // The base character, then its ruby, whose cell is rubysize + spacetop tall.
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_TRUE(chars[0]->getOverlay());
    EXPECT_FALSE(chars[1]->getOverlay());
    links->disableLinks();
    links->enableLinks();
}

// A damaged save's spacings can overflow an int when a linked character's cell is summed. A cell
// too tall or too short gets no overlay; one that the sum brings back into range gets its overlay
// at the clamped offset. (A line too tall for any page places no character at all.)
TEST_F(LinkableTextLayerTest, SpacingsPastAnIntAreSummedWide) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const struct {
        int32_t spacemiddle, spacebottom;
        bool overlay;
    } cases[] = {
        {kMax, kMax, false},
        {kMin, kMin, false},
        {kMin, kMax, true},  // 24 + kMin + kMax: a 23-pixel cell, lifted by -kMin
    };
    for (const auto& c : cases) {
        style().spacemiddle = c.spacemiddle;
        style().spacebottom = c.spacebottom;
        links->beginLink([] {});
        print("あ");
        links->endLink();
        for (const CLinkableOneChar* linked : links->getLinks().back()->getChars()) {
            const auto& overlay = linked->getOverlay();
            ASSERT_EQ(bool(overlay), c.overlay) << c.spacemiddle << " " << c.spacebottom;
            if (!overlay) continue;
            EXPECT_EQ(overlay->getHeight(), 23);
            EXPECT_EQ(overlay->getY(), kMax);
        }
    }
    // The cell that comes back into range was laid out and linked.
    EXPECT_EQ(links->getLinks().back()->getChars().size(), 1u);
}

TEST_F(LinkableTextLayerTest, HoverPulsesEveryCharacterOfTheLink) {
    links->beginLink([] {});
    print("あいう");
    links->endLink();
    print("え");
    const auto link = links->getLinks()[0];
    fire(link->getChars()[1], ILayer::EVENT_ROLLOVER);
    frame();
    EXPECT_TRUE(link->isHoverActive());

    const std::vector<std::pair<uint32_t, int>> rising = {{1000, 0},  {1250, 64}, {1500, 128},
                                                          {1750, 64}, {2000, 0},  {2250, 64}};
    for (const auto& [now, alpha] : rising) {
        tweens.updateTweens(now);
        EXPECT_EQ(overlayAlphas(link), std::vector<int>(3, alpha)) << now;
    }
    // Leaving lets the rising swing finish and come back down to 0, then the pulse stops.
    fire(link->getChars()[1], ILayer::EVENT_ROLLOUT);
    frame();
    EXPECT_FALSE(link->isHoverActive());
    for (const auto& [now, alpha] :
         std::vector<std::pair<uint32_t, int>>{{2500, 128}, {2750, 64}, {3000, 0}, {3250, 0}}) {
        tweens.updateTweens(now);
        EXPECT_EQ(overlayAlphas(link), std::vector<int>(3, alpha)) << now;
    }
    EXPECT_EQ(tweens.size(), 0u);
}

TEST_F(LinkableTextLayerTest, LeavingOnTheWayDownStopsAtZero) {
    links->beginLink([] {});
    print("あ");
    const auto link = links->getLinks()[0];
    fire(link->getChars()[0], ILayer::EVENT_ROLLOVER);
    frame();
    tweens.updateTweens(0);
    tweens.updateTweens(700);
    EXPECT_EQ(overlayAlphas(link), std::vector<int>{76});
    fire(link->getChars()[0], ILayer::EVENT_ROLLOUT);
    frame();
    tweens.updateTweens(1000);
    EXPECT_EQ(overlayAlphas(link), std::vector<int>{0});
    EXPECT_EQ(tweens.size(), 0u);
}

TEST_F(LinkableTextLayerTest, AClickRunsTheTargetOnceAndDisablesEveryLink) {
    int first = 0;
    int second = 0;
    links->beginLink([&first] { ++first; });
    print("あい");
    links->beginLink([&second] { ++second; });
    print("う");
    links->endLink();
    const auto a = links->getLinks()[0];
    const auto b = links->getLinks()[1];
    fire(b->getChars()[0], ILayer::EVENT_ROLLOVER);
    frame();
    tweens.updateTweens(0);
    tweens.updateTweens(250);

    fire(a->getChars()[1], ILayer::EVENT_CLICK);
    frame();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    // Every link is off: no handlers, no pulse, no highlight.
    for (const auto& link : {a, b}) {
        for (const CLinkableOneChar* c : link->getChars()) {
            EXPECT_FALSE(c->getOverlay()->getEventHandler(ILayer::EVENT_CLICK));
            EXPECT_FALSE(c->getOverlay()->getEventHandler(ILayer::EVENT_ROLLOVER));
            EXPECT_FALSE(c->isHover());
            EXPECT_EQ(c->getOverlay()->getAlpha(), 0);
        }
    }
    tweens.updateTweens(300);
    EXPECT_EQ(tweens.size(), 0u);
    fire(a->getChars()[0], ILayer::EVENT_CLICK);
    fire(b->getChars()[0], ILayer::EVENT_CLICK);
    frame();
    EXPECT_EQ(first + second, 1);

    links->enableLinks();
    fire(b->getChars()[0], ILayer::EVENT_CLICK);
    frame();
    frame();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

// Hide mode and the backlog cover the page. Each link comes back as it was: one a click or a script
// switched off stays off, and one made or switched on under the cover shows as the cover goes.
TEST_F(LinkableTextLayerTest, UncoveringGivesEachLinkItsStateBack) {
    auto on = [](const CLinkableTextLayer::LinkPtr& link) {
        return bool(link->getChars()[0]->getOverlay()->getEventHandler(ILayer::EVENT_CLICK));
    };
    links->beginLink([this] { ++runs; });
    print("あ");
    links->disableLinks();
    links->beginLink([this] { ++runs; });
    print("い");
    const auto offBefore = links->getLinks()[0];
    const auto onBefore = links->getLinks()[1];

    links->coverLinks();
    links->coverLinks();
    links->beginLink([this] { ++runs; });
    print("う");
    const auto madeCovered = links->getLinks()[2];
    for (const auto& link : {offBefore, onBefore, madeCovered}) EXPECT_FALSE(on(link));
    links->uncoverLinks();
    EXPECT_FALSE(on(offBefore));
    EXPECT_TRUE(on(onBefore));
    EXPECT_TRUE(on(madeCovered));
    // A second uncover has nothing to give back.
    links->disableLinks();
    links->uncoverLinks();
    EXPECT_FALSE(on(onBefore));

    // Switched on under the cover: still off while it lasts.
    links->coverLinks();
    links->enableLinks();
    EXPECT_FALSE(on(offBefore));
    links->uncoverLinks();
    EXPECT_TRUE(on(offBefore));
    // Switched off under the cover.
    links->coverLinks();
    links->disableLinks();
    links->uncoverLinks();
    EXPECT_FALSE(on(onBefore));

    // A copy made under the cover is not covered: its links are as the cover would give them back.
    links->enableLinks();
    links->coverLinks();
    auto copy = std::dynamic_pointer_cast<CLinkableTextLayer>(links->clone(true));
    ASSERT_TRUE(copy && copy->getLinks().size() == 3u);
    EXPECT_FALSE(copy->areLinksCovered());
    for (const auto& link : copy->getLinks()) EXPECT_TRUE(on(link));
    EXPECT_EQ(runs, 0);
}

TEST_F(LinkableTextLayerTest, ATargetMayClearThePage) {
    // The target runs after the walk over the links, so clearing them there is safe.
    links->beginLink([this] {
        ++runs;
        links->clearTextNow();
    });
    print("あ");
    links->beginLink([this] { ++runs; });
    print("い");
    fire(links->getLinks()[0]->getChars()[0], ILayer::EVENT_CLICK);
    frame();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(links->getLinks().empty());
    EXPECT_TRUE(pageChars().empty());
}

TEST_F(LinkableTextLayerTest, AClearForgetsTheLinks) {
    links->beginLink([] {});
    print("あ");
    const auto link = links->getLinks()[0];
    fire(link->getChars()[0], ILayer::EVENT_ROLLOVER);
    frame();
    tweens.updateTweens(0);
    tweens.updateTweens(100);
    // The page fading out keeps its characters, but they no longer pulse or react.
    CTextLayer::CTweenInfo fade;
    fade.param = 2;
    fade.diff = -255;
    fade.time = 1000;
    links->clearText({fade});
    ASSERT_EQ(links->getFadingLines().size(), 1u);
    const auto* faded =
        dynamic_cast<CLinkableOneChar*>(links->getFadingLines()[0]->getBlocks()[0]->getBaseChars()[0].get());
    ASSERT_TRUE(faded && faded->getOverlay());
    EXPECT_FALSE(faded->getOverlay()->getEventHandler(ILayer::EVENT_ROLLOVER));
    EXPECT_EQ(faded->getOverlay()->getAlpha(), 0);
    EXPECT_EQ(faded->getHoverTweenId(), 0);
    links->clearTextNow();
    EXPECT_TRUE(links->getLinks().empty());
    EXPECT_FALSE(links->isLinkOpen());
    print("い");
    EXPECT_FALSE(pageChars()[0]->getOverlay());
}

TEST_F(LinkableTextLayerTest, ARefusedBlockJoinsNoLink) {
    style().width = 48;
    style().height = 24;
    links->beginLink([] {});
    EXPECT_EQ(print("あいう"), CTextLayer::PUT_PAGE_FULL);
    EXPECT_EQ(links->getLinks()[0]->getChars().size(), 2u);
}

TEST_F(LinkableTextLayerTest, ADeepCopyTakesTheLinksOver) {
    style().rubysize = 8;
    links->beginLink([this] { ++runs; });
    links->putText(sjis("漢"), sjis("かん"));
    links->endLink();
    print("あ");
    links->setLinkEnabled(false);
    const std::vector<CLinkableOneChar*> sourceChars = pageChars();

    auto copy = std::dynamic_pointer_cast<CLinkableTextLayer>(links->clone(true));
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->isLinkEnabled());
    EXPECT_TRUE(links->getLinks().empty());
    EXPECT_FALSE(links->isLinkOpen());
    for (const CLinkableOneChar* c : sourceChars) EXPECT_FALSE(c->getOverlay());

    ASSERT_EQ(copy->getLinks().size(), 1u);
    const auto& chars = copy->getLinks()[0]->getChars();
    ASSERT_EQ(chars.size(), 3u);
    for (const CLinkableOneChar* c : chars) {
        EXPECT_TRUE(std::find(sourceChars.begin(), sourceChars.end(), c) == sourceChars.end());
        ASSERT_TRUE(c->getOverlay());
    }
    // The overlay's handlers reach the copied character, whose layer runs the target.
    fire(chars[2], ILayer::EVENT_CLICK);
    EXPECT_TRUE(chars[2]->isClicked());
    copy->update(CMatrix2D(), 1.0f);
    EXPECT_EQ(runs, 1);

    auto shallow = std::dynamic_pointer_cast<CLinkableTextLayer>(copy->clone(false));
    ASSERT_TRUE(shallow);
    EXPECT_TRUE(shallow->getLinks().empty());
}

}  // namespace
}  // namespace velorin::testing
