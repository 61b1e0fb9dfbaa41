// Tweens on layers: values, repetition, records, queues, waits and deletion.
#include <gtest/gtest.h>

#include "display/tween_registry.h"
#include "layer_tags_fixture.h"

namespace velorin::testing {
namespace {

// Runs real tweens on top of the layer fixture, with one 4x4 white image as the file of every
// layer.
class TweenTagsTest : public LayerTagsTest {
protected:
    void SetUp() override {
        LayerTagsTest::SetUp();
        realTweens = true;
        file = image("a.png", 4, 4, 0xffffffff);
    }
    void TearDown() override {
        LayerTagsTest::TearDown();
        // The tween registry is a process-wide instance, so tweens left over from one test are
        // deleted before the next test starts.
        CTweenRegistry::getInstance().deleteAllTweens();
    }
    // Runs frames for about `ms` milliseconds.
    void advance(int ms) {
        // Runs ceil(ms / kFrameMs) frames, so a little more than `ms` may pass, and advance(0)
        // runs none.
        for (int t = 0; t < ms; t += platform::headless::kFrameMs) frame();
    }
    std::shared_ptr<IDisplayObject> page(const std::string& path) { return layer(path)->getCurrentPage(); }
    std::string file;
};

TEST_F(TweenTagsTest, TweenShowsItsStartAtOnceAndEndsAtItsEnd) {
    run("");
    exec("lyc", {{"id", "a"}, {"file", file}});
    exec("lyprop", {{"id", "a"}, {"left", "50"}, {"top", "7"}});
    exec("lytween", {{"id", "a"}, {"param", "left"}, {"to", "100"}, {"time", "1000"}});
    // No "from": the start is 0, whatever the layer had; shown and edited page alike.
    EXPECT_EQ(page("a")->getX(), 0);
    EXPECT_EQ(layer("a")->getX(), 0);
    // Half of a 1000 ms tween from 0 to 100; the wide 20 to 80 window leaves room for easing and
    // for whole-frame steps.
    advance(500);
    EXPECT_GT(page("a")->getX(), 20);
    EXPECT_LT(page("a")->getX(), 80);
    // 1100 ms in all is past the end, so x rests exactly on `to`.
    advance(600);
    EXPECT_EQ(page("a")->getX(), 100);
    // The finished tween leaves a lyprop record that holds the end value and still carries top=7
    // from the earlier lyprop.
    const CScriptBlock& record = layerRecords().find("a")->back();
    EXPECT_EQ(record.getName(), "lyprop");
    EXPECT_EQ(record.getAttribute("left"), "100");
    EXPECT_EQ(record.getAttribute("top"), "7");
}

TEST_F(TweenTagsTest, RecordsKeepTheEndValueOrTheEndlessTween) {
    struct Case {
        CScriptBlock::Attributes extra;
        const char* record;  // "lytween", or the lyprop value of "left"
    };
    // From 10 to 20: one yoyo ends back at 10, two end at 20, and a count of -1 never ends, so its
    // record stays a lytween.
    const Case cases[] = {
        {{}, "20"},
        {{{"yoyo", "1"}}, "10"},
        {{{"yoyo", "2"}}, "20"},
        // Only "loop" counts beside "yoyo", only "repeat" beside "yoyo".
        {{{"loop", "2"}, {"yoyo", "1"}}, "20"},
        {{{"repeat", "0"}, {"yoyo", "1"}}, "20"},
        {{{"loop", "-1"}}, "lytween"},
        {{{"yoyo", "-1"}}, "lytween"},
    };
    run("");
    for (const Case& c : cases) {
        exec("lyc", {{"id", "a"}, {"file", file}});
        CScriptBlock::Attributes attributes = {
            {"id", "a"}, {"param", "left"}, {"from", "10"}, {"to", "20"}, {"time", "100"}};
        // insert skips keys that are already present, but no case repeats a base key.
        attributes.insert(c.extra.begin(), c.extra.end());
        exec("lytween", attributes);
        const CScriptBlock& record = layerRecords().find("a")->back();
        if (std::string(c.record) == "lytween") {
            EXPECT_EQ(record.getName(), "lytween") << c.record;
        } else {
            EXPECT_EQ(record.getName() + "=" + record.getAttribute("left"),
                      std::string("lyprop=") + c.record);
        }
    }
}

TEST_F(TweenTagsTest, LytweendelFinishesTweensAndDropsTheirRecords) {
    run("");
    exec("lyc", {{"id", "a"}, {"file", file}});
    exec(
        "lytween",
        {{"id", "a"}, {"param", "xscale"}, {"from", "100"}, {"to", "200"}, {"time", "1000"}, {"loop", "-1"}});
    // Scale reads as 16.16 fixed point: 100% is 65536 and 200% is 131072.
    EXPECT_EQ(page("a")->getXScale(), 65536);
    advance(100);
    // Deleting an endless tween puts the value at its `to`, removes the tween ids and leaves only
    // the lyc record.
    exec("lytweendel", {{"id", "a"}});
    EXPECT_EQ(page("a")->getXScale(), 131072);
    EXPECT_EQ(layer("a")->getTweenIds().size(), 0u);
    EXPECT_EQ(recordsOf("a"), "lyc");
    advance(100);
    EXPECT_EQ(page("a")->getXScale(), 131072);
}

TEST_F(TweenTagsTest, TweensetRunsItsTweensOneAfterAnother) {
    run("");
    exec("lyc", {{"id", "a"}, {"file", file}});
    exec("lyprop", {{"id", "a"}, {"left", "5"}});
    // The two opens and the two closes below nest; until the outer close, the tweens are only
    // queued.
    exec("tweenset", {});
    exec("tweenset", {});
    exec("lytween", {{"id", "a"}, {"param", "left"}, {"from", "100"}, {"to", "200"}, {"time", "200"}});
    exec("lytween", {{"id", "a"}, {"param", "top"}, {"from", "10"}, {"to", "20"}, {"time", "200"}});
    exec("lytween", {{"id", "a"}, {"param", "left"}, {"from", "300"}, {"to", "400"}, {"time", "200"}});
    // Nothing starts before the queue is closed.
    EXPECT_EQ(page("a")->getX(), 5);
    exec("/tweenset", {});
    exec("/tweenset", {});
    // The whole queue runs as one tween on the layer.
    EXPECT_EQ(layer("a")->getTweenIds().size(), 1u);
    // At 300 ms the first 200 ms tween is done and the second is under way; after 800 ms all
    // three, 600 ms in total, have ended.
    advance(300);
    EXPECT_EQ(page("a")->getX(), 200);
    EXPECT_GE(page("a")->getY(), 10);
    EXPECT_LT(page("a")->getY(), 20);
    advance(500);
    EXPECT_EQ(page("a")->getY(), 20);
    EXPECT_EQ(page("a")->getX(), 400);
}

TEST_F(TweenTagsTest, SyncWaitsForTheTweenAndWinsOverDelete) {
    // With sync=1 the script waits on the tween, and the layer is still there after it ends,
    // although delete=1 is given.
    const std::string script =
        "[lyc id=a file=\"" + file +
        "\"]\n[lytween id=a param=alpha from=0 to=255 time=300 sync=1 delete=1]\n[var name=after data=1]";
    run(script);
    EXPECT_EQ(status(), CVelorin::STATUS_WAIT);
    advance(400);
    EXPECT_EQ(status(), CVelorin::STATUS_STOP);
    EXPECT_TRUE(layer("a"));
    EXPECT_EQ(page("a")->getAlpha(), 255);
}

TEST_F(TweenTagsTest, DeleteRemovesTheLayerAndItsRecordsWhenTheTweenEnds) {
    run("");
    exec("lyc", {{"id", "a"}, {"file", file}});
    exec("lytween", {{"id", "a"}, {"param", "top"}, {"to", "10"}, {"time", "100"}, {"delete", "1"}});
    EXPECT_EQ(recordsOf("a"), "lyc,lytween");
    advance(200);
    EXPECT_FALSE(layer("a"));
    EXPECT_EQ(recordsOf("a"), "-");
}

TEST_F(TweenTagsTest, TweensReachMessageLayersAndComplainAboutMissingTargets) {
    run("");
    // "~" reaches the message layer named "", and `from` shows at once.
    exec("lytween", {{"id", "~"}, {"param", "left"}, {"from", "1"}, {"to", "9"}, {"time", "100"}});
    EXPECT_EQ(display().getMessageLayer("")->getX(), 1);
    EXPECT_EQ(display().messageLayerTweens[""].size(), 1u);
    exec("lytweendel", {{"id", "~"}});
    EXPECT_EQ(display().getMessageLayer("")->getX(), 9);
    // The log is emptied, so the complaints hold only the two failed tags below.
    takeLog();
    exec("lytween", {{"id", "nowhere"}, {"param", "left"}});
    exec("lytween", {{"id", "~"}, {"param", "anchorx"}});
    EXPECT_EQ(complaints(),
              (std::vector<std::string>{
                  "main.iet(7): [lytween id=\"nowhere\"] 指定されたレイヤーが見つかりません。",
                  "main.iet(7): [lytween param=\"anchorx\"] is not one of left, top, alpha, xscale, yscale, "
                  "rotate; the tag does nothing"}));
    // A tween on a layer that does not exist leaves no record.
    EXPECT_EQ(recordsOf("nowhere"), "-");
}

}  // namespace
}  // namespace velorin::testing
