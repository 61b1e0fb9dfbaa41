#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "foundation/file_factory.h"
#include "foundation/text.h"
#include "graphics/software/gdi_renderer.h"
#include "support/temp_dir.h"
#include "text/font_renderer.h"
#include "text/freetype_font.h"
#include "text/glyph_atlas.h"
#include "text/glyph_cache.h"

namespace velorin {
namespace {

using Grid = std::vector<std::vector<uint32_t>>;

// A font that hands out the glyphs it was given and fails every other code.
class CTinyFont : public CFont {
public:
    bool open(const std::string&, int, uint8_t pixelSize, bool, bool, bool) override {
        size = pixelSize;
        return false;
    }
    bool getGlyph(uint16_t code, CGlyph& glyph) override {
        ++asked;
        auto found = glyphs.find(code);
        if (found == glyphs.end()) return true;
        glyph = found->second;
        return false;
    }
    void setLines(int32_t underSize, int32_t underPosition, int32_t strikeSize, int32_t strikePosition) {
        underscoreSize = underSize;
        underscorePosition = underPosition;
        strikeoutSize = strikeSize;
        strikeoutPosition = strikePosition;
    }

    std::map<uint16_t, CGlyph> glyphs;
    int asked = 0;
};

// The 3 x 3 coverage bitmap of every pixel test, at (1, 1) in a 5 x 5 cell.
const uint8_t kCoverage[9] = {0, 128, 255, 64, 255, 16, 200, 0, 100};

CFont::CGlyph tinyGlyph(const uint8_t* bitmap = kCoverage, int32_t bytesPerPixel = 1) {
    CFont::CGlyph glyph;
    glyph.bitmap = bitmap;
    glyph.advance = 5;
    glyph.cellHeight = 5;
    glyph.left = 1;
    glyph.top = 1;
    glyph.width = 3;
    glyph.height = 3;
    glyph.bytesPerPixel = bytesPerPixel;
    glyph.pitch = 3 * bytesPerPixel;
    return glyph;
}

CFont::CGlyph sizedGlyph(int32_t advance, int32_t cellHeight) {
    CFont::CGlyph glyph;
    glyph.advance = advance;
    glyph.cellHeight = cellHeight;
    return glyph;
}

// Text, shadow and outline colours whose bytes all differ.
constexpr uint32_t kText = 0xFF8040;
constexpr uint32_t kShadow = 0x204060;
constexpr uint32_t kOutline = 0x10F080;

// The cell's pixels as 0xAARRGGBB, row by row.
Grid pixels(const CFontRenderer::CClippedSurface& cell) {
    Grid grid;
    for (int y = 0; y < cell.rect.getHeight(); ++y) {
        grid.emplace_back();
        for (int x = 0; x < cell.rect.getWidth(); ++x) {
            grid.back().push_back(
                cell.surface->getPixel(CPoint(cell.rect.getLeft() + x, cell.rect.getTop() + y)));
        }
    }
    return grid;
}

// A renderer over one tiny font, with a cache of its own so that every test starts from nothing.
class GlyphRendererTest : public ::testing::Test {
protected:
    void SetUp() override { font->glyphs['A'] = tinyGlyph(); }

    void select(const std::string& face, uint8_t size, uint32_t flags = 0) {
        select(renderer, face, size, flags);
    }
    static void select(CFontRenderer& which, const std::string& face, uint8_t size, uint32_t flags) {
        ASSERT_FALSE(which.selectFont(
            face, 128, size, flags & CFontRenderer::FLAG_BOLD, flags & CFontRenderer::FLAG_ITALIC,
            flags & CFontRenderer::FLAG_UNDERLINE, flags & CFontRenderer::FLAG_STRIKEOUT, false));
        which.setShadow(flags & CFontRenderer::FLAG_SHADOW);
        which.setOutline(flags & CFontRenderer::FLAG_OUTLINE);
    }
    CFontRenderer::CClippedSurface render(uint16_t code = 'A') {
        return renderer.renderChar(code, kText, kShadow, kOutline);
    }

