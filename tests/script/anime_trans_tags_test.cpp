// anime and trans over the real stage: what the animation tag builds and records, what it gives
// back to the surface cache, and how a transition starts, waits and ends.
#include <gtest/gtest.h>

#include "display/animation_layer.h"
#include "foundation/dynamic_variables.h"
#include "layer_tags_fixture.h"

namespace velorin::testing {
namespace {

class AnimeTagsTest : public LayerTagsTest {
protected:
    std::shared_ptr<CAnimationLayer> animation(const std::string& path, bool current = true) {
        std::shared_ptr<CVelorinLayer> node = layer(path);
        if (!node) return nullptr;
        return std::dynamic_pointer_cast<CAnimationLayer>(current ? node->getCurrentPage()
                                                                  : node->getPreviousPage());
    }
};

TEST_F(AnimeTagsTest, InitAddAndEndBuildTheFrameMapAndTheRecords) {
    const std::string a = image("a.png", 10, 6, 0xffff0000);
    const std::string b = image("b.png", 8, 8, 0xff00ff00);
    run("");
    exec("anime", {{"id", "x"}, {"mode", "init"}, {"file", a}, {"left", "5"}});
    exec("anime", {{"id", "x"}, {"mode", "add"}, {"file", b}, {"time", "100"}});
    exec("anime", {{"id", "x"}, {"mode", "end"}, {"time", "300"}});
    std::shared_ptr<CAnimationLayer> x = animation("x");
    ASSERT_TRUE(x);
    EXPECT_EQ(layer("x")->getKind(), CLayerSet::KIND_DISPLAY_OBJECT);
    ASSERT_EQ(x->getFrames().size(), 3u);
    EXPECT_EQ(x->getFrames().at(300), nullptr);
    // Frames carry their own properties and are anchored at their centre; the size is the first's.
    const auto first = std::dynamic_pointer_cast<CLayer>(x->getFrames().at(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getX(), 5);
    EXPECT_EQ(first->getAnchorX(), 5);
    EXPECT_EQ(x->getWidth(), 10);
    // An unknown mode loads its frame, changes nothing, and is recorded.
    exec("anime", {{"id", "x"}, {"mode", "other"}, {"file", b}});
    EXPECT_EQ(x->getFrames().size(), 3u);
    EXPECT_EQ(recordsOf("x"), "anime,anime,anime,anime");
    // Only the frame at 100 holds b: the dropped frame gave its reference back.
    CSurfaceManager& cache = *display().surfaceManager;
    EXPECT_EQ(cache.getRefCount(cache.getActiveMap().at(b).get()), 1);
    // A new init replaces the records and the layer.
    exec("anime", {{"id", "x"}, {"mode", "init"}, {"file", b}});
    EXPECT_EQ(recordsOf("x"), "anime");
    EXPECT_EQ(animation("x")->getFrames().size(), 1u);
}

TEST_F(AnimeTagsTest, FailuresLogAndRecordNothing) {
    const std::string a = image("a.png", 4, 4, 0xffff0000);
    run("");
    exec("lyc", {{"id", "img"}, {"file", a}});
    exec("anime", {{"id", "x"}, {"mode", "init"}, {"file", a}});
    takeLog();
    exec("anime", {{"id", "x"}, {"mode", "add"}, {"file", "missing.png"}, {"time", "9"}});
    exec("anime", {{"id", "x"}, {"mode", "add"}, {"file", a}, {"mask", "nomask.png"}});
    exec("anime", {{"id", "img"}, {"mode", "end"}, {"time", "9"}});
    exec("anime", {{"id", "none"}, {"mode", "add"}, {"file", a}});
    EXPECT_EQ(
        complaints(),
        (std::vector<std::string>{
            "main.iet(7): [anime file=\"missing.png\"] 指定されたファイルは見つからないか、非対応形式です。",
            "main.iet(7): [anime mask=\"nomask.png\"] 指定されたファイルは見つからないか、非対応形式です。",
            "main.iet(7): [anime id=\"img\"] 指定されたアニメーションが見つかりません。",
            "main.iet(7): [anime id=\"none\"] 指定されたアニメーションが見つかりません。",
        }));
    EXPECT_EQ(recordsOf("x"), "anime");
    EXPECT_EQ(recordsOf("img"), "lyc");
    // Only the lyc layer and the first frame hold the picture: every failed frame gave it back.
    EXPECT_EQ(display().surfaceManager->getRefCount(layer("img")->getSurface().get()), 2);
}

TEST_F(AnimeTagsTest, AnEditAfterAFlipLeavesTheShownAnimationAsItWasAndDeletionGivesFramesBack) {
    const std::string a = image("a.png", 4, 4, 0xffff0000);
    const std::string b = image("b.png", 4, 4, 0xff0000ff);
    run("");
    exec("anime", {{"id", "x"}, {"mode", "init"}, {"file", a}});
    exec("flip", {});
    exec("anime", {{"id", "x"}, {"mode", "add"}, {"file", b}, {"time", "50"}});
    EXPECT_EQ(animation("x", false)->getFrames().size(), 1u);
    EXPECT_EQ(animation("x", true)->getFrames().size(), 2u);
    EXPECT_EQ(animation("x", true)->getStartTime(), animation("x", false)->getStartTime());

    CSurfaceManager& cache = *display().surfaceManager;
    ISurface* pictureA = cache.getActiveMap().at(a).get();
    exec("animedel", {{"id", "x"}});
    exec("flip", {});
    EXPECT_FALSE(layer("x"));
    EXPECT_EQ(cache.getRefCount(pictureA), 0);
    EXPECT_EQ(recordsOf("x"), "-");
}

TEST_F(AnimeTagsTest, ReplacedFramesGiveTheirPicturesBack) {
    const std::string a = image("a.png", 4, 4, 0xffff0000);
    const std::string b = image("b.png", 4, 4, 0xff00ff00);
    const std::string c = image("c.png", 4, 4, 0xff0000ff);
    run("");
    CSurfaceManager& cache = *display().surfaceManager;
    exec("anime", {{"id", "x"}, {"mode", "init"}, {"file", a}});
    ISurface* pictureA = cache.getActiveMap().at(a).get();
    // Replaced in the edited page only: the page that is let go at the flip still held it.
    exec("anime", {{"id", "x"}, {"mode", "add"}, {"file", b}, {"time", "0"}});
    EXPECT_EQ(cache.getRefCount(pictureA), 1);
    exec("flip", {});
    EXPECT_EQ(cache.getRefCount(pictureA), 0);
    // A frame that no page holds any more goes back at once.
    exec("anime", {{"id", "x"}, {"mode", "add"}, {"file", c}, {"time", "50"}});
    ISurface* pictureC = cache.getActiveMap().at(c).get();
    exec("anime", {{"id", "x"}, {"mode", "end"}, {"time", "50"}});
    EXPECT_EQ(cache.getRefCount(pictureC), 0);
    // The frame at 0 is shared by both pages after the split: it stays counted once.
    ISurface* pictureB = cache.getActiveMap().at(b).get();
    exec("flip", {});
    EXPECT_EQ(cache.getRefCount(pictureB), 1);
    exec("lydel", {{"id", "x"}});
    exec("flip", {});
    EXPECT_EQ(cache.getRefCount(pictureB), 0);
}

TEST_F(AnimeTagsTest, ADebugSkipMakesAnEmptyImageLayerForInitOnly) {
    const std::string a = image("a.png", 4, 4, 0xffff0000);
    run("");
    core->setDebugSkipTarget(1000);
    exec("anime", {{"id", "x"}, {"mode", "init"}, {"file", a}});
    exec("anime", {{"id", "x"}, {"mode", "add"}, {"file", a}, {"time", "5"}});
    core->setDebugSkipTarget(0);
    ASSERT_TRUE(layer("x"));
    EXPECT_EQ(layer("x")->getKind(), CLayerSet::KIND_IMAGE);
    EXPECT_FALSE(layer("x")->getSurface());
    EXPECT_EQ(recordsOf("x"), "anime,anime");
}

// A stage of 40 x 20 pixels, so that a rule picture has a screen to cover.
class TransTagsTest : public LayerTagsTest {
protected:
    void SetUp() override {
        LayerTagsTest::SetUp();
        CDynamicVariables::getInstance().set("ini.Width", 40);
        CDynamicVariables::getInstance().set("ini.Height", 20);
    }
    void TearDown() override {
        CDynamicVariables::getInstance().set("ini.Width", 0);
        CDynamicVariables::getInstance().set("ini.Height", 0);
        LayerTagsTest::TearDown();
    }
};

TEST_F(TransTagsTest, TheInputAttributeChoosesTheWaitingStatus) {
    struct Case {
        const char* input;  // null: absent
        CVelorin::STATUS status;
    };
    const Case cases[] = {
        {nullptr, CVelorin::STATUS_TRANSITION}, {"0", CVelorin::STATUS_WAIT},
        {"2", CVelorin::STATUS_WAIT},           {"1", CVelorin::STATUS_TRANSITION},
        {"x", CVelorin::STATUS_TRANSITION},
    };
    run("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input ? c.input : "absent");
        CScriptBlock::Attributes attributes{{"type", "1"}, {"time", "1000"}};
        if (c.input) attributes["input"] = c.input;
        exec("trans", attributes);
        EXPECT_EQ(core->getCaret().getStatus(), c.status);
        EXPECT_EQ(display().transitionMode, CStage::TRANSITION_CROSSFADE);
        // The tween's end flips and brings the script back.
        ASSERT_FALSE(tweens->tweens.empty());
        tweens->finishTween(tweens->tweens.rbegin()->first);
        EXPECT_EQ(display().transitionMode, CStage::TRANSITION_NONE);
        EXPECT_EQ(core->getCaret().getStatus(), CVelorin::STATUS_STOP);
    }
}

TEST_F(TransTagsTest, RuleTransitionsTileTheRuleAndRunTheLevelAcrossTheSoftEdge) {
    const std::string rule = image("r.png", 16, 8, 0x00000020, ISurface::PIXEL_BITS_8);
    const std::string colour = image("c.png", 16, 8, 0xff000000);
    run("");
    exec("lyc", {{"id", "a"}, {"file", colour}});
    takeLog();
    exec("trans", {{"type", "2"}, {"rule", "missing.png"}, {"time", "10"}});
    exec("trans", {{"type", "2"}, {"rule", colour}, {"time", "10"}});
    const std::vector<std::string> log = takeLog();
    ASSERT_EQ(log.size(), 4u);  // each tag's trace, then its message
    EXPECT_EQ(log[1], "main.iet(7): エクスターナルトランジション用のルール画像が読み込めません。");
    EXPECT_EQ(log[3],
              "main.iet(7): "
              "エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。");
    EXPECT_EQ(display().transitionMode, CStage::TRANSITION_NONE);
    EXPECT_EQ(core->getCaret().getStatus(), CVelorin::STATUS_STOP);

    exec("trans", {{"type", "2"}, {"rule", rule}, {"vague", "64"}, {"time", "2000"}});
    CStage& stage = display();
    EXPECT_EQ(stage.transitionMode, CStage::TRANSITION_RULE);
    EXPECT_EQ(stage.ruleVague, 64);
    EXPECT_EQ(stage.ruleLevel, -64);
    ASSERT_EQ(stage.ruleSurface->getWidth(), stage.getScreenWidth());
    EXPECT_EQ(stage.ruleSurface->getPixelBits(), ISurface::PIXEL_BITS_8);
    EXPECT_EQ(stage.ruleSurface->getLine(stage.getScreenHeight() - 1)[stage.getScreenWidth() - 1], 0x20);
    const auto& tween = tweens->tweens.rbegin()->second;
    EXPECT_EQ(tween.from, -64);
    EXPECT_EQ(tween.to, 319);
    EXPECT_EQ(tween.duration, 2000u);
    tween.setter(100);
    EXPECT_EQ(stage.ruleLevel, 100);
    EXPECT_FALSE(layer("a") && stage.rootLayer->getPreviousChildren().count("a"));
    tweens->finishTween(tweens->tweens.rbegin()->first);
    EXPECT_EQ(stage.transitionMode, CStage::TRANSITION_NONE);
    EXPECT_EQ(stage.rootLayer->getPreviousChildren().count("a"), 1u);
    EXPECT_FALSE(stage.transitionLayer->getMask());
}

TEST_F(TransTagsTest, TypeZeroFlipsAtOnceAndADebugSkipDoesNothing) {
    const std::string colour = image("c.png", 4, 4, 0xff000000);
    run("");
    exec("lyc", {{"id", "a"}, {"file", colour}});
    core->setDebugSkipTarget(1000);
    exec("trans", {{"type", "0"}});
    exec("trans", {{"type", "1"}, {"time", "100"}});
    core->setDebugSkipTarget(0);
    EXPECT_EQ(display().rootLayer->getPreviousChildren().count("a"), 0u);
    EXPECT_TRUE(tweens->tweens.empty());

    exec("trans", {{"type", "0"}});
    EXPECT_EQ(display().rootLayer->getPreviousChildren().count("a"), 1u);
    EXPECT_EQ(core->getCaret().getStatus(), CVelorin::STATUS_WAIT);
    // The script goes on once the clock has passed the tag's moment: here it runs off its end.
    frame();
    frame();
    EXPECT_EQ(core->getCaret().getStatus(), CVelorin::STATUS_END);
}

}  // namespace
}  // namespace velorin::testing
