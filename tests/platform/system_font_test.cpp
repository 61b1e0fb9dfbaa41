/*
 * Checks how face names become system font files and how a matched font draws glyphs. Each test
 * sets the game charset first, because face names given as bytes are read in that charset.
 * Matching is tried through matchSystemFont directly and through the fileOf wrapper, families
 * through enumerateFontFamilies, and rendering through SystemFont and FontFace.
 */
#include "platform/fonts/system_font.h"

#include <gtest/gtest.h>

#include "platform/fonts/fonts.h"
#include "platform/system/charset.h"
#include "support/pinned_fonts.h"

namespace velorin::platform {
namespace {

// Returns an empty string when matching fails, otherwise the text after the last slash; a path
// with no slash gives npos + 1, which wraps to 0, so the whole path is returned.
std::string fileOf(const std::string& face, bool bold = false, bool italic = false) {
    FontMatch match;
    if (matchSystemFont(face, bold, italic, match).failed()) return "";
    return match.path.substr(match.path.rfind('/') + 1);
}

TEST(SystemFontMatch, JapaneseFaceNamesGoToTheIpaFonts) {
    setGameCharset(0);
    // ＭＳ ゴシック and ＭＳ Ｐゴシック in Shift_JIS: the fixed and the proportional face.
    EXPECT_EQ(fileOf("\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e"), "ipag.ttf");
    // The proportional name carries two extra bytes before the same tail, and must still reach a
    // different file than the fixed face.
    EXPECT_EQ(fileOf("\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e"), "ipagp.ttf");
    EXPECT_EQ(fileOf("MS PGothic"), "ipagp.ttf");
    EXPECT_EQ(fileOf("IPAPGothic"), "ipagp.ttf");
    // A name no family has, and one that does not even convert, still get a face.
    EXPECT_FALSE(fileOf("No Such Face").empty());
    EXPECT_FALSE(fileOf("\xFF\xFE").empty());
    // The next name is written as source text, so it needs charset 2 rather than the byte form
    // above.
    setGameCharset(2);
    EXPECT_EQ(fileOf("ＭＳ Ｐゴシック"), "ipagp.ttf");
    setGameCharset(0);

    // Names reached through a family or our aliases are no substitutes.
    FontMatch match;
    // One FontMatch is reused below; every call that is checked with ok() fills in the fields the
    // test reads.
    ASSERT_TRUE(
        matchSystemFont("\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e", false, false, match).ok());
    EXPECT_FALSE(match.substituted);
    EXPECT_EQ(match.family, "IPAGothic");
    ASSERT_TRUE(matchSystemFont("ipapgothic", false, false, match).ok());
    EXPECT_FALSE(match.substituted);
    ASSERT_TRUE(matchSystemFont("No Such Face", false, false, match).ok());
    EXPECT_TRUE(match.substituted);

    // The IPA fonts have no bold or italic face: those are made up.
    ASSERT_TRUE(matchSystemFont("IPAGothic", true, true, match).ok());
    EXPECT_TRUE(match.embolden);
    EXPECT_TRUE(match.oblique);
    ASSERT_TRUE(matchSystemFont("IPAGothic", false, false, match).ok());
    EXPECT_FALSE(match.embolden);
    EXPECT_FALSE(match.oblique);
}

TEST(SystemFontMatch, AliasedFaceNamesAreListedAsTheFamilyThatDrawsThem) {
    setGameCharset(0);
    const std::vector<FontFamily> families = enumerateFontFamilies();
    // The returned pointer points into families, so it is valid only while that vector lives.
    auto find = [&](const std::string& name) -> const FontFamily* {
        for (const FontFamily& family : families) {
            if (family.name == name) return &family;
        }
        return nullptr;
    };
    const FontFamily* gothic = find("\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e");
    ASSERT_NE(gothic, nullptr);
    EXPECT_TRUE(gothic->japanese);
    EXPECT_TRUE(gothic->fixedPitch);
    const FontFamily* proportional = find("MS PGothic");
    ASSERT_NE(proportional, nullptr);
    EXPECT_FALSE(proportional->fixedPitch);
}

TEST(SystemFontMatch, GlyphsInSixtyFiveLevels) {
    setGameCharset(0);
    std::unique_ptr<SystemFont> font = SystemFont::open("IPAGothic", 24, false, false);
    ASSERT_NE(font, nullptr);
    SystemFont::TextMetrics metrics;
    ASSERT_TRUE(font->getMetrics(metrics).ok());
    EXPECT_GT(metrics.ascent, 16);
    EXPECT_LT(metrics.ascent, 24);
    // Half the requested cell height of 24.
    EXPECT_EQ(metrics.averageWidth, 12);
    EXPECT_LT(metrics.underscorePosition, 0);  // below the baseline
    EXPECT_GT(metrics.strikeoutPosition, 0);

    SystemFont::GlyphMetrics glyph;
    std::vector<uint8_t> levels;
    ASSERT_TRUE(font->getGlyph(U'亜', glyph, levels).ok());
    EXPECT_GT(glyph.blackBoxX, 10);
    EXPECT_GT(glyph.blackBoxY, 10);
    EXPECT_EQ(glyph.cellIncX, 24);
    // Each row of levels is padded to a multiple of four bytes: a black box 21 wide gives a pitch
    // of 24.
    const size_t pitch = (glyph.blackBoxX + 3) / 4 * 4;
    EXPECT_EQ(levels.size(), pitch * glyph.blackBoxY);
    uint8_t brightest = 0;
    for (uint8_t level : levels) brightest = std::max(brightest, level);
    // Sixty-five levels run from 0 to 64, so a fully covered pixel reads 64.
    EXPECT_EQ(brightest, 64);
    // A blank character has no pixels.
    EXPECT_TRUE(font->getGlyph(U' ', glyph, levels).failed());
    EXPECT_TRUE(font->getGlyph(U'\u3000', glyph, levels).failed());
}

TEST(FontFace, RefusesBytesThatAreNoFont) {
    EXPECT_EQ(FontFace::load(std::vector<uint8_t>(), 0), nullptr);
    EXPECT_EQ(FontFace::load(std::shared_ptr<const std::vector<uint8_t>>(), 0), nullptr);
    // A thousand bytes with no font header are refused, the same as empty or null data.
    EXPECT_EQ(FontFace::load(std::vector<uint8_t>(1000, 0x41), 0), nullptr);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readFontFile("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", bytes).ok());
    EXPECT_EQ(FontFace::load(bytes, 7), nullptr);  // no such face in the file
    std::unique_ptr<FontFace> face = FontFace::load(bytes, 0);
    ASSERT_NE(face, nullptr);
    // A cell height of zero is refused, while 30 is accepted and read back unchanged.
    EXPECT_TRUE(face->setCellHeight(0).failed());
    EXPECT_TRUE(face->setCellHeight(30).ok());
    EXPECT_EQ(face->getCellHeight(), 30);
    EXPECT_TRUE(readFontFile("/no/such/font.ttf", bytes).failed());
}

}  // namespace
}  // namespace velorin::platform
