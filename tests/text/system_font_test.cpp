/*
 * Checks the platform system font, first alone and then through the font renderer: it opens faces
 * by name and size, reads underline and strikeout metrics, and sums the 8-bit coverage bitmaps of
 * fetched glyphs to prove that something was drawn. open, getGlyph and selectFont return false on
 * success, so each ASSERT_FALSE is a success check. Each test sets the game charset before it
 * opens a font.
 */
#include "text/system_font.h"

#include <gtest/gtest.h>

#include "platform/system/charset.h"
#include "support/pinned_fonts.h"
#include "text/font_renderer.h"
#include "text/glyph_cache.h"
#include "text/text_property.h"

namespace velorin {
namespace {

// Adds up every pixel level of a one-byte-per-pixel bitmap, walking rows by pitch so the padding
// past width is skipped; when brightest is given it is raised to the highest level seen, so the
// caller must start it at 0.
int coverage(const CFont::CGlyph& glyph, int* brightest = nullptr) {
    int sum = 0;
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            const int level = glyph.bitmap[y * glyph.pitch + x];
            sum += level;
            if (brightest && level > *brightest) *brightest = level;
        }
    }
    return sum;
}

TEST(SystemFont, TheDefaultFaceDrawsKanaAndKanji) {
    platform::setGameCharset(0);
    CSystemFont font;
    ASSERT_FALSE(font.open(defaultFaceName(), 128, 24, false, false, false));
    EXPECT_GT(font.getUnderscoreSize(), 0);
    EXPECT_GT(font.getUnderscorePosition(), 0);
    EXPECT_LT(font.getUnderscorePosition(), 30);
    EXPECT_GT(font.getStrikeoutSize(), 0);
    EXPECT_GT(font.getStrikeoutPosition(), 0);
    EXPECT_LT(font.getStrikeoutPosition(), font.getUnderscorePosition());

    CFont::CGlyph glyph;
    // Shift_JIS codes: double-byte hiragana, katakana and kanji, then single-byte half-width
    // katakana and ASCII, so both byte widths pass the same checks.
    for (uint16_t code : {0x82A0 /* あ */, 0x8341 /* ア */, 0x889F /* 亜 */, 0xB1 /* ｱ */, 0x41}) {
        ASSERT_FALSE(font.getGlyph(code, glyph)) << code;
        int brightest = 0;
        EXPECT_GT(coverage(glyph, &brightest), 0) << code;
        // Full coverage (64 of 64) reaches 255.
        EXPECT_EQ(brightest, 255) << code;
        EXPECT_EQ(glyph.bytesPerPixel, 1);
        // Rows are padded to a multiple of 4 bytes, so pitch may exceed width but never falls
        // short of it.
        EXPECT_EQ(glyph.pitch % 4, 0);
        EXPECT_GE(glyph.pitch, glyph.width);
        EXPECT_GE(glyph.advance, glyph.left + glyph.width);
        EXPECT_GE(glyph.cellHeight, glyph.top + glyph.height);
        EXPECT_GE(glyph.cellHeight, 24);
    }
    // The full-width space has an advance of twice the average width and no pixels.
    ASSERT_FALSE(font.getGlyph(0x20, glyph));
    const int half = glyph.advance;
    EXPECT_EQ(half, 12);
    EXPECT_EQ(glyph.bitmap, nullptr);
    ASSERT_FALSE(font.getGlyph(0x8140, glyph));
    EXPECT_EQ(glyph.advance, 2 * half);
    EXPECT_EQ(glyph.cellHeight, 24);
    EXPECT_EQ(glyph.bitmap, nullptr);
    // An empty glyph reports 0 bytes per pixel along with its null bitmap, unlike the 1 of drawn
    // glyphs.
    EXPECT_EQ(glyph.bytesPerPixel, 0);
}

