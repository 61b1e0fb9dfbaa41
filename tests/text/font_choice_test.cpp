#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "graphics/image_loaders.h"
#include "graphics/png_loader.h"
#include "platform/files/fs.h"
#include "support/rft_writer.h"
#include "support/temp_dir.h"
#include "text/font_renderer.h"
#include "text/freetype_font.h"
#include "text/glyph_cache.h"
#include "text/glyph_images.h"
#include "text/rendered_font.h"
#include "text/system_font.h"
#include "text/text_property.h"

namespace velorin {
namespace {

// A game folder, current while the test runs, with a font file, a pre-rendered font "menu" at
// size 24, a damaged one "torn" and a file that is no font; and a renderer with a message
// layer's three font kinds.
class FontChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* gothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
        if (!std::filesystem::exists(gothic)) GTEST_SKIP() << "the IPA Gothic font is not installed";
        std::filesystem::create_directories(game.path() / "fonts");
        std::filesystem::copy_file(gothic, game.path() / "fonts" / "gothic.ttf");
        game.write("menu_24.rft", testing::buildRft("rft1", {{'A', testing::greyPng(11, 24)}}));
        game.write("torn_24.rft",
                   testing::buildRft("rft1", {{'A', testing::greyPng(11, 24)}}).substr(0, 100));
        game.write("fonts/broken.ttf", "no font");
        images->addLoader(std::make_shared<CPng>());
        renderer.setLogger([this](int level, const std::string& face, const std::string& text) {
            logged.push_back(std::to_string(level) + ": " + face + ": " + text);
        });
    }

    bool select(const std::string& face, uint8_t size, bool bold = false, bool italic = false) {
        return renderer.selectFont(face, 128, size, bold, italic, false, false, false);
    }
    template <class Kind>
    bool currentIs() const {
        return dynamic_cast<Kind*>(renderer.getCurrentFont()) != nullptr;
    }

    // The lines the renderer logs, as "level: text".
    std::vector<std::string> logged;
    testing::CurrentTempDir game;
    std::shared_ptr<CFileFactory> files = std::make_shared<CVelorinPackFileFactory>();
    std::shared_ptr<CImageLoaders> images = std::make_shared<CImageLoaders>(files);
    CFontRenderer renderer{makeMessageLayerFonts(files, images)};
};

TEST_F(FontChoiceTest, EachKindInTurn) {
    EXPECT_EQ(renderer.getCurrentFont(), nullptr);
    ASSERT_FALSE(select("fonts\\gothic.ttf", 24));
    EXPECT_TRUE(currentIs<CFreeTypeFont>());
    EXPECT_EQ(renderer.getFace(), "fonts\\gothic.ttf");
    EXPECT_EQ(renderer.getSize(), 24);
    // Bold and italic always go to the system font, even with a font file of that face.
    ASSERT_FALSE(select("fonts\\gothic.ttf", 24, true));
    EXPECT_TRUE(currentIs<CSystemFont>());
    EXPECT_EQ(renderer.getFlags(), CFontRenderer::FLAG_BOLD);
    ASSERT_FALSE(select("fonts\\gothic.ttf", 24, false, true));
    EXPECT_EQ(renderer.getFlags(), CFontRenderer::FLAG_ITALIC);
    EXPECT_TRUE(currentIs<CSystemFont>());

    // menu_24.rft draws size 24; there is no menu_20.rft, so size 20 is the system font's.
    ASSERT_FALSE(select("menu", 24));
    EXPECT_TRUE(currentIs<CRenderedFont>());
    CFont::CGlyph glyph;
    ASSERT_FALSE(renderer.getCurrentFont()->getGlyph('A', glyph));
    EXPECT_EQ(glyph.advance, 11);
    ASSERT_FALSE(select("menu", 20));
    EXPECT_TRUE(currentIs<CSystemFont>());
    ASSERT_FALSE(renderer.getCurrentFont()->getGlyph('A', glyph));
    EXPECT_GT(glyph.width, 0);

    // A face drawn by a font of another name says so, once: the bold font file's face and "menu" at 20.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "2: fonts\\gothic.ttf: a font file draws no bold or italic; \"IPAGothic\" draws it");
    EXPECT_TRUE(logged[1].starts_with("2: menu: no installed font has that name; \"")) << logged[1];

    // The default face is one of our aliases, which is no substitute.
    logged.clear();
    ASSERT_FALSE(select(defaultFaceName(), 24));
    EXPECT_EQ(logged, std::vector<std::string>{});

    // Bad input never ends without a font, and says why in one line, once: a file that is no font,
    // a torn pre-rendered file, a face nothing has, a font file that is not there (a path, whichever
    // separator, or a font file's name).
    for (const char* face :
         {"fonts\\broken.ttf", "torn", "no such face", "no such face", "fonts/missing.ttf", "missing.otf"}) {
        ASSERT_FALSE(select(face, 24)) << face;
        EXPECT_TRUE(currentIs<CSystemFont>()) << face;
        ASSERT_FALSE(renderer.getCurrentFont()->getGlyph(0x82A0, glyph)) << face;
        EXPECT_GT(glyph.width, 0) << face;
    }
    ASSERT_EQ(logged.size(), 5u);
    EXPECT_EQ(logged[0],
              "1: fonts\\broken.ttf: the file is not a font that can be read; \"IPAGothic\" draws it");
    EXPECT_TRUE(
        logged[1].starts_with("1: torn: pre-rendered font \"torn_24.rft\" is damaged; no installed font "
                              "has that name; \""))
        << logged[1];
    EXPECT_TRUE(logged[2].starts_with("2: no such face: no installed font has that name; \"")) << logged[2];
    EXPECT_EQ(logged[3], "1: fonts/missing.ttf: file not found; \"IPAGothic\" draws it");
    EXPECT_EQ(logged[4], "1: missing.otf: file not found; \"IPAGothic\" draws it");
}