    std::shared_ptr<CTinyFont> font = std::make_shared<CTinyFont>();
    std::shared_ptr<CGlyphCache> cache = std::make_shared<CGlyphCache>();
    CFontRenderer renderer{{font}, nullptr, cache};
};

// Expected cells worked out from the pass formulas. Text colour bytes (B, G, R) = (64, 128, 255),
// shadow (96, 64, 32), outline (128, 240, 16).
TEST_F(GlyphRendererTest, PassesOnATinyGlyph) {
    struct Case {
        const char* name;
        uint32_t flags;
        Grid expected;
    };
    const Case cases[] = {
        {"body alone: the text colour with the coverage as alpha, even where it is 0",
         0,
         {{0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000},
          {0x00000000, 0x00FF8040, 0x80FF8040, 0xFFFF8040, 0x00000000},
          {0x00000000, 0x40FF8040, 0xFFFF8040, 0x10FF8040, 0x00000000},
          {0x00000000, 0xC8FF8040, 0x00FF8040, 0x64FF8040, 0x00000000},
          {0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000}}},
        // (3, 2): shadow of coverage 128 = (48, 32, 16, 128); body coverage 16 over it: alpha
        // 16 + 128 x 239 / 256 = 135; blue (64 x 16 / 256 + 48 x 239 / 256) / (135 / 255) =
        // (4 + 44) / 0.5294 = 90.7 -> 90 (0x5A).
        {"shadow",
         CFontRenderer::FLAG_SHADOW,
         {{0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000},
          {0x00000000, 0x00000000, 0x80FD7F3F, 0xFFFE7F3F, 0x00000000, 0x00000000},
          {0x00000000, 0x40FB7F3F, 0xFFFE7F3F, 0x8736455A, 0xFF1F3F5F, 0x00000000},
          {0x00000000, 0xC8FD7F3F, 0x3F1C3C5D, 0xFE755852, 0x10020406, 0x00000000},
          {0x00000000, 0x00000000, 0xC819324B, 0x00000000, 0x640C1925, 0x00000000},
          {0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000}}},
        // (1, 2): the mask there is 64 (the neighbour of the body pixel of coverage 64), so
        // (128 x 64 / 256, 240 x 64 / 256, 16 x 64 / 256, 64) = (32, 60, 4, 64).
        {"outline",
         CFontRenderer::FLAG_OUTLINE,
         {{0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000},
          {0x00000000, 0x00000000, 0x80087840, 0xFF0FEF7F, 0xFF0FEF7F, 0xFF0FEF7F, 0x00000000},
          {0x00000000, 0x40043C20, 0xFE0EEE7E, 0xFE86B65F, 0xFFFE7F3F, 0xFF0FEF7F, 0x00000000},
          {0x00000000, 0xC80CBB64, 0xFE4AD26E, 0xFFFE7F3F, 0xFE1DE77A, 0xFF0FEF7F, 0x00000000},
          {0x00000000, 0xC80CBB64, 0xFECA974D, 0xFE0EEE7E, 0xFE6CC265, 0x64065D32, 0x00000000},
          {0x00000000, 0xC80CBB64, 0xC80CBB64, 0xC80CBB64, 0x64065D32, 0x64065D32, 0x00000000},
          {0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000}}},
        {"shadow and outline",
         CFontRenderer::FLAG_SHADOW | CFontRenderer::FLAG_OUTLINE,
         {{0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000},
          {0x00000000, 0x00000000, 0x80087840, 0xFF0FEF7F, 0xFF0FEF7F, 0xFF0FEF7F, 0x00000000, 0x00000000},
          {0x00000000, 0x40043C20, 0xFE0EEE7E, 0xFE86B65F, 0xFFFE7F3F, 0xFF0FEF7F, 0x00000000, 0x00000000},
          {0x00000000, 0xC80CBB64, 0xFE4AD26E, 0xFFFE7F3F, 0xFE1DE77A, 0xFF0FEF7F, 0x00000000, 0x00000000},
          {0x00000000, 0xC80CBB64, 0xFECA974D, 0xFE0EEE7E, 0xFE6CC265, 0xB10F704F, 0xFE1E3E5E, 0x00000000},
          {0x00000000, 0xC80CBB64, 0xC80CBB64, 0xC80CBB64, 0x8A0A6640, 0xFE18836B, 0x0F010305, 0x00000000},
          {0x00000000, 0x00000000, 0x00000000, 0x00000000, 0xC718314A, 0x00000000, 0x630B1824, 0x00000000},
          {0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select("tiny", 5, c.flags);
        const CFontRenderer::CClippedSurface cell = render();
        ASSERT_FALSE(cell.isEmpty());
        EXPECT_EQ(pixels(cell), c.expected);
    }
}

// Underline row 4 and strike-out row 2 of the glyph's cell, thickness 1.
TEST_F(GlyphRendererTest, LinesCrossTheWholeCell) {
    font->setLines(1, 4, 1, 2);
    select("tiny", 5, CFontRenderer::FLAG_UNDERLINE);
    const Grid underlined = pixels(render());
    ASSERT_EQ(underlined.size(), 5u);
    EXPECT_EQ(underlined[4], std::vector<uint32_t>(5, 0xFFFF8040));
    EXPECT_EQ(underlined[1][2], 0x80FF8040u);

    // Shadow lines 1 + 2 lower (rows 7 and 5), outline mask rows r and r + 2 (4, 6 and 2, 4), the
    // text's own lines 1 lower (5 and 3), in that order, each over all 8 columns.
    select("tiny", 5,
           CFontRenderer::FLAG_UNDERLINE | CFontRenderer::FLAG_STRIKEOUT | CFontRenderer::FLAG_SHADOW |
               CFontRenderer::FLAG_OUTLINE);
    const Grid both = pixels(render());
    ASSERT_EQ(both.size(), 8u);
    const uint32_t text = 0xFFFF8040, outline = 0xFF0FEF7F;
    EXPECT_EQ(both[2], (std::vector<uint32_t>{outline, outline, 0xFE0EEE7E, 0xFE86B65F, 0xFFFE7F3F, outline,
                                              outline, outline}));
    EXPECT_EQ(both[3], std::vector<uint32_t>(8, text));
    EXPECT_EQ(both[4], (std::vector<uint32_t>{outline, outline, 0xFECA974D, 0xFE0EEE7E, 0xFE6CC265, outline,
                                              outline, outline}));
    EXPECT_EQ(both[5], std::vector<uint32_t>(8, text));
    EXPECT_EQ(both[6], std::vector<uint32_t>(8, outline));
    // The shadow's underline, then the body pass over it with coverage 0 (alpha 255 x 255 / 256).
    EXPECT_EQ(both[7], std::vector<uint32_t>(8, 0xFE1F3F5F));
}

TEST_F(GlyphRendererTest, LinesOutsideTheCell) {
    // A line whose first row lies above the cell is not drawn; one that runs past the bottom stops
    // there.
    font->setLines(3, 4, 2, -1);
    select("tiny", 5, CFontRenderer::FLAG_UNDERLINE | CFontRenderer::FLAG_STRIKEOUT);
    const Grid grid = pixels(render());
    ASSERT_EQ(grid.size(), 5u);
    for (int y = 0; y < 4; ++y) EXPECT_NE(grid[y][0], 0xFFFF8040u) << "row " << y;
    EXPECT_EQ(grid[4], std::vector<uint32_t>(5, 0xFFFF8040));
}

TEST_F(GlyphRendererTest, AnUnderlineAtOrBelowTheBottomEndsOnTheLastRows) {
    const uint32_t text = 0xFFFF8040;
    for (const int32_t position : {5, 9}) {
        font->setLines(2, position, 0, 0);
        select("tiny", 5, CFontRenderer::FLAG_UNDERLINE);
        const Grid grid = pixels(render());
        ASSERT_EQ(grid.size(), 5u);
        EXPECT_NE(grid[2][0], text) << position;
        EXPECT_EQ(grid[3], std::vector<uint32_t>(5, text)) << position;
        EXPECT_EQ(grid[4], std::vector<uint32_t>(5, text)) << position;
    }
    // With a shadow the line keeps its place in the character's cell, the shadow's line one row lower.
    font->setLines(1, 5, 0, 0);
    select("tiny", 5, CFontRenderer::FLAG_UNDERLINE | CFontRenderer::FLAG_SHADOW);
    const Grid shadowed = pixels(render());
    ASSERT_EQ(shadowed.size(), 6u);
    EXPECT_EQ(shadowed[4], std::vector<uint32_t>(6, text));
    EXPECT_EQ(shadowed[5], std::vector<uint32_t>(6, 0xFF204060u));
}

TEST_F(GlyphRendererTest, ColourGlyphs) {
    // A colour glyph (B, G, R, A) whose first row holds an opaque pixel and a faint bright one.
    uint8_t colour[4 * 9] = {};
    const uint8_t firstRow[8] = {10, 20, 30, 255, 200, 220, 240, 40};
    std::copy(firstRow, firstRow + 8, colour);
    font->glyphs['C'] = tinyGlyph(colour, 4);
    select("tiny", 5);
    const Grid plain = pixels(render('C'));
    EXPECT_EQ(plain[1][1], 0xFF1E140Au);
    EXPECT_EQ(plain[1][2], 0x28F0DCC8u);

    // With outline the glyph's own colour is blended: at (3, 2) the mask is 255 (a neighbour of
    // the opaque pixel), so the outline is (127, 239, 15, 255); the faint pixel (a = 40, n = 215)
    // gives alpha 40 + 255 x 215 / 256 = 254 and blue (200 x 40 / 256 + 127 x 215 / 256) /
    // (254 / 255) = (31 + 106) / 0.99608 = 137.5 -> 137 (0x89); green (34 + 200) -> 234, red
    // (37 + 12) -> 49.
    select("tiny", 5, CFontRenderer::FLAG_OUTLINE);
    const Grid outlined = pixels(render('C'));
    EXPECT_EQ(outlined[2][3], 0xFE31EA89u);
}

TEST_F(GlyphRendererTest, Spaces) {
    // These spaces have pixels, so that drawing them would show.
    font->glyphs[0x20] = tinyGlyph();
    font->glyphs[0x8140] = tinyGlyph();
    select("tiny", 5, CFontRenderer::FLAG_SHADOW);
    const Grid blank(6, std::vector<uint32_t>(6, 0));
    EXPECT_EQ(pixels(render(0x20)), blank);
    renderer.setEncoding(kCharsetShiftJis);
    EXPECT_EQ(pixels(render(0x8140)), blank);
    renderer.setEncoding(kCharsetUtf8);
    EXPECT_NE(pixels(renderer.renderChar(0x8140, 0x000001, kShadow, kOutline)), blank)
        << "0x8140 is no space in UTF-8";

    // A space as fonts give it, without pixels: underlined, only the line shows.
    font->glyphs[0x3000] = sizedGlyph(5, 5);
    font->setLines(1, 4, 0, 0);
    select("tiny", 5, CFontRenderer::FLAG_UNDERLINE);
    Grid underlined(5, std::vector<uint32_t>(5, 0));
    underlined[4] = std::vector<uint32_t>(5, 0xFFFF8040);
    EXPECT_EQ(pixels(render(0x3000)), underlined);
}

TEST_F(GlyphRendererTest, CellSizes) {
    font->glyphs['W'] = sizedGlyph(12, 24);
    const struct {
        uint32_t flags;
        int width, height;
    } cases[] = {
        {0, 12, 24},
        {CFontRenderer::FLAG_SHADOW | CFontRenderer::FLAG_OUTLINE, 15, 27},
        {CFontRenderer::FLAG_SHADOW, 13, 25},
        {CFontRenderer::FLAG_OUTLINE, 14, 26},
    };
    for (const auto& c : cases) {
        select("tiny", 24, c.flags);
        const CFontRenderer::CClippedSurface cell = render('W');
        EXPECT_EQ(cell.rect.getWidth(), c.width) << c.flags;
        EXPECT_EQ(cell.rect.getHeight(), c.height) << c.flags;
    }
}

TEST_F(GlyphRendererTest, SharedCellsAndDistinctKeys) {
    select("tiny", 5);
    const CFontRenderer::CClippedSurface first = render();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(font->asked, 1);

    // Another message layer with other fonts but the same face name, size, style and colours.
    auto other = std::make_shared<CTinyFont>();
    other->glyphs['A'] = tinyGlyph();
    CFontRenderer second({other}, nullptr, cache);
    select(second, "tiny", 5, 0);
    const CFontRenderer::CClippedSurface again = second.renderChar('A', kText, kShadow, kOutline);
    EXPECT_EQ(again.surface, first.surface);
    EXPECT_TRUE(again.rect.equals(first.rect));
    EXPECT_EQ(other->asked, 0);

    // Each of these differs from the first request in one part of the key.
    const size_t before = cache->size();
    EXPECT_FALSE(renderer.renderChar('A', 0x000001, kShadow, kOutline).rect.equals(first.rect));
    EXPECT_FALSE(renderer.renderChar('A', kText, 0x000001, kOutline).rect.equals(first.rect));
    EXPECT_FALSE(renderer.renderChar('A', kText, kShadow, 0x000001).rect.equals(first.rect));
    select("other face", 5);
    EXPECT_FALSE(render().rect.equals(first.rect));
    select("tiny", 6);
    EXPECT_FALSE(render().rect.equals(first.rect));
    select("tiny", 5, CFontRenderer::FLAG_BOLD);
    EXPECT_FALSE(render().rect.equals(first.rect));
    EXPECT_EQ(cache->size(), before + 6);
}

TEST_F(GlyphRendererTest, NothingToRender) {
    EXPECT_TRUE(render().isEmpty()) << "no current font";
    select("tiny", 24);
    EXPECT_TRUE(render(0).isEmpty());
    EXPECT_EQ(font->asked, 0);

    // A glyph the font cannot give is asked for again every time, and makes no page.
    for (int i = 1; i <= 2; ++i) {
        const CFontRenderer::CClippedSurface none = render('?');
        EXPECT_TRUE(none.isEmpty());
        EXPECT_FALSE(none.isZeroCell());
        EXPECT_EQ(font->asked, i);
    }
    EXPECT_EQ(cache->size(), 0u);
    EXPECT_EQ(cache->getByteCount(), 0);
}

TEST_F(GlyphRendererTest, ZeroWidthCharacters) {
    // A zero-width character shows no page: the caller advances by its kerning only.
    font->glyphs[0xFEFF] = sizedGlyph(0, 24);
    select("tiny", 24);
    const CFontRenderer::CClippedSurface cell = render(0xFEFF);
    EXPECT_TRUE(cell.isEmpty());
    EXPECT_TRUE(cell.isZeroCell());
    EXPECT_EQ(cache->getByteCount(), 0);
    // It is a glyph all the same: kept, not asked for again.
    EXPECT_TRUE(render(0xFEFF).isZeroCell());
    EXPECT_EQ(font->asked, 1);
}

TEST_F(GlyphRendererTest, SizeBandsAndPageBytes) {
    font->glyphs['W'] = sizedGlyph(12, 24);
    select("tiny", 24);
    const CFontRenderer::CClippedSurface small = render('W');
    EXPECT_EQ(cache->getByteCount(), 1048576);
    select("tiny", 30);
    const CFontRenderer::CClippedSurface larger = render('W');
    EXPECT_EQ(larger.surface, small.surface) << "24 and 30 share band 3";
    EXPECT_EQ(larger.rect.getLeft(), 13);
    EXPECT_EQ(cache->getByteCount(), 1048576);
    select("tiny", 32);
    EXPECT_NE(render('W').surface, small.surface) << "32 is band 4";
    EXPECT_EQ(cache->getByteCount(), 2 * 1048576);
}

TEST_F(GlyphRendererTest, CellLargerThanAPage) {
    font->glyphs['W'] = sizedGlyph(12, 24);
    font->glyphs['L'] = sizedGlyph(600, 24);
    select("tiny", 24);
    const CFontRenderer::CClippedSurface before = render('W');
    const CFontRenderer::CClippedSurface wide = render('L');
    ASSERT_FALSE(wide.isEmpty());
    EXPECT_NE(wide.surface, before.surface);
    EXPECT_EQ(wide.surface->getWidth(), 600);
    EXPECT_EQ(wide.surface->getHeight(), 24);
    EXPECT_EQ(wide.rect.getLeft(), 0);
    EXPECT_EQ(cache->getByteCount(), 1048576 + 600 * 24 * 4);
    // The shelves go on where they were.
    const CFontRenderer::CClippedSurface after = render('A');
    EXPECT_EQ(after.surface, before.surface);
    EXPECT_EQ(after.rect.getLeft(), 13);
}

TEST(GlyphAtlasTest, ShelfPacking) {
    int64_t bytes = 0;
    CFontRenderer::CAtlas atlas(nullptr, 512, 512, &bytes);
    EXPECT_EQ(bytes, 1048576);
    const int heights[] = {20, 30, 25, 10, 30, 15};
    std::vector<CFontRenderer::CClippedSurface> cells;
    for (int h : heights) cells.push_back(atlas.allocate(100, h));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cells[i].rect.getLeft(), 101 * i);
        EXPECT_EQ(cells[i].rect.getTop(), 0);
    }
    EXPECT_EQ(cells[5].rect.getLeft(), 0);
    EXPECT_EQ(cells[5].rect.getTop(), 31) << "below the tallest cell of the first shelf and a gap";
    EXPECT_EQ(cells[5].rect.getHeight(), 15);

    // Shelves of 100 rows: 5 fit (0, 101, ..., 404 would end at 504), the next starts a page.
    CFontRenderer::CAtlas pages(nullptr, 512, 512, &bytes);
    const std::shared_ptr<ISurface> first = pages.getSurface();
    CFontRenderer::CClippedSurface cell;
    for (int shelf = 0; shelf < 5; ++shelf) {
        cell = pages.allocate(512, 100);
        EXPECT_EQ(cell.rect.getTop(), 101 * shelf);
    }
    EXPECT_EQ(cell.surface, first);
    cell = pages.allocate(512, 100);
    EXPECT_NE(cell.surface, first);
    EXPECT_EQ(cell.rect.getTop(), 0);
    EXPECT_EQ(bytes, 3 * 1048576);
    // The full page lives on through its cells.
    EXPECT_EQ(first->getWidth(), 512);
}

// A page surface that records how it was written.
class CRecordingSurface : public CSurface {
public:
    void lock() override { ++locks; }
    void unlock() override {
        EXPECT_GT(locks, unlocks);
        ++unlocks;
    }
    void commitPixels() override {
        EXPECT_GT(locks, unlocks) << "pixels are committed while locked";
        ++commits;
    }
    int locks = 0, unlocks = 0, commits = 0;
};

class CRecordingRenderer : public CGdiRenderer {
public:
    std::shared_ptr<CSurface> createSurface() override {
        made = std::make_shared<CRecordingSurface>();
        return made;
    }
    std::shared_ptr<CRecordingSurface> made;
};

TEST_F(GlyphRendererTest, PagesComeFromTheGraphicsRendererAndMarkEachWrite) {
    auto graphics = std::make_shared<CRecordingRenderer>();
    CFontRenderer drawing({font}, graphics, cache);
    select(drawing, "tiny", 5, 0);
    const CFontRenderer::CClippedSurface cell = drawing.renderChar('A', kText, kShadow, kOutline);
    ASSERT_TRUE(graphics->made);
    EXPECT_EQ(cell.surface, graphics->made);
    // Once to clear the new page, once for the glyph.
    EXPECT_EQ(graphics->made->commits, 2);
    EXPECT_EQ(graphics->made->unlocks, 2);
    (void)drawing.renderChar('A', kText, kShadow, kOutline);
    EXPECT_EQ(graphics->made->commits, 2) << "a cache hit writes nothing";
}

// A kanji from a real font file: its cell is the font's advance by the size, the glyph's coverage
// lands inside it and nowhere else on the page.
TEST(GlyphRendererFontTest, KanjiFromAFontFile) {
    const char* gothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    if (!std::filesystem::exists(gothic)) GTEST_SKIP() << "the IPA Gothic font is not installed";
    testing::CurrentTempDir game;
    std::filesystem::copy_file(gothic, game.path() / "gothic.ttf");
    auto font = std::make_shared<CFreeTypeFont>(std::make_shared<CVelorinPackFileFactory>());
    CFontRenderer renderer({font}, nullptr, std::make_shared<CGlyphCache>());
    renderer.setEncoding(kCharsetShiftJis);
    ASSERT_FALSE(renderer.selectFont("gothic.ttf", 128, 24, false, false, false, false, false));
    const uint16_t kanji = 0x8E9A;  // 字
    CFont::CGlyph glyph;
    ASSERT_FALSE(font->getGlyph(kanji, glyph));
    const CFontRenderer::CClippedSurface cell = renderer.renderChar(kanji, 0xFFFFFF, 0, 0);
    ASSERT_FALSE(cell.isEmpty());
    EXPECT_EQ(cell.rect.getWidth(), glyph.advance);
    EXPECT_EQ(cell.rect.getHeight(), 24);
    uint32_t inside = 0, outside = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint32_t alpha = cell.surface->getPixel(CPoint(x, y)) >> 24;
            const bool inCell = cell.rect.getLeft() <= x && x <= cell.rect.getRight() &&
                                cell.rect.getTop() <= y && y <= cell.rect.getBottom();
            (inCell ? inside : outside) += alpha;
        }
    }
    EXPECT_GT(inside, 24u * 255u);
    EXPECT_EQ(outside, 0u);
}

}  // namespace
}  // namespace velorin
