// Text tweens: per-character and per-block tweens staggered along the reading order, their start
// values, stopping them, and the out-tweens of a cleared page.
#include <gtest/gtest.h>

#include <algorithm>

#include "text_layer_fixture.h"

namespace velorin {
namespace {

using TweenList = CTextLayer::CTweenList;

class TextTweenTest : public testing::TextLayerTest {
protected:
    static CTextLayer::CTweenInfo fadeIn(int delay, bool randomdelay = false, bool entire = false) {
        CTextLayer::CTweenInfo entry;
        entry.param = 2;
        entry.diff = -255;
        entry.time = 300;
        entry.delay = delay;
        entry.randomdelay = randomdelay;
        entry.entire = entire;
        return entry;
    }

    // The delays of the tweens registered from id first on, in id order.
    std::vector<int> delaysFrom(int first) {
        std::vector<int> delays;
        for (int id = first; auto* tween = dynamic_cast<TTween<int>*>(tweens.findTween(id)); ++id) {
            delays.push_back(tween->getDelay());
        }
        return delays;
    }

    std::vector<int> charAlphas() {
        std::vector<int> alphas;
        for (const auto& line : layer->getLines()) {
            for (const auto& block : line->getBlocks()) {
                for (const auto& c : block->getBaseChars()) alphas.push_back(c->getAlpha());
            }
        }
        return alphas;
    }
};

TEST_F(TextTweenTest, CharactersFadeInOneAfterAnother) {
    print("あいうえお");
    layer->startTweens({fadeIn(50)}, true);
    // Every character starts transparent at once, before any frame.
    EXPECT_EQ(charAlphas(), std::vector<int>(5, 0));
    EXPECT_EQ(delaysFrom(1), (std::vector<int>{0, 50, 100, 150, 200}));
    EXPECT_FALSE(layer->areTweensDone());

    tweens.updateTweens(1000);
    tweens.updateTweens(1100);
    // The first has run 100 of its 300 ms, the third has not begun.
    const std::vector<int> alphas = charAlphas();
    EXPECT_EQ(alphas[0], 85);
    EXPECT_EQ(alphas[2], 0);
    tweens.updateTweens(1500);
    EXPECT_TRUE(layer->areTweensDone());
    EXPECT_EQ(charAlphas(), std::vector<int>(5, 255));
}

TEST_F(TextTweenTest, ARandomDelayShufflesTheSameSteps) {
    print("あいうえお");
    layer->startTweens({fadeIn(50, true)}, true);
    std::vector<int> delays = delaysFrom(1);
    std::sort(delays.begin(), delays.end());
    EXPECT_EQ(delays, (std::vector<int>{0, 50, 100, 150, 200}));
}

TEST_F(TextTweenTest, RubyTakesPlacesBetweenItsBaseCharacters) {
    style().rubysize = 8;
    ASSERT_GE(layer->putText(testing::sjis("漢字"), testing::sjis("かんじ")), 0);
    std::vector<int32_t> charOrder, blockOrder;
    std::vector<float> rubyOrder;
    layer->collectChars(0, charOrder, rubyOrder, blockOrder);
    EXPECT_EQ(charOrder, (std::vector<int32_t>{0, 1}));
    ASSERT_EQ(rubyOrder.size(), 3u);
    EXPECT_FLOAT_EQ(rubyOrder[1], 2.0f / 3.0f);

    CTextLayer::CTweenInfo entry = fadeIn(30);
    layer->startTweens({entry}, true);
    // Base first, then ruby: 0 and 30 ms, then 0, 20 and 40 ms.
    EXPECT_EQ(delaysFrom(1), (std::vector<int>{0, 30, 0, 20, 40}));
}

TEST_F(TextTweenTest, EntireTweensEachBlockFromItsFirstCharacter) {
    style().rubysize = 8;
    ASSERT_GE(layer->putText(testing::sjis("あいう"), ""), 0);
    ASSERT_GE(layer->putText(testing::sjis("えおかき"), testing::sjis("よ")), 0);
    layer->startTweens({fadeIn(10, false, true)}, true);
    EXPECT_EQ(delaysFrom(1), (std::vector<int>{0, 30}));
    EXPECT_EQ(layer->getLines()[0]->getBlocks()[1]->getAlpha(), 0);
    // The characters themselves keep their values.
    EXPECT_EQ(charAlphas(), std::vector<int>(7, 255));
}

TEST_F(TextTweenTest, OnlyNewTextIsTweenedAndOrdersStartAgain) {
    print("あい");
    layer->startTweens({fadeIn(50)}, true);
    EXPECT_EQ(tweens.size(), 2u);
    layer->startTweens({fadeIn(50)}, true);
    EXPECT_EQ(tweens.size(), 2u);

    print("うえ");
    layer->startTweens({fadeIn(50)}, true);
    EXPECT_EQ(delaysFrom(3), (std::vector<int>{0, 50}));
    // Not only the new: the whole page again.
    layer->startTweens({fadeIn(50)}, false);
    EXPECT_EQ(delaysFrom(5), (std::vector<int>{0, 50, 100, 150}));
}

TEST_F(TextTweenTest, EntriesWithoutAPropertyAndEmptyListsStartNothing) {
    print("あい");
    CTextLayer::CTweenInfo none = fadeIn(10);
    none.param = 6;
    layer->startTweens({none}, true);
    layer->startTweens({}, false);
    EXPECT_EQ(tweens.size(), 0u);
    EXPECT_TRUE(layer->areTweensDone());
    EXPECT_EQ(charAlphas(), std::vector<int>(2, 255));
}

TEST_F(TextTweenTest, OutTweensAndScalesRunFromTheValue) {
    print("あ");
    CTextLayer::CTweenInfo grow;
    grow.param = 3;
    grow.diff = 0x8000;
    grow.time = 100;
    grow.out = true;
    grow.ease = 0;
    grow.yoyo = 1;
    layer->startTweens({grow}, true);
    auto* tween = dynamic_cast<TTween<int>*>(tweens.findTween(1));
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(tween->getFrom(), 0x10000);
    EXPECT_EQ(tween->getTo(), 0x18000);
    EXPECT_EQ(tween->getYoyoCount(), 1);
    EXPECT_EQ(tween->getEase(), 0);
}

TEST_F(TextTweenTest, StopShowsTheTextAtOnceAndAPrintRestoresStoredValues) {
    print("あい");
    layer->startTweens({fadeIn(50)}, true);
    tweens.updateTweens(0);
    print("う");
    // The next pass lays the page out again: the earlier characters show their stored values.
    layer->update(CMatrix2D(), 255.0f);
    EXPECT_EQ(charAlphas(), std::vector<int>(3, 255));
    tweens.updateTweens(10);
    EXPECT_EQ(charAlphas()[1], 0);

    layer->stopTweens();
    EXPECT_TRUE(layer->areTweensDone());
    EXPECT_EQ(charAlphas(), std::vector<int>(3, 255));
}

TEST_F(TextTweenTest, AClearedPageFadesOutBehindTheNewOne) {
    print("あい");
    CTextLayer::CTweenInfo out = fadeIn(0);
    out.out = true;
    layer->clearText({out});
    ASSERT_EQ(layer->getFadingLines().size(), 1u);
    EXPECT_EQ(layer->getLines().size(), 1u);
    EXPECT_EQ(layer->getNextCharIndex(), 0);
    EXPECT_FALSE(layer->areClearTweensDone());
    tweens.updateTweens(0);
    tweens.updateTweens(400);
    EXPECT_TRUE(layer->areClearTweensDone());
    // The faded page stays, drawn in its final state, until the next clear.
    EXPECT_EQ(layer->getFadingLines()[0]->getBlocks()[0]->getBaseChars()[0]->getAlpha(), 0);

    // A clear of a fresh page does nothing: the faded page stays.
    layer->clearText({out});
    EXPECT_EQ(layer->getFadingLines().size(), 1u);
    print("う");
    layer->clearTextNow();
    EXPECT_TRUE(layer->getFadingLines().empty());
}

}  // namespace
}  // namespace velorin
