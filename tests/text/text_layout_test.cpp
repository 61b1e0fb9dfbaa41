// Line breaking, kinsoku, hanging, alignment, indents, ruby and full pages of the message layer, on
// a font of exact sizes: full-width characters 24 wide, ASCII letters 10 wide, 24 high.
#include <gtest/gtest.h>

#include <limits>

#include "text_layer_fixture.h"

namespace velorin {
namespace {

using Style = CTextLayer::CProperty;

struct LayoutCase {
    const char* name;
    int32_t width;
    bool hung;
    int32_t align;
    const char* text;
    const char* expected;
};

// Each case prints as its name: gtest would otherwise print the row's bytes, addresses included, in
// the list of tests and in a failure's "GetParam()" line.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class LayoutTableTest : public testing::TextLayerTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTableTest, PlacesEveryCharacter) {
    const LayoutCase& c = GetParam();
    style().width = c.width;
    style().hung = c.hung;
    style().align = c.align;
    EXPECT_GE(print(c.text), 0);
    EXPECT_EQ(dump(), c.expected);
}

const LayoutCase kLayoutCases[] = {
    // 「 may not end a line: it goes along with え to the next one.
    {"CarriesNoLineEnd", 100, true, Style::ALIGN_LEFT, "あいう「え", " あ@0 い@24 う@48 / 「@0 え@24"},
    // The first block of a line is never carried.
    {"KeepsFirstBlock", 30, true, Style::ALIGN_LEFT, "「あ", " 「@0 / あ@0"},
    // 。 may not begin a line: it hangs past the edge, and the new line stays empty.
    {"Hangs", 72, true, Style::ALIGN_LEFT, "あいう。", " あ@0 い@24 う@48 。@72 /"},
    {"HangsThenGoesOn", 72, true, Style::ALIGN_LEFT, "あいう。え", " あ@0 い@24 う@48 。@72 / え@0"},
    // Without hanging the last block of the line above comes down with it.
    {"PullsDown", 72, false, Style::ALIGN_LEFT, "あいう。", " あ@0 い@24 / う@0 。@24"},
    // 」 pulls down 。, which cannot hang while it is pulled and pulls down う in turn.
    {"PullsDownARun", 96, false, Style::ALIGN_LEFT, "あいう。」", " あ@0 い@24 / う@0 。@24 」@48"},
    {"HangsOnlyTheFirst", 96, true, Style::ALIGN_LEFT, "あいう。」", " あ@0 い@24 う@48 。@72 」@96 /"},
    // A line break takes the kinsoku flags from the next character: 、 begins the line.
    {"NewLineSuppressesKinsoku", 640, false, Style::ALIGN_LEFT, "あ\n、い", " あ@0 / 、@0 い@24"},
    // An English word is one block, a blank and each digit are blocks of their own.
    {"Words", 640, true, Style::ALIGN_LEFT, "ab 12", " ab@0  @20 1@32 2@42"},
    {"WordsWrapWhole", 60, true, Style::ALIGN_LEFT, "ab cdef", " ab@0  @20 / cdef@0"},
    // A blank that does not fit begins the next line without room, so the word after it starts at 0;
    // after a carried opener it is between two characters and keeps its width.
    {"WrappedBlankTakesNoRoom", 20, true, Style::ALIGN_LEFT, "ab cd", " ab@0 /  @0 cd@0"},
    {"BlankAfterCarryKeepsItsWidth", 50, true, Style::ALIGN_LEFT, "あ「 x", " あ@0 / 「@0  @24 x@36"},
    {"Center", 100, true, Style::ALIGN_CENTER, "あい", " あ@26 い@50"},
    {"Right", 100, true, Style::ALIGN_RIGHT, "あい", " あ@52 い@76"},
    // Equalize spreads every line of two or more blocks, the last one included.
    {"Equalize", 90, true, Style::ALIGN_EQUALIZE, "あいうえおか", " あ@0 い@33 う@66 / え@0 お@33 か@66"},
    {"EqualizeShortLast", 90, true, Style::ALIGN_EQUALIZE, "あいうえ", " あ@0 い@33 う@66 / え@0"},
    {"EqualizeTwo", 90, true, Style::ALIGN_EQUALIZE, "あいうえお", " あ@0 い@33 う@66 / え@0 お@66"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LayoutTableTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

using LayoutTest = testing::TextLayerTest;

TEST_F(LayoutTest, LinesStackAndAnEmptyLineTakesTheDefaultHeight) {
    style().width = 90;
    print("あいうえ\n\nお");
    layer->layoutLines();
    const auto& lines = layer->getLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1]->getLineHeight(), 24);
    EXPECT_EQ(lines[2]->getLineHeight(), 24);
    EXPECT_EQ(lines[2]->getBlocks().size(), 0u);
    EXPECT_EQ(lines[3]->getY(), 72);
    EXPECT_EQ(layer->getTextHeight(), 96);
    EXPECT_EQ(layer->getMaxLineWidth(), 72);
}

TEST_F(LayoutTest, TheAreaMovesTheLinesAndRubyRaisesTheLine) {
    style().left = 30;
    style().top = 20;
    style().rubysize = 8;
    ASSERT_GE(layer->putText(testing::sjis("日"), testing::sjis("にち")), 0);
    style().rubysize = 0;
    print("あ");
    layer->layoutLines();
    const auto& line = *layer->getLines()[0];
    EXPECT_EQ(line.getX(), 30);
    EXPECT_EQ(line.getY(), 20);
    EXPECT_EQ(line.getLineHeight(), 32);
    // Blocks stand on a common bottom.
    EXPECT_EQ(line.getBlocks()[0]->getLineY(), 0);
    EXPECT_EQ(line.getBlocks()[1]->getLineY(), 8);
}

TEST_F(LayoutTest, IndentCarriesOverToFollowingLines) {
    style().width = 100;
    layer->setIndent({{testing::sjis("「"), testing::sjis("」")}}, 0, false);
    print("「あいうえ」かきく");
    // The indent ends with 」; the line that held it keeps the indent block, the next has none.
    EXPECT_EQ(dump(), " 「@0 あ@24 い@48 う@72 / _@0 え@24 」@48 か@72 / き@0 く@24");
}

TEST_F(LayoutTest, IndentRangeAndNesting) {
    style().width = 100;
    const std::string open = testing::sjis("「");
    const std::string close = testing::sjis("」");
    // An opener after more base characters than the range opens nothing.
    layer->setIndent({{open, close}}, 1, false);
    print("あ「いうえお");
    EXPECT_EQ(dump(), " あ@0 「@24 い@48 う@72 / え@0 お@24");

    layer->clearTextNow();
    layer->setIndent({{open, close}}, 0, true);
    print("「あ「いうえ");
    // Nested: the inner indent begins after the second opener.
    EXPECT_EQ(dump(), " 「@0 あ@24 「@48 い@72 / _@0 う@72 / _@0 え@72");
}

TEST_F(LayoutTest, AWideBlockEndsTheIndent) {
    style().width = 640;
    layer->setIndent({{"<", ">"}}, 0, false);
    ASSERT_GE(layer->putText(std::string(7, 'a'), ""), 0);
    ASSERT_GE(layer->putText("<", ""), 0);
    // The indent sits at 80; a block of 600 does not fit after it, so the wrap ends it.
    ASSERT_GE(layer->putText(std::string(60, 'b'), ""), 0);
    const auto& lines = layer->getLines();
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[1]->getBlocks().size(), 1u);
    EXPECT_EQ(lines[1]->getBlocks()[0]->getWidth(), 600);
    layer->newLine();
    EXPECT_TRUE(layer->getLines()[2]->getBlocks().empty());
}