// A page switches sizes and faces by turns: each switch chooses what a first choice does, and a file
// the game writes (or a folder it moves to) counts at the next switch.
TEST_F(FontChoiceTest, SwitchesChooseAsTheFirstTimeUntilTheFilesChange) {
    for (int round = 0; round < 3; ++round) {
        ASSERT_FALSE(select("menu", 24));
        EXPECT_TRUE(currentIs<CRenderedFont>()) << round;
        ASSERT_FALSE(select("menu", 10));
        EXPECT_TRUE(currentIs<CSystemFont>()) << round;
        ASSERT_FALSE(select("fonts\\gothic.ttf", 24));
        EXPECT_TRUE(currentIs<CFreeTypeFont>()) << round;
        ASSERT_FALSE(select("fonts\\later.ttf", 10));
        EXPECT_TRUE(currentIs<CSystemFont>()) << round;
    }

    // Files the game writes: a pre-rendered size and a font file that were missing.
    std::ifstream gothic(game.path() / "fonts" / "gothic.ttf", std::ios::binary);
    const std::string font{std::istreambuf_iterator<char>(gothic), std::istreambuf_iterator<char>()};
    const std::vector<std::pair<std::string, std::string>> written = {
        {"menu_10.rft", testing::buildRft("rft1", {{'A', testing::greyPng(5, 10)}})},
        {"fonts\\later.ttf", font}};
    for (const auto& [name, bytes] : written) {
        std::FILE* file = platform::openFile(name, "wb");
        ASSERT_NE(file, nullptr) << name;
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size()) << name;
        std::fclose(file);
    }
    ASSERT_FALSE(select("menu", 10));
    EXPECT_TRUE(currentIs<CRenderedFont>());
    ASSERT_FALSE(select("fonts\\later.ttf", 10));
    EXPECT_TRUE(currentIs<CFreeTypeFont>());

    // Another game folder, where neither is.
    testing::TempDir other;
    testing::CurrentDirectory inOther(other.path());
    ASSERT_FALSE(select("menu", 24));
    EXPECT_TRUE(currentIs<CSystemFont>());
}

