#include "text/freetype_font.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <numeric>
#include <thread>

#include "support/temp_dir.h"

namespace velorin {
namespace {

constexpr const char* kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// A game folder, current while the test runs, with a copy of the IPA Gothic font as
// "fonts\gothic.ttf" and a file that is no font.
class FreeTypeFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kIpaGothic)) GTEST_SKIP() << "the IPA Gothic font is not installed";
        std::filesystem::create_directories(game.path() / "fonts");
        std::filesystem::copy_file(kIpaGothic, game.path() / "fonts" / "gothic.ttf");
        std::filesystem::copy_file(kIpaGothic, game.path() / "fonts" / "other.ttf");
        game.write("fonts/broken.ttf", "this is not a font file");
        // A file changed in the file clock's current tick is read anew at each open, never shared
        // (its stamp could hide a second change): the shares counted here are of settled files.
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }

    static int coverage(const CFont::CGlyph& glyph) {
        int sum = 0;
        for (int y = 0; y < glyph.height; ++y) {
            for (int x = 0; x < glyph.width; ++x) sum += glyph.bitmap[y * glyph.pitch + x];
        }
        return sum;
    }

    testing::CurrentTempDir game;
    std::shared_ptr<CFileFactory> files = std::make_shared<CVelorinPackFileFactory>();
};

TEST_F(FreeTypeFontTest, DrawsKanaKanjiAndLatinFromAFontFileOfTheGame) {
    CFreeTypeFont font(files);
    ASSERT_FALSE(font.open("fonts\\gothic.ttf", 128, 24, false, false, false));
    EXPECT_EQ(font.getSize(), 24);
    // A font file brings no line metrics: no underline or strike-out is drawn.
    EXPECT_EQ(font.getUnderscoreSize(), 0);
    EXPECT_EQ(font.getStrikeoutSize(), 0);

    CFont::CGlyph glyph;
    for (uint16_t code : {0x82A0 /* あ */, 0x889F /* 亜 */, 0x41}) {
        ASSERT_FALSE(font.getGlyph(code, glyph)) << code;
        EXPECT_EQ(glyph.bytesPerPixel, 1);
        EXPECT_GT(glyph.width, 0);
        EXPECT_GT(coverage(glyph), 0) << code;
        EXPECT_GE(glyph.advance, glyph.left + glyph.width);
        EXPECT_GE(glyph.cellHeight, glyph.top + glyph.height);
        EXPECT_GE(glyph.cellHeight, 24);
    }
    // The Shift_JIS code of あ draws what its Unicode code draws in a UTF-8 game.
    ASSERT_FALSE(font.getGlyph(0x82A0, glyph));
    const std::vector<uint8_t> sjis(glyph.bitmap, glyph.bitmap + glyph.pitch * glyph.height);
    font.setEncoding(2);
    ASSERT_FALSE(font.getGlyph(0x3042, glyph));
    EXPECT_EQ(std::vector<uint8_t>(glyph.bitmap, glyph.bitmap + glyph.pitch * glyph.height), sjis);
    // Half-width katakana are read through CP932: the byte 0xB1 is ｱ, not ±.
    ASSERT_FALSE(font.getGlyph(0xFF71, glyph));
    const std::vector<uint8_t> katakana(glyph.bitmap, glyph.bitmap + glyph.pitch * glyph.height);
    font.setEncoding(0);
    ASSERT_FALSE(font.getGlyph(0xB1, glyph));
    EXPECT_EQ(std::vector<uint8_t>(glyph.bitmap, glyph.bitmap + glyph.pitch * glyph.height), katakana);

    // A space has an advance and no pixels.
    ASSERT_FALSE(font.getGlyph(0x20, glyph));
    EXPECT_GT(glyph.advance, 0);
    EXPECT_EQ(glyph.width, 0);
}