TEST_F(LayoutTest, IndentAfterNewLineObeysKinsoku) {
    style().width = 640;
    layer->setIndent({{testing::sjis("「"), testing::sjis("」")}}, 0, false);
    print("あ「いう\n、え");
    // The indent block is the first block after the break, so 、 hangs on the line above.
    EXPECT_EQ(dump(), " あ@0 「@24 い@48 う@72 、@96 / _@0 え@48");
}

// Indents met by kinsoku. The indent block is no character: what is carried or pulled down always
// leaves a character on its line, and a line that holds only the indent is not wrapped, so no line
// (and no page) is left without text however narrow the room after the indent.
struct IndentCase {
    const char* name;
    int32_t width;
    bool hung;
    const char* noLineEnd;  // empty for the defaults
    const char* text;
    const char* expected;
};

void PrintTo(const IndentCase& c, std::ostream* out) { *out << c.name; }

class IndentTableTest : public testing::TextLayerTest, public ::testing::WithParamInterface<IndentCase> {};

TEST_P(IndentTableTest, PlacesEveryCharacter) {
    const IndentCase& c = GetParam();
    style().width = c.width;
    style().hung = c.hung;
    std::vector<std::string> noEnd;
    if (*c.noLineEnd) noEnd.push_back(testing::sjis(c.noLineEnd));
    layer->setKinsoku({}, noEnd);
    layer->setIndent({{testing::sjis("「"), testing::sjis("」")}}, 0, false);
    EXPECT_GE(print(c.text), 0);
    EXPECT_EQ(dump(), c.expected);
}

