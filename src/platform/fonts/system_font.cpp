#include "platform/fonts/system_font.h"

#include <map>

#include "platform/fonts/fonts.h"

namespace velorin::platform {
namespace {

// Installed font files by path, read once: a font is opened anew for every face, size and style a
// game asks for, and a Japanese font file is several megabytes.
std::shared_ptr<const std::vector<uint8_t>> installedFontBytes(const std::string& path) {
    static std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> files;
    auto found = files.find(path);
    if (found != files.end()) return found->second;
    std::vector<uint8_t> bytes;
    if (readFontFile(path, bytes).failed()) return nullptr;
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    files.emplace(path, shared);
    return shared;
}

}  // namespace

std::unique_ptr<SystemFont> SystemFont::open(const std::string& name, int cellHeight, bool bold,
                                             bool italic) {
    FontMatch match;
    if (matchSystemFont(name, bold, italic, match).failed()) return nullptr;
    std::unique_ptr<FontFace> face = FontFace::load(installedFontBytes(match.path), match.faceIndex);
    if (!face || face->setCellHeight(cellHeight).failed()) return nullptr;
    face->setSynthetic(match.embolden, match.oblique);
    return std::unique_ptr<SystemFont>(new SystemFont(std::move(face), match.family, match.substituted));
}

Outcome SystemFont::getMetrics(TextMetrics& metrics) const {
    metrics = TextMetrics();
    if (!face_->isScalable()) return Outcome::failure();
    const FontFace::Lines lines = face_->getLines();
    metrics.ascent = face_->getAscent();
    metrics.strikeoutSize = lines.strikeoutSize;
    metrics.strikeoutPosition = lines.strikeoutPosition;
    metrics.underscoreSize = lines.underscoreSize;
    metrics.underscorePosition = lines.underscorePosition;
    // The average character width of a font is taken as that of its "x".
    FontFace::Glyph x;
    if (face_->render(U'x', x).ok()) metrics.averageWidth = x.advance;
    return Outcome::success();
}

Outcome SystemFont::getGlyph(char32_t character, GlyphMetrics& metrics, std::vector<uint8_t>& levels) {
    FontFace::Glyph glyph;
    if (face_->render(character, glyph).failed() || glyph.width <= 0 || glyph.rows <= 0)
        return Outcome::failure();
    metrics.blackBoxX = glyph.width;
    metrics.blackBoxY = glyph.rows;
    metrics.originX = glyph.left;
    metrics.originY = glyph.top;
    metrics.cellIncX = glyph.advance;
    const size_t pitch = (static_cast<size_t>(glyph.width) + 3) / 4 * 4;
    levels.assign(pitch * static_cast<size_t>(glyph.rows), 0);
    for (int y = 0; y < glyph.rows; ++y) {
        const uint8_t* row = glyph.pixels + static_cast<size_t>(y) * static_cast<size_t>(glyph.pitch);
        for (int x = 0; x < glyph.width; ++x) {
            levels[static_cast<size_t>(y) * pitch + static_cast<size_t>(x)] =
                static_cast<uint8_t>((row[x] * 64 + 127) / 255);
        }
    }
    return Outcome::success();
}

}  // namespace velorin::platform