// Font files another process adds, replaces (renamed over, or rewritten in place), renames and
// removes behind the engine's back, asked in their own letters and in others: each choice, and the
// glyph it draws, is what a fresh start chooses and draws.
TEST_F(FontChoiceTest, FilesChangedBehindTheBackChooseAsAFreshStart) {
    namespace fs = std::filesystem;
    const fs::path gothic = game.path() / "fonts" / "gothic.ttf";
    const fs::path proportional = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
    if (!fs::exists(proportional)) GTEST_SKIP() << "the IPA P Gothic font is not installed";
    const auto bytesOf = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    const std::string monospaced = bytesOf(gothic);
    const std::string spaced = bytesOf(proportional);
    const auto replace = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(game.path() / "replacement.tmp", std::ios::binary) << bytes;
        fs::rename(game.path() / "replacement.tmp", game.path() / name);
    };
    const auto rewrite = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(game.path() / name, std::ios::binary | std::ios::trunc) << bytes;
    };
    // The kind of font a renderer chose and the glyph of "A" it draws.
    const auto drawn = [](CFontRenderer& fonts, const std::string& face, uint8_t size) {
        if (fonts.selectFont(face, 128, size, false, false, false, false, false)) return std::string("none");
        CFont* font = fonts.getCurrentFont();
        const char* kind = dynamic_cast<CFreeTypeFont*>(font)   ? "file"
                           : dynamic_cast<CRenderedFont*>(font) ? "pre-rendered"
                                                                : "installed";
        CFont::CGlyph glyph;
        if (font->getGlyph('A', glyph)) return std::string(kind) + " without A";
        int64_t coverage = 0;
        for (int y = 0; y < glyph.height; ++y)
            for (int x = 0; x < glyph.width * glyph.bytesPerPixel; ++x)
                coverage += glyph.bitmap[y * glyph.pitch + x];
        // And the cell the renderer shows, which its glyph cache may keep from an earlier draw.
        const CFontRenderer::CClippedSurface cell = fonts.renderChar('A', 0xFFFFFF, 0, 0);
        int64_t shown = 0;
        for (int y = 0; !cell.isEmpty() && y < cell.rect.getHeight(); ++y)
            for (int x = 0; x < cell.rect.getWidth(); ++x)
                shown +=
                    cell.surface->getPixel(CPoint(cell.rect.getLeft() + x, cell.rect.getTop() + y)) >> 24;
        return std::string(kind) + " " + std::to_string(glyph.advance) + "x" + std::to_string(glyph.height) +
               " " + std::to_string(coverage) + ", shown " + std::to_string(cell.rect.getWidth()) + "x" +
               std::to_string(cell.rect.getHeight()) + " " + std::to_string(shown);
    };
    const std::vector<std::pair<std::string, uint8_t>> asked = {{"fonts\\gothic.ttf", 24},
                                                                {"FONTS\\Gothic.TTF", 30},
                                                                {"fonts\\later.ttf", 20},
                                                                {"Fonts\\LATER.ttf", 24},
                                                                {"fonts\\broken.ttf", 24},
                                                                {"menu", 10},
                                                                {"MENU", 24},
                                                                {"IPAGothic", 22}};
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"a font file added in other letters", [&] { replace("fonts/Later.TTF", monospaced); }},
        {"a font file replaced by another font", [&] { replace("fonts/gothic.ttf", spaced); }},
        {"a font file rewritten in place", [&] { rewrite("fonts/gothic.ttf", monospaced); }},
        {"a file that is no font made a font", [&] { rewrite("fonts/broken.ttf", spaced); }},
        {"pre-rendered files added, beside a font file and an installed family",
         [&] {
             replace("Menu_10.RFT", testing::buildRft("rft1", {{'A', testing::greyPng(5, 10)}}));
             replace("IPAGothic_22.rft", testing::buildRft("rft1", {{'A', testing::greyPng(9, 22)}}));
         }},
        {"a pre-rendered file replaced",
         [&] {
             replace("menu_24.rft", testing::buildRft("rft1", {{'A', testing::greyPng(13, 24)}}));
         }},
        {"a font file renamed away",
         [&] { fs::rename(game.path() / "fonts/Later.TTF", game.path() / "fonts/gone.ttf"); }},
        {"files removed",
         [&] {
             fs::remove(game.path() / "IPAGothic_22.rft");
             fs::remove(game.path() / "Menu_10.RFT");
             fs::remove(game.path() / "fonts/broken.ttf");
         }},
        {"the font folder renamed and made again",
         [&] {
             fs::rename(game.path() / "fonts", game.path() / "old fonts");
             fs::create_directory(game.path() / "Fonts");
             replace("Fonts/Gothic.ttf", spaced);
         }},
    };
    for (const auto& [change, make] : changes) {
        // Kept: the renderer that chose every face before the change.
        for (const auto& [face, size] : asked) (void)drawn(renderer, face, size);
        make();
        // Names no file answered are looked for again once the fonts hear of other processes'
        // changes, at the next tick of the file clock.
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::vector<std::string> kept;
        for (const auto& [face, size] : asked) kept.push_back(drawn(renderer, face, size));
        platform::clearPathCache();
        CFontRenderer fresh{makeMessageLayerFonts(files, images), nullptr, std::make_shared<CGlyphCache>()};
        for (size_t i = 0; i < asked.size(); ++i)
            EXPECT_EQ(kept[i], drawn(fresh, asked[i].first, asked[i].second))
                << change << ": " << asked[i].first;
    }
    // The changes were seen: the last font file is the proportional one.
    EXPECT_NE(drawn(renderer, "fonts\\gothic.ttf", 24), drawn(renderer, "FONTS\\later.TTF", 24));
}

