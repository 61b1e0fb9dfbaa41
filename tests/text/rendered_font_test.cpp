#include "text/rendered_font.h"

#include <gtest/gtest.h>

#include "graphics/image_loaders.h"
#include "graphics/jpeg_loader.h"
#include "graphics/png_loader.h"
#include "support/rft_writer.h"
#include "support/temp_dir.h"
#include "text/glyph_images.h"

namespace velorin {
namespace {

using testing::buildRft;
using testing::greyPng;

class RenderedFontTest : public ::testing::Test {
protected:
    RenderedFontTest() {
        images->addLoader(std::make_shared<CPng>());
        images->addLoader(std::make_shared<CJpg>());
    }

    // The face whose files lie in the game folder (the scratch folder, current) under that name: a
    // face is a name of the game's data, as the file guard reads it.
    std::string face(const std::string& name) const { return name; }
    void write(const std::string& file, const std::string& bytes) const { dir.write(file, bytes); }

    CRenderedFont makeFont() const { return CRenderedFont(images, files); }

    testing::CurrentTempDir dir;
    std::shared_ptr<CFileFactory> files = std::make_shared<CFileFactory>();
    std::shared_ptr<CImageLoaders> images = std::make_shared<CImageLoaders>(files);
};

TEST_F(RenderedFontTest, TheWriterLaysTheDirectoryOutAsTheFormatSays) {
    EXPECT_EQ(testing::rftEntryOffset("rft1", 0x8141), 1268u);
    EXPECT_EQ(testing::rftEntryOffset("rft0", 0x8141), 1260u);
    EXPECT_FALSE(testing::rftEntryOffset("rft0", 0x8140));
    EXPECT_EQ(testing::rftEntryOffset("rft3", 0x21, true), 12u);
}

TEST_F(RenderedFontTest, GlyphsHaveTheirImageSizeAndSpacesTheirAdvance) {
    write("menu_24.rft", buildRft("rft0", {{'A', greyPng(13, 24)}, {0x82A0, greyPng(24, 26)}}));
    write("menu_25.rft", buildRft("rft1", {{'A', greyPng(14, 25)}, {0x8140, greyPng(25, 25, 7)}}));
    CRenderedFont font = makeFont();
    ASSERT_FALSE(font.open(face("menu"), 128, 24, false, false, false));
    EXPECT_EQ(font.getFileName(), face("menu") + "_24.rft");

    CFont::CGlyph glyph;
    ASSERT_FALSE(font.getGlyph('A', glyph));
    EXPECT_EQ(glyph.advance, 13);
    EXPECT_EQ(glyph.width, 13);
    EXPECT_EQ(glyph.cellHeight, 24);
    EXPECT_EQ(glyph.height, 24);
    EXPECT_EQ(glyph.left, 0);
    EXPECT_EQ(glyph.top, 0);
    EXPECT_EQ(glyph.bytesPerPixel, 1);
    EXPECT_EQ(glyph.pitch, 13);
    ASSERT_NE(glyph.bitmap, nullptr);
    EXPECT_EQ(glyph.bitmap[0], 200);
    ASSERT_FALSE(font.getGlyph(0x82A0, glyph));
    EXPECT_EQ(glyph.cellHeight, 26);

    // Spaces: the half-width one never has an entry; "rft0" has none for the full-width one.
    ASSERT_FALSE(font.getGlyph(0x20, glyph));
    EXPECT_EQ(glyph.advance, 12);
    EXPECT_EQ(glyph.bitmap, nullptr);
    EXPECT_EQ(glyph.cellHeight, 24);
    EXPECT_EQ(glyph.bytesPerPixel, 0);
    ASSERT_FALSE(font.getGlyph(0x8140, glyph));
    EXPECT_EQ(glyph.advance, 24);
    EXPECT_EQ(glyph.bitmap, nullptr);

    // "rft1" has an entry for the full-width space, and its image is used.
    ASSERT_FALSE(font.open(face("menu"), 128, 25, false, false, false));
    ASSERT_FALSE(font.getGlyph(0x20, glyph));
    EXPECT_EQ(glyph.advance, 13);
    ASSERT_FALSE(font.getGlyph(0x8140, glyph));
    EXPECT_EQ(glyph.advance, 25);
    ASSERT_NE(glyph.bitmap, nullptr);
    EXPECT_EQ(glyph.bitmap[0], 7);

    // The full-width space of UTF-8 is U+3000, which no Shift_JIS table holds.
    font.setEncoding(2);
    ASSERT_FALSE(font.getGlyph(0x3000, glyph));
    EXPECT_EQ(glyph.advance, 25);
    EXPECT_TRUE(font.getGlyph(0x8140 + 1, glyph));  // an empty entry is no glyph
}

TEST_F(RenderedFontTest, MissingGlyphsAndRefusedOpens) {
    write("menu_24.rft", buildRft("rft1", {{'A', greyPng(12, 24)}, {'B', "not an image"}}));
    CRenderedFont font = makeFont();
    // Styles the file cannot draw go to the next kind.
    EXPECT_TRUE(font.open(face("menu"), 128, 24, true, false, false));
    EXPECT_TRUE(font.open(face("menu"), 128, 24, false, true, false));
    EXPECT_TRUE(font.open(face("menu"), 128, 24, false, false, true));
    EXPECT_TRUE(font.open(face("menu"), 128, 20, false, false, false));
    CFont::CGlyph glyph;
    EXPECT_TRUE(font.getGlyph('A', glyph));  // nothing open

    ASSERT_FALSE(font.open(face("menu"), 128, 24, false, false, false));
    EXPECT_TRUE(font.getGlyph('C', glyph));     // an empty entry
    EXPECT_TRUE(font.getGlyph('B', glyph));     // an image that does not decode
    EXPECT_TRUE(font.getGlyph(0x10, glyph));    // outside every range
    EXPECT_TRUE(font.getGlyph(0xFFFF, glyph));  // ditto
    EXPECT_FALSE(font.getGlyph('A', glyph));

    // A failed open keeps the file that was open.
    EXPECT_TRUE(font.open(face("nothing"), 128, 24, false, false, false));
    EXPECT_EQ(font.getFileName(), face("menu") + "_24.rft");
}

TEST_F(RenderedFontTest, HeaderOfVersionThree) {
    const std::string header =
        "[FONT]\r\nCHARSET=UTF-8\r\nSTRIKEOUT_SIZE=2\r\nSTRIKEOUT_POSITION=11\r\nUNDERSCORE_SIZE=1\r\n"
        "UNDERSCORE_POSITION=22\r\nCOLOR_32=1\r\n";
    write("utf_24.rft", buildRft("rft3", {{0, header}, {0x3042, greyPng(20, 24)}}, true));
    CRenderedFont font = makeFont();
    ASSERT_FALSE(font.open(face("utf"), 128, 24, false, false, false));
    EXPECT_EQ(font.getStrikeoutSize(), 2);
    EXPECT_EQ(font.getStrikeoutPosition(), 11);
    EXPECT_EQ(font.getUnderscoreSize(), 1);
    EXPECT_EQ(font.getUnderscorePosition(), 22);
    EXPECT_TRUE(font.isColor32());
    CFont::CGlyph glyph;
    ASSERT_FALSE(font.getGlyph(0x3042, glyph));
    EXPECT_EQ(glyph.width, 20);
    // Bytes per pixel come from the image, not from the header's colour flag.
    EXPECT_EQ(glyph.bytesPerPixel, 1);
    EXPECT_EQ(glyph.pitch, 20);

    // "utf-8" in lower case is not "UTF-8": the Shift_JIS table, where 0x82A0 is あ.
    write("lower_24.rft", buildRft("rft3", {{0, "[FONT]\nCHARSET=utf-8\n"}, {0x82A0, greyPng(21, 24)}}));
    ASSERT_FALSE(font.open(face("lower"), 128, 24, false, false, false));
    ASSERT_FALSE(font.getGlyph(0x82A0, glyph));
    EXPECT_EQ(glyph.width, 21);
    EXPECT_FALSE(font.isColor32());

    // No FONT section: no lines, not 32-bit, the Shift_JIS table.
    write("bare_24.rft", buildRft("rft3", {{0, "[OTHER]\nCOLOR_32=1\n"}, {'A', greyPng(9, 24)}}));
    ASSERT_FALSE(font.open(face("bare"), 128, 24, false, false, false));
    EXPECT_EQ(font.getUnderscoreSize(), 0);
    EXPECT_EQ(font.getStrikeoutSize(), 0);
    EXPECT_FALSE(font.isColor32());
    ASSERT_FALSE(font.getGlyph('A', glyph));
    EXPECT_EQ(glyph.width, 9);
}

TEST_F(RenderedFontTest, ColourGlyphsHaveFourBytesAPixel) {
    write("colour_24.rft",
          buildRft("rft2", {{'A', testing::pngImage(10, 24, ISurface::PIXEL_BITS_32, 0x80112233)}}));
    CRenderedFont font = makeFont();
    ASSERT_FALSE(font.open(face("colour"), 128, 24, false, false, false));
    EXPECT_TRUE(font.isColor32());
    CFont::CGlyph glyph;
    ASSERT_FALSE(font.getGlyph('A', glyph));
    EXPECT_EQ(glyph.bytesPerPixel, 4);
    EXPECT_EQ(glyph.pitch, 40);
    EXPECT_EQ(glyph.bitmap[0], 0x33);
    EXPECT_EQ(glyph.bitmap[3], 0x80);
}

TEST_F(RenderedFontTest, DamagedFilesFailCleanly) {
    const std::string good = buildRft("rft1", {{'A', greyPng(12, 24)}, {'B', greyPng(12, 24)}});
    const uint32_t entryA = *testing::rftEntryOffset("rft1", 'A');
    const uint32_t entryB = *testing::rftEntryOffset("rft1", 'B');

    // Cut inside the directory: the entry of 'A' is not there, so the file does not open.
    write("cut_24.rft", good.substr(0, entryA + 4));
    // A glyph whose data would run past the end of the file; another whose offset lies beyond it.
    std::string beyond = good;
    testing::putLittleEndian(beyond, entryB + 4, 0x7FFFFFF0);
    testing::putLittleEndian(beyond, entryA, 0xFFFFFFF0);
    write("beyond_24.rft", beyond);
    write("magic_24.rft", "rft9" + good.substr(4));
    write("short_24.rft", "rf");
    // An "rft3" whose header entry points past the end.
    std::string header = buildRft("rft3", {{0, "[FONT]\n"}, {'A', greyPng(12, 24)}});
    testing::putLittleEndian(header, 4, 0x10000000);
    write("header_24.rft", header);

    CRenderedFont font = makeFont();
    for (const char* name : {"cut", "beyond", "magic", "short", "header"}) {
        EXPECT_TRUE(font.open(face(name), 128, 24, false, false, false)) << name;
    }
    // A damaged entry that is not the one an open reads fails only its own glyph.
    std::string onlyB = good;
    testing::putLittleEndian(onlyB, entryB, static_cast<uint32_t>(good.size()));
    write("onlyb_24.rft", onlyB);
    ASSERT_FALSE(font.open(face("onlyb"), 128, 24, false, false, false));
    CFont::CGlyph glyph;
    EXPECT_FALSE(font.getGlyph('A', glyph));
    EXPECT_TRUE(font.getGlyph('B', glyph));
}

TEST_F(RenderedFontTest, AGlyphViewReadsOnlyItsGlyph) {
    const std::string data(60, 'g');
    write("view.rft", buildRft("rft1", {{'A', data}, {'B', std::string(5, 'h')}}));
    CRenderedFontFile view(files);
    EXPECT_TRUE(view.open(face("view.rft")));
    ASSERT_FALSE(view.openGlyph(face("view"), 'A'));
    EXPECT_EQ(view.getVersion(), 1);
    EXPECT_FALSE(view.isColor32());
    EXPECT_EQ(view.getSize(), 60);
    char buffer[100];
    EXPECT_EQ(view.read(buffer, sizeof buffer), 60u);
    EXPECT_EQ(view.tell(), 60);
    EXPECT_EQ(view.read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(std::string(buffer, 60), data);

    EXPECT_EQ(view.seek(10, 0), 0);
    EXPECT_EQ(view.tell(), 10);
    // A relative seek out of the glyph moves nothing.
    EXPECT_NE(view.seek(-11, 1), 0);
    EXPECT_NE(view.seek(51, 1), 0);
    EXPECT_EQ(view.tell(), 10);
    EXPECT_EQ(view.seek(-5, 2), 0);
    EXPECT_EQ(view.tell(), 55);

    // A clone reads the same glyph at its own position.
    std::shared_ptr<CFile> copy = view.clone(true);
    EXPECT_EQ(copy->getSize(), 60);
    EXPECT_EQ(copy->read(buffer, 10), 5u);
    EXPECT_EQ(view.tell(), 55);
    EXPECT_EQ(view.close(), 0);
    EXPECT_EQ(view.getSize(), 0);
    EXPECT_EQ(view.read(buffer, 1), 0u);
    EXPECT_EQ(view.tell(), -1);
    EXPECT_EQ(copy->tell(), 60);
}

}  // namespace
}  // namespace velorin
