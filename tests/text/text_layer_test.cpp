// The message layer as a display object: the click-wait glyph, page clears with indents, deep
// copies, bounds, and one page drawn by the software renderer against a picture kept beside the test.
#include <gtest/gtest.h>

#include "support/golden_picture.h"
#include "text_layer_fixture.h"

namespace velorin {
namespace {

using Style = CTextLayer::CProperty;
using TextLayerTest = testing::TextLayerTest;

// A glyph of a given width: a plain display object reporting that size.
class CSizedGlyph : public CDisplayObject {
public:
    explicit CSizedGlyph(int width) : width_(width) {}
    int getWidth() const override { return width_; }
    int getHeight() const override { return 10; }

private:
    int width_;
};

TEST_F(TextLayerTest, TheWaitGlyphFollowsTheLastCharacter) {
    style().width = 100;
    auto glyph = std::make_shared<CSizedGlyph>(10);
    // On an empty line it sits at the line's origin.
    layer->placeWaitGlyph(glyph);
    EXPECT_EQ(layer->getLines()[0]->getGlyph(), glyph);

    print("あいう");
    layer->placeWaitGlyph(glyph);
    const auto& blocks = layer->getLines()[0]->getBlocks();
    EXPECT_EQ(layer->getLines()[0]->getGlyph(), nullptr);
    EXPECT_EQ(blocks[2]->getGlyph(), glyph);
    EXPECT_EQ(glyph->getX(), 24);
    EXPECT_EQ(glyph->getY(), 0);

    // Past the edge it goes to the start of the next line, below the first block.
    style().hung = false;
    layer->placeWaitGlyph(std::make_shared<CSizedGlyph>(30));
    EXPECT_EQ(blocks[2]->getGlyph(), nullptr);
    EXPECT_NE(blocks[0]->getGlyph(), nullptr);
    EXPECT_EQ(blocks[0]->getGlyph()->getX(), 0);
    EXPECT_EQ(blocks[0]->getGlyph()->getY(), 24);

    layer->placeWaitGlyph(nullptr);
    EXPECT_EQ(blocks[0]->getGlyph(), nullptr);

    // A cleared page does not take the glyph along into its fade.
    layer->placeWaitGlyph(glyph);
    CTextLayer::CTweenInfo out;
    out.param = 2;
    out.diff = -255;
    out.time = 100;
    out.out = true;
    layer->clearText({out});
    EXPECT_EQ(layer->getFadingLines()[0]->getBlocks()[2]->getGlyph(), nullptr);
}

TEST_F(TextLayerTest, ANewPageBeginsAtAnOpenIndent) {
    layer->setIndent({{testing::sjis("「"), testing::sjis("」")}}, 0, false);
    print("あ「い");
    layer->clearTextNow();
    print("う");
    EXPECT_EQ(dump(), " _@0 う@48");
    EXPECT_EQ(layer->getNextCharIndex(), 1);
}

TEST_F(TextLayerTest, ADeepCopySettlesTheTweensAndStandsAlone) {
    style().rubysize = 8;
    ASSERT_GE(layer->putText(testing::sjis("日"), testing::sjis("にち")), 0);
    print("あ");
    auto glyph = std::make_shared<CSizedGlyph>(10);
    layer->placeWaitGlyph(glyph);
    CTextLayer::CTweenInfo fade;
    fade.param = 2;
    fade.diff = -255;
    fade.time = 300;
    layer->startTweens({fade}, true);
    EXPECT_EQ(layer->getLines()[0]->getBlocks()[1]->getBaseChars()[0]->getAlpha(), 0);

    auto copy = std::dynamic_pointer_cast<CTextLayer>(layer->clone(true));
    ASSERT_TRUE(copy);
    // The source's tweens were finished first, so both show the settled text.
    EXPECT_TRUE(layer->areTweensDone());
    const auto& copied = *copy->getLines()[0];
    EXPECT_EQ(copied.getBlocks()[1]->getBaseChars()[0]->getAlpha(), 255);
    EXPECT_EQ(copied.getBlocks()[0]->getRubyChars().size(), 2u);
    EXPECT_NE(copied.getBlocks()[0], layer->getLines()[0]->getBlocks()[0]);
    ASSERT_NE(copied.getBlocks()[1]->getGlyph(), nullptr);
    EXPECT_NE(copied.getBlocks()[1]->getGlyph(), glyph);
    EXPECT_EQ(copy->getNextCharIndex(), 4);
    EXPECT_EQ(copy->getProperty().rubysize, 8);

    // The copy goes on by itself.
    copy->getProperty().rubysize = 0;
    EXPECT_EQ(copy->printTextNoRest(testing::sjis("い").c_str()), 5);
    EXPECT_EQ(layer->getNextCharIndex(), 4);
    auto blank = std::dynamic_pointer_cast<CTextLayer>(layer->clone(false));
    EXPECT_EQ(blank->getLines().size(), 0u);
    EXPECT_EQ(blank->getTextHeight(), 0);
    // Without renderers it still takes text: characters without images, which take no room.
    EXPECT_EQ(blank->printTextNoRest("ab"), 2);
    blank->newLine();
    EXPECT_EQ(blank->getLines().size(), 2u);
}

TEST_F(TextLayerTest, BoundsCoverTheCurrentPageOnly) {
    style().left = 10;
    style().top = 5;
    print("あい");
    PolygonList bounds;
    layer->collectBounds(bounds, CMatrix2D(), false);
    // The layer has no size of its own; one outline per block, then one per character.
    ASSERT_EQ(bounds.size(), 4u);
    float right = 0.0f;
    float bottom = 0.0f;
    for (const PolygonF& polygon : bounds) {
        for (const PointF& point : polygon.outer()) {
            right = std::max(right, point.x());
            bottom = std::max(bottom, point.y());
        }
    }
    EXPECT_FLOAT_EQ(right, 10 + 47);
    EXPECT_FLOAT_EQ(bottom, 5 + 23);
}

// One page with ruby, a hanging stop, a centred line, a transparent character and the whole text
// faded, drawn headless and compared pixel for pixel with the kept picture. Missing, the picture is
// written (and the test fails) so that it can be looked at and checked in.
TEST_F(TextLayerTest, APageDrawsAsItsPicture) {
    constexpr int kWidth = 200;
    constexpr int kHeight = 100;
    ASSERT_FALSE(renderer->create(kWidth, kHeight, ISurface::PIXEL_BITS_24, 0));
    renderer->fill(0xFF203040);
    style().left = 8;
    style().top = 6;
    style().width = 168;
    style().height = 90;
    style().color = 0xFFE080;
    style().rubysize = 8;
    ASSERT_GE(layer->putText(testing::sjis("漢字"), testing::sjis("かんじ")), 0);
    style().rubysize = 0;
    print("のよみかた。");
    style().color = 0x80C0FF;
    print("「ABC」\n");
    style().align = Style::ALIGN_CENTER;
    style().alpha = 128;
    print("星");
    style().alpha = 255;
    style().entirealpha = 200;
    print("と月");
    layer->update(CMatrix2D(), 255.0f);
    layer->draw(CMatrix2D(), 255.0f);

    const std::string path = std::string(VELORIN_TEST_DATA) + "/golden/text_page.png";
    EXPECT_EQ(velorin::test::compareWithGolden(*renderer, path, kWidth, kHeight), 0);
}

}  // namespace
}  // namespace velorin