TEST_F(FreeTypeFontTest, OneFaceIsSharedAndEachFontKeepsItsSize) {
    auto small = std::make_unique<CFreeTypeFont>(files);
    auto large = std::make_unique<CFreeTypeFont>(files);
    ASSERT_FALSE(small->open("fonts\\gothic.ttf", 128, 20, false, false, false));
    ASSERT_FALSE(large->open("fonts\\gothic.ttf", 128, 40, false, false, false));
    EXPECT_EQ(CFreeTypeFont::getUseCount("fonts\\gothic.ttf"), 2);
    // Reopening the same face at another size takes no new share.
    ASSERT_FALSE(large->open("fonts\\gothic.ttf", 128, 30, false, false, false));
    EXPECT_EQ(CFreeTypeFont::getUseCount("fonts\\gothic.ttf"), 2);

    CFont::CGlyph glyph;
    int heights[4];
    for (int i = 0; i < 4; ++i) {
        CFreeTypeFont& font = i % 2 ? *large : *small;
        ASSERT_FALSE(font.getGlyph(0x889F, glyph));
        heights[i] = glyph.height;
    }
    EXPECT_EQ(heights[0], heights[2]);
    EXPECT_EQ(heights[1], heights[3]);
    EXPECT_GT(heights[1], heights[0]);

    // Face A, then face B, then gone: neither stays in the map.
    ASSERT_FALSE(large->open("fonts\\other.ttf", 128, 30, false, false, false));
    EXPECT_EQ(CFreeTypeFont::getUseCount("fonts\\gothic.ttf"), 1);
    EXPECT_EQ(CFreeTypeFont::getUseCount("fonts\\other.ttf"), 1);
    large.reset();
    small.reset();
    EXPECT_EQ(CFreeTypeFont::getUseCount("fonts\\gothic.ttf"), 0);
    EXPECT_EQ(CFreeTypeFont::getUseCount("fonts\\other.ttf"), 0);
}

TEST_F(FreeTypeFontTest, RefusesStylesMissingFilesAndFilesThatAreNoFont) {
    CFreeTypeFont font(files);
    ASSERT_FALSE(font.open("fonts\\gothic.ttf", 128, 24, false, false, false));
    EXPECT_TRUE(font.open("fonts\\gothic.ttf", 128, 24, true, false, false));
    EXPECT_TRUE(font.open("fonts\\gothic.ttf", 128, 24, false, true, false));
    EXPECT_TRUE(font.open("fonts\\gothic.ttf", 128, 24, false, false, true));
    EXPECT_TRUE(font.open("fonts\\missing.ttf", 128, 24, false, false, false));
    EXPECT_TRUE(font.open("fonts\\broken.ttf", 128, 24, false, false, false));
    EXPECT_EQ(CFreeTypeFont::getUseCount("fonts\\broken.ttf"), 0);
    // The face it held stays usable.
    CFont::CGlyph glyph;
    EXPECT_FALSE(font.getGlyph(0x41, glyph));

    // A size of 0 cannot be made: the font fails, and draws nothing after.
    EXPECT_TRUE(font.open("fonts\\gothic.ttf", 128, 0, false, false, false));
    EXPECT_TRUE(font.getGlyph(0x41, glyph));
    EXPECT_EQ(CFreeTypeFont::getUseCount("fonts\\gothic.ttf"), 0);
}

// A face is a name that a script, and so a save, gives: a font file outside the game is not read,
// and the refusal is said once, while a face the game ships keeps working.
TEST_F(FreeTypeFontTest, AFaceOutsideTheGameIsNotRead) {
    testing::TempDir outside;
    std::filesystem::copy_file(kIpaGothic, outside.path() / "o.ttf");
    CFreeTypeFont font(files);
    for (const std::string& face :
         {(outside.path() / "o.ttf").string(), "..\\" + outside.path().filename().string() + "\\o.ttf"}) {
        SCOPED_TRACE(face);
        EXPECT_TRUE(font.open(face, 128, 24, false, false, false));
        EXPECT_NE(font.getComplaint().find("not read"), std::string::npos) << font.getComplaint();
        EXPECT_EQ(CFreeTypeFont::getUseCount(face), 0);
        EXPECT_TRUE(font.open(face, 128, 24, false, false, false));
        EXPECT_EQ(font.getComplaint(), "");
    }
    EXPECT_FALSE(font.open("fonts\\gothic.ttf", 128, 24, false, false, false));
    EXPECT_EQ(font.getComplaint(), "");
}

}  // namespace
}  // namespace velorin
