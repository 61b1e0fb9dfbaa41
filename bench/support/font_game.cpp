/*
 * Sets up the font's game folder once and reports, instead of throwing, what went wrong. The
 * constructor copies the source font into the folder's fonts directory and keeps any failure in
 * error_. openFace then opens the face through the pack file factory by its game name and checks
 * that a glyph has a width. The first error sticks, so every later openFace call returns null at
 * once.
 */
#include "font_game.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "foundation/file_factory.h"

namespace velorin::bench {

namespace {

constexpr const char* kSystemFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

std::string sourceFont() {
    const char* other = std::getenv("VELORIN_BENCH_FONT");
    // An unset or empty variable falls back to the system font.
    return other && *other ? other : kSystemFont;
}

}  // namespace

CFontGame::CFontGame() {
    const std::string source = sourceFont();
    std::error_code error;
    std::filesystem::create_directories(game_.path() / "fonts", error);
    if (error || !std::filesystem::copy_file(source, osPath(), error)) {
        error_ = "cannot copy the font " + source + " into the game folder: " + error.message();
    }
}

std::string CFontGame::osPath() const { return (game_.path() / "fonts" / "gothic.ttf").string(); }

std::shared_ptr<CFreeTypeFont> CFontGame::openFace(uint8_t size) {
    if (!error_.empty()) return nullptr;
    auto font = std::make_shared<CFreeTypeFont>(std::make_shared<CVelorinPackFileFactory>());
    CFont::CGlyph glyph;
    // A nonzero result from open, or later from getGlyph, is taken as failure.
    if (font->open(kFace, 128, size, false, false, false)) {
        error_ = std::string("the face ") + kFace + " (a copy of " + sourceFont() + ") does not open";
    } else if (font->getGlyph('A', glyph) || glyph.advance <= 0) {
        error_ = std::string("the face ") + kFace + " draws no glyph with a width";
    }
    if (!error_.empty()) return nullptr;
    return font;
}

CFontGame& fontGame() {
    static CFontGame game;
    return game;
}

}  // namespace velorin::bench