TEST(SystemFont, AnyFaceNameOpensAndBoldDrawsHeavier) {
    platform::setGameCharset(0);
    CSystemFont font;
    CFont::CGlyph glyph;
    // A face name that matches nothing still opens; the same font object is then reopened with
    // other flags between fetches.
    ASSERT_FALSE(font.open("No Such Face At All", 128, 24, false, false, false));
    ASSERT_FALSE(font.getGlyph(0x82A0, glyph));
    const int regular = coverage(glyph);
    EXPECT_GT(regular, 0);
    ASSERT_FALSE(font.open("No Such Face At All", 128, 24, true, false, false));
    ASSERT_FALSE(font.getGlyph(0x82A0, glyph));
    // With the first flag set, the summed coverage of あ must exceed that of the regular 24-pixel
    // glyph.
    EXPECT_GT(coverage(glyph), regular);
    // The next flag only has to leave the glyph visible; its coverage is not compared with the
    // regular weight.
    ASSERT_FALSE(font.open("No Such Face At All", 128, 24, false, true, false));
    ASSERT_FALSE(font.getGlyph(0x82A0, glyph));
    EXPECT_GT(coverage(glyph), 0);
}

TEST(SystemFont, EncodingsAndLargeSizes) {
    // With charset and encoding 2, codes are Unicode code points: 0x4E9C is 亜 and 0x3000 the
    // ideographic space.
    platform::setGameCharset(2);
    CSystemFont font;
    ASSERT_FALSE(font.open(defaultFaceName(), 128, 200, false, false, false));
    CFont::CGlyph glyph;
    font.setEncoding(2);
    ASSERT_FALSE(font.getGlyph(0x4E9C, glyph));  // 亜 at 200 pixels
    // At 200 pixels the kanji's ink must be taller than 150, so the requested size is honoured.
    EXPECT_GT(glyph.height, 150);
    ASSERT_FALSE(font.getGlyph(0x3000, glyph));
    EXPECT_EQ(glyph.bitmap, nullptr);
    EXPECT_EQ(glyph.cellHeight, 200);
    // EUC-JP draws nothing, not even spaces.
    font.setEncoding(1);
    // getGlyph returns true, a failure, for a letter and a space alike.
    EXPECT_TRUE(font.getGlyph(0x41, glyph));
    EXPECT_TRUE(font.getGlyph(0x20, glyph));
    // Puts the game charset back to 0, the value the other tests start from.
    platform::setGameCharset(0);
}

// The default face puts its underline on the bottom edge of the character's cell; underlined text
// (an input method's composition) must still show the line, across the whole cell, in every style.
TEST(SystemFont, TheDefaultFaceShowsItsUnderline) {
    platform::setGameCharset(0);
    auto font = std::make_shared<CSystemFont>();
    CFontRenderer renderer({font}, nullptr, std::make_shared<CGlyphCache>());
    renderer.setEncoding(0);
    for (const bool outline : {false, true}) {
        // Selected again on each pass with the sixth flag set for underlining, then drawn outlined
        // or not.
        ASSERT_FALSE(renderer.selectFont(defaultFaceName(), 128, 24, false, false, true, false, false));
        renderer.setOutline(outline);
        for (uint16_t code : {0x20, 0x82A0 /* あ */}) {
            // White text, black shadow, navy outline; a row counts only if every pixel of the
            // clipped cell is opaque white 0xFFFFFFFF, as an underline drawn across the whole cell
            // makes it.
            const CFontRenderer::CClippedSurface cell = renderer.renderChar(code, 0xFFFFFF, 0, 0x000080);
            ASSERT_FALSE(cell.isEmpty()) << code;
            int lineRows = 0;
            for (int y = 0; y < cell.rect.getHeight(); ++y) {
                bool solid = true;
                for (int x = 0; x < cell.rect.getWidth() && solid; ++x) {
                    const CPoint at(cell.rect.getLeft() + x, cell.rect.getTop() + y);
                    solid = cell.surface->getPixel(at) == 0xFFFFFFFFu;
                }
                if (solid) ++lineRows;
            }
            // There must be at least as many solid rows as the font's underline thickness, for the
            // blank space as well as for あ.
            EXPECT_GE(lineRows, font->getUnderscoreSize()) << "code " << code << " outline " << outline;
        }
    }
}

}  // namespace
}  // namespace velorin