const IndentCase kIndentCases[] = {
    // 「 and 『 may not end the first line: the indent that 「 opens begins after it on the second.
    {"ACarriedOpenerTakesItsIndentAlong", 240, true, "", "あいうえおかきく「『あいうえおかきくけこ』」",
     " あ@0 い@24 う@48 え@72 お@96 か@120 き@144 く@168 / 「@0 『@24 あ@48 い@72 う@96 え@120 お@144 か@168 "
     "き@192 "
     "く@216 / _@0 け@24 こ@48 』@72 」@96"},
    {"CarryingLeavesACharacterAfterTheIndent", 120, true, "『", "あいう「えお『か",
     " あ@0 い@24 う@48 「@72 え@96 / _@0 お@96 / _@0 『@96 / _@0 か@96"},
    {"PullingDownLeavesACharacterAfterTheIndent", 120, false, "", "あいう「えお。",
     " あ@0 い@24 う@48 「@72 え@96 / _@0 お@96 / _@0 。@96"},
    // No room after the indent on a line that holds nothing else: the indent ends on that line.
    {"ALineHoldingOnlyTheIndentIsNotWrapped", 120, true, "", "あいう「え\nabc",
     " あ@0 い@24 う@48 「@72 え@96 / abc@0"},
};

INSTANTIATE_TEST_SUITE_P(Cases, IndentTableTest, ::testing::ValuesIn(kIndentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutTest, ACarriedOpenerBeginsItsIndentOnTheNextPage) {
    style().width = 240;
    style().height = 48;
    layer->setIndent({{testing::sjis("「"), testing::sjis("」")}}, 0, false);
    const std::string text = testing::sjis("あいうえおかきくけこさしすせそたち「『abcd");
    const char* rest = nullptr;
    ASSERT_EQ(layer->printText(text.c_str(), &rest), CTextLayer::PUT_PAGE_FULL);
    EXPECT_EQ(std::string(rest), "abcd");
    layer->clearTextNow();
    EXPECT_GE(print("abcdなにぬねのはひふへ"), 0);
    EXPECT_EQ(dump(), " 「@0 『@24 abcd@48 な@88 に@112 ぬ@136 ね@160 の@184 は@208 / _@0 ひ@24 ふ@48 へ@72");
}

TEST_F(LayoutTest, ABlockTallerThanTheAreaIsTooBig) {
    // Not even an empty page could take it: a full page would only come back on every page.
    style().height = 20;
    EXPECT_EQ(print("あ"), CTextLayer::PUT_TOO_WIDE);
    EXPECT_EQ(layer->getNextCharIndex(), 0);
    style().height = 24;
    EXPECT_EQ(print("あ"), 1);
}

struct RubyCase {
    const char* name;
    int rubysize;
    int32_t kerning;
    const char* base;
    const char* ruby;
    int32_t width;
    std::vector<int32_t> baseX;
    std::vector<int32_t> rubyX;
};

void PrintTo(const RubyCase& c, std::ostream* out) { *out << c.name; }

class RubyTest : public testing::TextLayerTest, public ::testing::WithParamInterface<RubyCase> {};

TEST_P(RubyTest, SpreadsTheNarrowerRow) {
    const RubyCase& c = GetParam();
    style().rubysize = uint8_t(c.rubysize);
    style().kerning = c.kerning;
    ASSERT_GE(layer->putText(testing::sjis(c.base), testing::sjis(c.ruby)), 0);
    const auto& block = *layer->getLines()[0]->getBlocks()[0];
    EXPECT_EQ(block.getWidth(), c.width);
    std::vector<int32_t> baseX, rubyX;
    for (const auto& ch : block.getBaseChars()) baseX.push_back(ch->getCharX());
    for (const auto& ch : block.getRubyChars()) rubyX.push_back(ch->getCharX());
    EXPECT_EQ(baseX, c.baseX);
    EXPECT_EQ(rubyX, c.rubyX);
}

const RubyCase kRubyCases[] = {
    // Base 48 over ruby 24: gap (48 - 24) / 4 = 6.
    {"BaseWider", 8, 0, "漢字", "かんじ", 48, {0, 24}, {6, 20, 34}},
    // Ruby 32 over base 24: gap (32 - 24) / 2 = 4.
    {"RubyWider", 16, 0, "日", "にち", 32, {4}, {0, 16}},
    {"Equal", 8, 0, "日", "にちよ", 24, {0}, {0, 8, 16}},
    // The trailing kerning stays in the width but not in the comparison: base 50 against ruby 24.
    {"Kerning", 8, 2, "漢字", "かんじ", 52, {0, 26}, {6, 21, 35}},
    // Uneven gaps are floored: (72 - 16) / 3 = 18.67.
    {"UnevenGaps", 8, 0, "読書夜", "よる", 72, {0, 24, 48}, {18, 45}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RubyTest, ::testing::ValuesIn(kRubyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutTest, BlockHeightStacksRubyAndSpacing) {
    style().rubysize = 8;
    style().style = Style::STYLE_OUTLINE;
    ASSERT_GE(layer->putText(testing::sjis("漢"), testing::sjis("か")), 0);
    const auto& block = *layer->getLines()[0]->getBlocks()[0];
    EXPECT_EQ(block.getHeight(), 36);
    EXPECT_EQ(block.getBaseChars()[0]->getCharY(), 10);
    EXPECT_EQ(block.getRubyChars()[0]->getCharY(), 0);

    style().style = Style::STYLE_SHADOW;
    style().spacetop = 3;
    style().spacemiddle = 2;
    style().spacebottom = 1;
    ASSERT_GE(layer->putText(testing::sjis("漢"), testing::sjis("か")), 0);
    const auto& spaced = *layer->getLines()[0]->getBlocks()[1];
    EXPECT_EQ(spaced.getHeight(), 8 + 3 + 2 + 24 + 1 + 2);
    EXPECT_EQ(spaced.getBaseChars()[0]->getCharY(), 8 + 3 + 2 + 1);
    EXPECT_EQ(spaced.getRubyChars()[0]->getCharY(), 3);
    // The first block keeps what it was built with.
    EXPECT_EQ(block.getHeight(), 36);
}

TEST_F(LayoutTest, VerticalLinesTurnAboutTheAreaCorner) {
    style().left = 200;
    style().top = 10;
    style().vertical = true;
    print("あい\nう");
    layer->update(CMatrix2D(), 255.0f);
    auto topLeft = [](CTextLayer::COneBlock::COneChar& c) {
        PolygonList bounds;
        c.collectBounds(bounds, c.getWorldMatrix(), true);
        float x = 1e9f, y = 1e9f;
        for (const PointF& p : bounds.at(0).outer()) {
            x = std::min(x, p.x());
            y = std::min(y, p.y());
        }
        return std::pair<int, int>(int(std::lround(x)), int(std::lround(y)));
    };
    const auto& lines = layer->getLines();
    EXPECT_EQ(lines[0]->getRotate(), 90);
    // Characters run down from the corner; the next line stands to the left of the first.
    EXPECT_EQ(topLeft(*lines[0]->getBlocks()[0]->getBaseChars()[0]), std::make_pair(177, 10));
    EXPECT_EQ(topLeft(*lines[0]->getBlocks()[1]->getBaseChars()[0]), std::make_pair(177, 34));
    EXPECT_EQ(topLeft(*lines[1]->getBlocks()[0]->getBaseChars()[0]), std::make_pair(153, 10));
}

TEST_F(LayoutTest, AFullPageRefusesTheBlockAndLosesNothing) {
    style().width = 72;
    style().height = 48;
    const std::string text = testing::sjis("あいうえお「き");
    const char* rest = nullptr;
    // え お 「 fill the second line; き needs a third, and 「 may not stay at the end of the line.
    EXPECT_EQ(layer->printText(text.c_str(), &rest), CTextLayer::PUT_PAGE_FULL);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(std::string(rest), testing::sjis("き"));
    EXPECT_EQ(dump(), " あ@0 い@24 う@48 / え@0 お@24 /");
    EXPECT_EQ(layer->getCarriedBlockCount(), 1u);
    EXPECT_EQ(layer->getNextCharIndex(), 6);
    // Nothing passes the carried block on this page.
    EXPECT_EQ(print("か"), CTextLayer::PUT_PAGE_FULL);

    layer->clearTextNow();
    EXPECT_EQ(layer->getNextCharIndex(), 1);
    EXPECT_EQ(layer->printTextNoRest(rest), 2);
    EXPECT_EQ(dump(), " 「@0 き@24");
    EXPECT_EQ(layer->getLines()[0]->getBlocks()[0]->getFirstCharIndex(), 0);
}

TEST_F(LayoutTest, APullDownIntoAFullPageGoesToTheNextPage) {
    style().width = 72;
    style().height = 60;
    style().hung = false;
    print("あい");
    style().rubysize = 8;
    ASSERT_GE(layer->putText(testing::sjis("漢"), testing::sjis("かん")), 0);
    style().rubysize = 0;
    // 。 (24 high) fits under the first line (32 high), the pulled-down ruby group does not.
    const std::string text = testing::sjis("。");
    const char* rest = nullptr;
    EXPECT_EQ(layer->printText(text.c_str(), &rest), CTextLayer::PUT_PAGE_FULL);
    EXPECT_EQ(dump(), " あ@0 い@24 /");
    layer->clearTextNow();
    EXPECT_GE(layer->printTextNoRest(rest), 0);
    EXPECT_EQ(dump(), " 漢(かん)@0 。@24");
}

// Sizes, spacings, kerning and the area come from scripts and saved data: sums past the int32 range
// saturate instead of wrapping round to small or negative values that would fit.
TEST_F(LayoutTest, SumsPastTheInt32RangeSaturate) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    style().height = kMax;
    style().spacetop = 0x40000000;
    EXPECT_GE(print("あ\n"), 0);
    EXPECT_EQ(print("い"), CTextLayer::PUT_PAGE_FULL);
    EXPECT_EQ(layer->getTextHeight(), 0x40000000 + 24);

    style().spacetop = 0;
    style().top = kMax - 10;
    layer->clearTextNow();
    EXPECT_GE(print("あ\nい"), 0);
    layer->layoutLines();
    EXPECT_EQ(layer->getLines()[0]->getY(), kMax - 10);
    EXPECT_EQ(layer->getLines()[1]->getY(), kMax);

    // Two advances of 2^30 and more make a word wider than any area.
    style().kerning = 0x40000000;
    EXPECT_EQ(layer->putText("ab", ""), CTextLayer::PUT_TOO_WIDE);
}

TEST_F(LayoutTest, ThePageFullCheckComesBeforeHanging) {
    style().width = 72;
    style().height = 24;
    EXPECT_EQ(print("あいう。"), CTextLayer::PUT_PAGE_FULL);
    EXPECT_EQ(layer->getCarriedBlockCount(), 0u);
    EXPECT_EQ(dump(), " あ@0 い@24 う@48 /");
}

TEST_F(LayoutTest, RefusalsPlaceNothingAndCountNothing) {
    style().width = 100;
    // Wider than the area.
    EXPECT_EQ(layer->putText(std::string(11, 'a'), ""), CTextLayer::PUT_TOO_WIDE);
    EXPECT_EQ(layer->getNextCharIndex(), 0);
    const std::string text = "ab1" + std::string(11, 'c') + "2";
    const char* rest = nullptr;
    EXPECT_EQ(layer->printText(text.c_str(), &rest), CTextLayer::PUT_TOO_WIDE);
    EXPECT_EQ(rest, text.c_str() + 3);
    EXPECT_EQ(dump(), " ab@0 1@20");
    EXPECT_EQ(layer->getNextCharIndex(), 3);
}

TEST_F(LayoutTest, AnEmptyLineIsNeverWrapped) {
    style().width = 30;
    // A block wider than the area stays on the empty line it is added to; lines without height
    // (a negative spacing) would otherwise be closed one after another for ever.
    style().spacebottom = -24;
    EXPECT_FALSE(layer->addBlock(layer->createBlock("abcdef", "")));
    EXPECT_EQ(layer->getLines().size(), 1u);
    style().spacebottom = 0;
    EXPECT_FALSE(layer->addBlock(layer->createBlock("abcdef", "")));
    ASSERT_EQ(layer->getLines().size(), 2u);
    EXPECT_EQ(layer->getLines()[1]->getLineWidth(), 60);
}

TEST_F(LayoutTest, LongWordsAreCutAt1023Bytes) {
    style().width = 20000;
    EXPECT_EQ(layer->printTextNoRest(std::string(1500, 'a').c_str()), 1500);
    const auto& blocks = layer->getLines()[0]->getBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0]->getBaseChars().size(), 1023u);
    EXPECT_EQ(blocks[1]->getBaseChars().size(), 477u);
}

