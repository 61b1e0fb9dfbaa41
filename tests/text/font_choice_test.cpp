#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "graphics/image_loaders.h"
#include "graphics/png_loader.h"
#include "platform/files/fs.h"
#include "support/rft_writer.h"
#include "support/temp_dir.h"
#include "text/font_renderer.h"
#include "text/freetype_font.h"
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
