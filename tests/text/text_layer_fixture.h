#pragma once
// A message layer on a pre-rendered test font of exact sizes, drawn by a software renderer without
// a window, with its own tween registry.
//
// The face "tfix" has three sizes: 24 (full-width characters 24 wide, ASCII 10 wide), 16 (16 wide)
// and 8 (8 wide); every glyph is as high as its size. Glyphs are a frame with a diagonal stroke
// whose shade follows the code, so that a picture shows which glyph went where. Texts are written
// in UTF-8 here and handed to the layer in Shift_JIS.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "display/layer.h"
#include "display/tween_registry.h"
#include "graphics/image_loaders.h"
#include "graphics/png_loader.h"
#include "graphics/png_writer.h"
#include "graphics/software/gdi_renderer.h"
#include "platform/system/charset.h"
#include "support/glyph_png.h"
#include "support/rft_writer.h"
#include "support/temp_dir.h"
#include "text/font_renderer.h"
#include "text/rendered_font.h"
#include "text/text_char.h"
#include "text/text_property.h"

namespace velorin::testing {

// UTF-8 source text as Shift_JIS bytes.
inline std::string sjis(const std::string& utf8) {
    return platform::convertCharsetLenient(utf8, "UTF-8", "CP932", "?");
}

// Every character the layout tests print.
inline const char* kFixtureChars =
    "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
    "がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽっゃゅょ"
    "漢字日本語文章読書夜空星月雨風花森海山川道町家人心光音声時間朝昼春夏秋冬"
    "、。，．・：；！？」』）｝〕］】「『（｛〔［【　";

inline std::string fixtureFont(int size) {
    std::map<uint32_t, std::string> glyphs;
    const std::string wide = sjis(kFixtureChars);
    for (size_t i = 0; i + 1 < wide.size(); i += 2) {
        const uint32_t code = uint32_t(uint8_t(wide[i])) << 8 | uint8_t(wide[i + 1]);
        glyphs[code] = glyphPng(size, size, code);
    }
    const int narrow = size == 24 ? 10 : size;
    for (uint32_t c = 0x21; c <= 0x7E; ++c) glyphs[c] = glyphPng(narrow, size, c);
    return buildRft("rft1", glyphs);
}

class TextLayerTest : public ::testing::Test {
protected:
    TextLayerTest() {
        images->addLoader(std::make_shared<CPng>());
        static const std::string font24 = fixtureFont(24);
        static const std::string font16 = fixtureFont(16);
        static const std::string font8 = fixtureFont(8);
        dir.write("tfix_24.rft", font24);
        dir.write("tfix_16.rft", font16);
        dir.write("tfix_8.rft", font8);
        renderer->setLayerFactory(&CLayer::create);
        layer = makeLayer();
    }

    // A message layer of class T (CTextLayer or a derived one) on the fixture font.
    template <class T = CTextLayer>
    std::shared_ptr<T> makeLayer() {
        auto fonts = std::make_shared<CFontRenderer>(
            std::vector<std::shared_ptr<CFont>>{std::make_shared<CRenderedFont>(images, files)}, renderer);
        auto made = std::make_shared<T>(fonts, renderer);
        made->setTweenRegistry(&tweens);
        CTextLayer::CProperty& style = made->getProperty();
        style.face = face();
        style.rubyface = face();
        style.rubysize = 0;
        return made;
    }

    // A face of the game: the scratch folder is the current one, as the game folder is in a run.
    std::string face() const { return "tfix"; }
    CTextLayer::CProperty& style() { return layer->getProperty(); }
    int32_t print(const std::string& utf8) { return layer->printTextNoRest(sjis(utf8).c_str()); }

    // The page as text: lines split by " /", each block as its characters (ruby in brackets, an
    // indent block "_") followed by "@" and its x in the line; lays the page out first.
    std::string dump(const std::vector<CTextLayer::LinePtr>& lines) {
        layer->layoutLines();
        std::string text;
        for (size_t l = 0; l < lines.size(); ++l) {
            if (l) text += " /";
            for (const CTextLayer::BlockPtr& block : lines[l]->getBlocks()) {
                text += " ";
                if (block->getBaseChars().empty()) text += "_";
                for (const auto& c : block->getBaseChars()) text += nameOf(*c);
                if (!block->getRubyChars().empty()) {
                    text += "(";
                    for (const auto& c : block->getRubyChars()) text += nameOf(*c);
                    text += ")";
                }
                text += "@" + std::to_string(block->getLineX());
            }
        }
        return text;
    }
    std::string dump() { return dump(layer->getLines()); }

    // The character a glyph shows, found by its image among the layer's own images of every
    // character of the fixture font in every size.
    std::string nameOf(const CTextLayer::COneBlock::COneChar& c) {
        if (!c.getGlyphLayer()) return "?";
        const CFontRenderer::CClippedSurface image(c.getGlyphLayer()->getSurface(),
                                                   c.getGlyphLayer()->getClip());
        auto found = names_.find(key(image));
        if (found == names_.end()) {
            nameGlyphs();
            found = names_.find(key(image));
        }
        return found == names_.end() ? "?" : found->second;
    }

    void nameGlyphs() {
        const std::shared_ptr<CFontRenderer>& fonts = layer->getFontRenderer();
        for (uint8_t size : {24, 16, 8}) {
            (void)fonts->selectFont(face(), 128, size, false, false, false, false, false);
            for (size_t i = 0; kFixtureChars[i];) {
                const auto lead = uint8_t(kFixtureChars[i]);
                const size_t length = lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
                const std::string utf8(kFixtureChars + i, length);
                names_[key(cellOf(fonts->getCharCode(sjis(utf8))))] = utf8;
                i += length;
            }
            for (char a = 0x20; a <= 0x7E; ++a) names_[key(cellOf(uint16_t(a)))] = std::string(1, a);
        }
    }

    CFontRenderer::CClippedSurface cellOf(uint16_t code) {
        const CTextLayer::CProperty& s = style();
        return layer->getFontRenderer()->renderChar(code, s.color, s.shadowcolor, s.outlinecolor);
    }

    static std::tuple<const void*, int, int> key(const CFontRenderer::CClippedSurface& image) {
        return {image.surface.get(), image.rect.getX(), image.rect.getY()};
    }

    ::velorin::testing::CurrentTempDir dir;
    std::shared_ptr<CFileFactory> files = std::make_shared<CFileFactory>();
    std::shared_ptr<CImageLoaders> images = std::make_shared<CImageLoaders>(files);
    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    CTweenRegistry tweens;
    std::shared_ptr<CTextLayer> layer;
    std::map<std::tuple<const void*, int, int>, std::string> names_;
};

}  // namespace velorin::testing