TEST_F(LayoutTest, ALineFeedOnlyBreaksTheLine) {
    EXPECT_EQ(layer->putText("\nabc", ""), 0);
    EXPECT_EQ(layer->getLines().size(), 2u);
    EXPECT_TRUE(layer->getLines()[1]->getBlocks().empty());
    // A cut-off double-byte character ends the text.
    const std::string cut = testing::sjis("あ") + "\x82";
    EXPECT_EQ(layer->printTextNoRest(cut.c_str()), 1);
}

TEST_F(LayoutTest, AnchorCenterFollowsTheTextExtent) {
    style().align = Style::ALIGN_RIGHT;
    print(std::string(30, 'a') + "\n" + std::string(20, 'b'));
    layer->layoutLines();
    EXPECT_EQ(style().entireanchorx, 640 - 300 / 2);
    EXPECT_EQ(style().entireanchory, 24);
    // Every block pivots about the one whole-text anchor.
    const auto& second = *layer->getLines()[1]->getBlocks()[0];
    EXPECT_EQ(second.getAnchorX(), 490 - 440);
    EXPECT_EQ(second.getAnchorY(), 24 - 24);
}

TEST_F(LayoutTest, KinsokuSetsFollowTheEncoding) {
    EXPECT_EQ(layer->getNoStartSet().size(), 26u);
    EXPECT_EQ(layer->getNoEndSet().size(), 10u);
    EXPECT_TRUE(layer->getNoStartSet().count("\x81\x42"));
    layer->setEncoding(CTextLayer::ENCODING_UTF8);
    EXPECT_TRUE(layer->getNoStartSet().count("\xE3\x80\x82"));
    EXPECT_TRUE(layer->getNoEndSet().count("\xE3\x80\x8C"));
    layer->setEncoding(CTextLayer::ENCODING_EUC);
    EXPECT_EQ(layer->getNoStartSet().size(), 10u);
    EXPECT_EQ(layer->getNoEndSet().size(), 3u);
    // The lists are independent: a given no-start list leaves the default no-end set.
    layer->setEncoding(CTextLayer::ENCODING_SJIS);
    layer->setKinsoku({"x"}, {});
    EXPECT_EQ(layer->getNoStartSet(), std::set<std::string>{"x"});
    EXPECT_EQ(layer->getNoEndSet().size(), 10u);
}

}  // namespace
}  // namespace velorin