// A font file has one face in the process, whichever layers and names open it: the faces alive are
// the files in use, however many layers switch between them.
TEST_F(FontChoiceTest, EachFontFileHasOneFaceForEveryLayer) {
    namespace fs = std::filesystem;
    for (const char* copy : {"a.ttf", "b.ttf", "c.ttf"})
        fs::copy_file(game.path() / "fonts" / "gothic.ttf", game.path() / "fonts" / copy);
    // A file changed in the clock tick it is opened in may change again unseen by its stamp, and gets a
    // face of its own; these are old enough.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::unique_ptr<CFontRenderer>> layers;
    for (int i = 0; i < 6; ++i)
        layers.push_back(std::make_unique<CFontRenderer>(makeMessageLayerFonts(files, images)));
    const std::vector<std::string> faces = {"fonts\\a.ttf", "FONTS\\B.TTF", "fonts\\c.ttf", "Fonts\\A.ttf"};
    for (int round = 0; round < 8; ++round) {
        for (size_t layer = 0; layer < layers.size(); ++layer) {
            const std::string& face = faces[(layer + size_t(round)) % faces.size()];
            ASSERT_FALSE(
                layers[layer]->selectFont(face, 128, uint8_t(16 + round), false, false, false, false, false));
            ASSERT_TRUE(dynamic_cast<CFreeTypeFont*>(layers[layer]->getCurrentFont())) << face;
            EXPECT_LE(CFreeTypeFont::getFaceCount(), 3u) << round;
        }
    }
    // "fonts\a.ttf" and "Fonts\A.ttf" are one file: every layer on it shares one face.
    for (size_t i = 0; i < layers.size(); ++i)
        ASSERT_FALSE(layers[i]->selectFont(faces[i % 2 ? 0 : 3], 128, 20, false, false, false, false, false));
    EXPECT_EQ(CFreeTypeFont::getFaceCount(), 1u);
    layers.clear();
    EXPECT_EQ(CFreeTypeFont::getFaceCount(), 0u);
}

TEST_F(FontChoiceTest, TheEncodingReachesEveryFont) {
    renderer.setEncoding(2);
    EXPECT_EQ(renderer.getCharCode("\xE3\x81\x82"), 0x3042);
    ASSERT_FALSE(select("fonts\\gothic.ttf", 24));
    EXPECT_EQ(renderer.getCurrentFont()->getEncoding(), 2);
    ASSERT_FALSE(select("any", 24));
    EXPECT_EQ(renderer.getCurrentFont()->getEncoding(), 2);
    renderer.setEncoding(0);
    EXPECT_EQ(renderer.getCharCode("\x82\xA0"), 0x82A0);
    EXPECT_EQ(renderer.getCurrentFont()->getEncoding(), 0);
}

TEST(FontRenderer, NoFontThatOpensKeepsTheCurrentOne) {
    // Fonts that open only the face they are made for.
    class COneFaceFont : public CFont {
    public:
        explicit COneFaceFont(std::string face) : face_(std::move(face)) {}
        bool open(const std::string& face, int, uint8_t, bool, bool, bool) override { return face != face_; }
        bool getGlyph(uint16_t, CGlyph&) override { return true; }

    private:
        std::string face_;
    };
    auto first = std::make_shared<COneFaceFont>("a");
    auto second = std::make_shared<COneFaceFont>("b");
    CFontRenderer renderer({first, second});
    ASSERT_FALSE(renderer.selectFont("b", 128, 24, false, false, true, true, false));
    EXPECT_EQ(renderer.getCurrentFont(), second.get());
    EXPECT_EQ(renderer.getFlags(), CFontRenderer::FLAG_UNDERLINE | CFontRenderer::FLAG_STRIKEOUT);
    renderer.setShadow(true);
    renderer.setOutline(true);
    EXPECT_TRUE(renderer.selectFont("c", 128, 30, true, false, false, false, false));
    EXPECT_EQ(renderer.getCurrentFont(), second.get());
    EXPECT_EQ(renderer.getFace(), "c");
    EXPECT_EQ(renderer.getFlags(),
              CFontRenderer::FLAG_BOLD | CFontRenderer::FLAG_SHADOW | CFontRenderer::FLAG_OUTLINE);
    ASSERT_FALSE(renderer.selectFont("a", 128, 24, false, false, false, false, false));
    EXPECT_EQ(renderer.getCurrentFont(), first.get());
}

}  // namespace
}  // namespace velorin
