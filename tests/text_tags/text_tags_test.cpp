// The text tags on the real stage: overflowing pages and their records, ruby groups, the layout
// rules and the page break's records.
#include "text_tags_fixture.h"

namespace velorin::testing {
namespace {

// Ten full-width characters per line, two lines per page.
constexpr int kWidth = 240;
constexpr int kTwoLines = 64;
const std::string kTwenty = "あいうえおかきくけこさしすせそたちつてと";

TEST_F(TextTagsTest, AnOverflowingPrintWaitsClearsAndGoesOnWithTheRest) {
    run(kTwenty + "な", kWidth, kTwoLines);
    EXPECT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
    EXPECT_EQ(overflowed(), 1);
    EXPECT_EQ(page(), "1111111111/1111111111/");
    // The page's record holds what it shows; the rest waits behind the page break.
    EXPECT_EQ(pageRecord(), "fontinit print(" + kTwenty + ")");
    EXPECT_EQ(queue(), "rp print(な)");
    EXPECT_TRUE(logged("メッセージレイヤーがあふれました。(な)"));

    click();
    EXPECT_EQ(page(), "1");
    EXPECT_EQ(pageRecord(), "print(な)");
    // Only scripts set the flag back.
    EXPECT_EQ(overflowed(), 1);
}

TEST_F(TextTagsTest, TheFirstClickOnFadingTextCompletesItTheSecondGoesOn) {
    run("[scetween mode=add type=in param=alpha diff=-255 time=2000]あいう@[var name=after data=1]", kWidth,
        kTwoLines);
    ASSERT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
    EXPECT_FALSE(layer().areTweensDone());
    click();
    EXPECT_TRUE(layer().areTweensDone());
    EXPECT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
    click();
    EXPECT_EQ(core->getVariables().getInt("after"), 1);
}

TEST_F(TextTagsTest, AWordWiderThanTheAreaIsDroppedAndTheShownPartRecorded) {
    run("あabcdefghijklmnopqrstuvwxyz い", kWidth, kTwoLines);
    EXPECT_EQ(page(), "1");
    EXPECT_EQ(pageRecord(), "fontinit print(あ)");
    EXPECT_TRUE(logged(
        "このシナリオブロックは単体で一行に収まらないため無視されます。(abcdefghijklmnopqrstuvwxyz い)"));
    EXPECT_EQ(overflowed(), 0);
    EXPECT_EQ(status(), CVelorin::STATUS_STOP);
}

TEST_F(TextTagsTest, ARubyGroupIsOneBlockAndItsTagsAreRecorded) {
    run("[ruby text=かんじ]漢字[/ruby]の", kWidth, kTwoLines);
    EXPECT_EQ(page(), "21");
    ASSERT_EQ(layer().getLines()[0]->getBlocks()[0]->getRubyChars().size(), 3u);
    EXPECT_EQ(pageRecord(), "fontinit ruby(かんじ) print(漢字) /ruby print(の)");
    EXPECT_FALSE(text().isRubyOpen());
}

TEST_F(TextTagsTest, ARubyGroupOnAFullPageMovesWholeToTheNextPage) {
    run(kTwenty + "[ruby text=かんじ]漢字[/ruby]", kWidth, kTwoLines);
    EXPECT_EQ(overflowed(), 1);
    // The page it left keeps no half group; the next one starts with the whole group.
    EXPECT_EQ(pageRecord(), "fontinit print(" + kTwenty + ")");
    EXPECT_EQ(queue(), "rp ruby(かんじ) print(漢字) /ruby");
    EXPECT_FALSE(text().isRubyOpen());

    click();
    EXPECT_EQ(page(), "2");
    EXPECT_EQ(pageRecord(), "ruby(かんじ) print(漢字) /ruby");
}

// 「 may not end a line: a full page carries it to the next one, and its record goes along, so a
// load and the backlog show it where the player saw it.
TEST_F(TextTagsTest, ACarriedBlockMovesToTheNextPagesRecord) {
    const std::string nineteen = kTwenty.substr(0, kTwenty.size() - 3);
    struct Case {
        const char* script;
        // The end of the page's record after the nineteen characters that stay.
        const char* recordEnd;
        const char* queue;
        // The next page after the click.
        const char* next;
    };
    const Case cases[] = {
        // Carried from the print before the one that overflows.
        {"「[wait time=0]こ", ")", "rp print(「) print(こ)", "11"},
        // Carried from the refused print itself.
        {"「こ", ")", "rp print(「) print(こ)", "11"},
        // Carried in front of a ruby group that moves whole.
        {"「[ruby text=かんじ]漢字[/ruby]", ")", "rp print(「) ruby(かんじ) print(漢字) /ruby", "12"},
        // Another tag stands between: the record stays, and the layer puts 「 on the next page itself.
        {"「[font color=FF0000]こ", "「) font", "rp print(こ)", "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        run(nineteen + c.script, kWidth, kTwoLines);
        EXPECT_EQ(page(), "1111111111/111111111/");
        EXPECT_EQ(pageRecord(), "fontinit print(" + nineteen + c.recordEnd);
        EXPECT_EQ(queue(), c.queue);
        click();
        EXPECT_EQ(page(), c.next);
    }
}

// The rest of an overflowing text, printed again on the next page by a tag the engine made, names
// the script line it came from when it overflows once more.
TEST_F(TextTagsTest, TheCarriedRestOverflowingAgainNamesItsScriptLine) {
    const std::string nineteen = kTwenty.substr(0, kTwenty.size() - 3);
    // Line 3 ends in 「, which the full page carries over; line 4 fills the next page and more.
    run(nineteen + "「\n" + kTwenty + "な\n[var name=after data=1]", kWidth, kTwoLines);
    EXPECT_TRUE(logged("main.iet(4): メッセージレイヤーがあふれました。(" + kTwenty + "な)"));

    click();
    EXPECT_EQ(page(), "1111111111/1111111111/");
    EXPECT_TRUE(logged("main.iet(4): メッセージレイヤーがあふれました。(とな)"));
    click();
    EXPECT_EQ(page(), "11");
    EXPECT_EQ(core->getVariables().getInt("after"), 1);
}

TEST_F(TextTagsTest, UnpairedAndTooWideRubyGroups) {
    run("[ruby text=あ][ruby text=い]か[/ruby][/ruby]", kWidth, kTwoLines);
    EXPECT_TRUE(logged("main.iet(3): [ruby] rubyタグは二重にできません。"));
    EXPECT_TRUE(logged("main.iet(3): [/ruby] 対になるrubyタグが見つかりません。"));
    // The first group kept its ruby.
    ASSERT_EQ(page(), "1");
    EXPECT_EQ(layer().getLines()[0]->getBlocks()[0]->getRubyChars().size(), 1u);

    // Too wide: nothing shows, but the record closes the group.
    run("[ruby text=x]abcdefghijklmnopqrstuvwxyz[/ruby]", kWidth, kTwoLines);
    EXPECT_EQ(page(), "");
    EXPECT_EQ(pageRecord(), "fontinit ruby(x) print(abcdefghijklmnopqrstuvwxyz) /ruby");
    EXPECT_FALSE(text().isRubyOpen());
}

TEST_F(TextTagsTest, ProhibitReplacesOnlyTheGivenSet) {
    run("[prohibit foot=「（]");
    const std::set<std::string> defaults = [] {
        CTextLayer fresh(nullptr, nullptr);
        fresh.setEncoding(CTextLayer::ENCODING_UTF8);
        return fresh.getNoStartSet();
    }();
    EXPECT_EQ(layer().getNoStartSet(), defaults);
    EXPECT_EQ(layer().getNoEndSet(), (std::set<std::string>{"「", "（"}));
}

TEST_F(TextTagsTest, AnIndentOpensAtItsCharacterAndALeftoverOpenerIsIgnored) {
    // 「 opens an indent: the second line begins under the character after it.
    run("[indent pair=「」（]「あいうえおかきくけこさ」", kWidth, 200);
    ASSERT_EQ(layer().getLines().size(), 2u);
    layer().layoutLines();
    EXPECT_EQ(layer().getLines()[1]->getBlocks()[0]->getWidth(), 24);
}

TEST_F(TextTagsTest, APageBreakStartsTheNextPagesRecords) {
    run("[prohibit foot=「][indent pair=「」][font size=12]あ[rp]");
    auto saved = records();
    EXPECT_EQ(pageRecord(), "");
    EXPECT_TRUE(saved.prohibitRecords.empty());
    EXPECT_TRUE(saved.indentRecords.empty());
    EXPECT_EQ(saved.pageProhibitRecords[""].getAttribute("foot"), "「");
    EXPECT_EQ(saved.pageIndentRecords[""].getAttribute("pair"), "「」");
    ASSERT_EQ(saved.fontStackRecords[""].size(), 2u);
    EXPECT_EQ(saved.fontStackRecords[""].back().size, 12);
    EXPECT_EQ(page(), "");
}

}  // namespace
}  // namespace velorin::testing
