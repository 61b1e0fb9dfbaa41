// The font stacks and the message-layer tags on the real stage.
#include "text_tags_fixture.h"

namespace velorin::testing {
namespace {

TEST_F(TextTagsTest, FontPushesPopsAndKeepsTheBottomEntry) {
    run("[font size=30][/font][/font]");
    EXPECT_EQ(layer().getProperty().size, 24);
    EXPECT_EQ(fontStack("").size(), 1u);
    EXPECT_TRUE(logged("main.iet(3): [/font] 対になるfontタグが見つかりません。"));
    EXPECT_EQ(pageRecord(), "fontinit font /font");

    // stack=0 replaces the top.
    run("[font size=20][font stack=0 color=0xFF0000]");
    // Two entries, not three: the stack=0 tag merges its color into the top entry and keeps that
    // entry's size of 20.
    ASSERT_EQ(fontStack("").size(), 2u);
    EXPECT_EQ(fontStack("").back().color, 0xFF0000u);
    EXPECT_EQ(fontStack("").back().size, 20);
    EXPECT_EQ(layer().getProperty().color, 0xFF0000u);
}

TEST_F(TextTagsTest, AChangedDefaultReachesTheLayerThroughFontinit) {
    // Changing the default alone leaves the layer at 24; only the fontinit that follows applies
    // the new size and resets the stack to a single entry.
    run("[fontdefault size=32]");
    EXPECT_EQ(layer().getProperty().size, 24);
    run("[fontdefault size=32][fontinit]");
    EXPECT_EQ(layer().getProperty().size, 32);
    EXPECT_EQ(fontStack("").size(), 1u);
}

TEST_F(TextTagsTest, ChgmsgStacksNamesAndGivesANewLayerTheDefaultStyle) {
    // Layers a and b each start from the default 24, not the 30 set on the first layer, so the
    // [/chgmsg] back to a shows 24.
    run("[font size=30][chgmsg id=a][chgmsg id=b][font size=12][/chgmsg]");
    EXPECT_EQ(core->getVariables().getString("s.current_message_layer"), "a");
    EXPECT_EQ(layer().getProperty().size, 24);
    EXPECT_TRUE(logged("main.iet(3): [/chgmsg] メッセージレイヤーが a に変更されました。"));
    ASSERT_EQ(records().fontStackRecords["b"].size(), 1u);

    // The third [/chgmsg] has nothing left to pop: it logs, and the first layer keeps the 30 it
    // had.
    run("[font size=30][chgmsg id=a][chgmsg id=b][/chgmsg][/chgmsg][/chgmsg]");
    EXPECT_EQ(core->getMessages().currentMessageLayer, "");
    EXPECT_EQ(layer().getProperty().size, 30);
    EXPECT_TRUE(logged("[/chgmsg] 対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは  です。"));

    // A second visit keeps the layer's stack; stack=0 pushes nothing.
    run("[chgmsg id=a][font size=12][chgmsg id=b stack=0][chgmsg id=a stack=0][/chgmsg]");
    EXPECT_EQ(core->getMessages().currentMessageLayer, "");
    run("[chgmsg id=a][font size=12][/chgmsg][chgmsg id=a]");
    EXPECT_EQ(layer().getProperty().size, 12);
    EXPECT_EQ(fontStack("a").size(), 2u);
}

TEST_F(TextTagsTest, ChgmsgWithoutAnIdMakesANewLayerEachTime) {
    // Without an id, each chgmsg makes a new name; the stack holds the first layer and the unnamed
    // first one, whose name differs from the current one.
    run("[chgmsg][chgmsg]あ");
    const std::string second = core->getMessages().currentMessageLayer;
    ASSERT_EQ(layerScene()->messageLayerStack.size(), 2u);
    const std::string first = layerScene()->messageLayerStack.back();
    EXPECT_NE(first, second);
    EXPECT_NE(stage().findMessageLayer(first), stage().findMessageLayer(second));
    EXPECT_EQ(pageRecord(second), "print(あ)");
}

TEST_F(TextTagsTest, ScetweenEntries) {
    struct Case {
        const char* attributes;
        int32_t param;
        bool entire;
        int32_t ease;
        int32_t diff;
        int32_t time;
    };
    // Scale diffs are percentages times 65536/100 (150 gives 98304, -50 gives -32768); an absent
    // ease gives 31 and "none" gives 0; "12x" reads 12; msec fills time only when time is absent;
    // delay leaves time at 0.
    const Case cases[] = {
        {"param=xscale diff=150", 3, false, 31, 98304, 0},
        {"param=entireyscale diff=-50", 4, true, 31, -32768, 0},
        {"param=entirealpha diff=-255 ease=easeout_quad", 2, true, 2, -255, 0},
        {"param=left diff=12x time=300 msec=100", 0, false, 31, 12, 300},
        {"param=top msec=100 ease=easeinout_bounce", 1, false, 30, 0, 100},
        {"param=size ease=none delay=5", 6, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        run(std::string("[scetween mode=add type=show ") + c.attributes + "]");
        const CTweenList& list = core->getMessages().showTweens[""];
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].param, c.param);
        EXPECT_EQ(list[0].entire, c.entire);
        EXPECT_EQ(list[0].ease, c.ease);
        EXPECT_EQ(list[0].diff, c.diff);
        EXPECT_EQ(list[0].time, c.time);
        EXPECT_FALSE(list[0].out);
    }
    // "init" empties the named list of the current layer only; unknown types add nothing.
    run("[scetween mode=add type=show param=left][scetween mode=add type=hide param=top][chgmsg id=a]"
        "[scetween mode=add type=show param=left][scetween mode=add type=out param=alpha][/chgmsg]"
        "[scetween mode=init type=show][scetween mode=add type=sideways param=left]");
    EXPECT_TRUE(core->getMessages().showTweens[""].empty());
    EXPECT_EQ(core->getMessages().hideTweens[""].size(), 1u);
    EXPECT_TRUE(core->getMessages().hideTweens[""][0].out);
    EXPECT_EQ(core->getMessages().showTweens["a"].size(), 1u);
    EXPECT_EQ(layers().outTweens("a").size(), 1u);
}

TEST_F(TextTagsTest, SceinAndSceoutRunTheWindowListsAndAreRecorded) {
    // The 1000 ms tween is still running after the frames, and scein is kept in the page record;
    // both sceout tags are recorded as well.
    run("あ[scetween mode=add type=show param=entirealpha diff=-255 time=1000][scein]");
    EXPECT_FALSE(layer().areTweensDone());
    EXPECT_EQ(pageRecord(), "fontinit print(あ) scein");
    run("あ[scetween mode=add type=hide param=entirealpha diff=-255 time=1000][sceout][sceout]");
    EXPECT_FALSE(layer().areTweensDone());
    EXPECT_EQ(pageRecord(), "fontinit print(あ) sceout sceout");
}

}  // namespace
}  // namespace velorin::testing
