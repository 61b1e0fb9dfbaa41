#include "platform/fonts/system_font.h"

#include <map>
#include <mutex>
#include <tuple>

#include "platform/fonts/fonts.h"

namespace velorin::platform {

struct SystemFont::SizedFace {
    std::unique_ptr<FontFace> face;
    // Taken once: the average width renders a glyph.
    SystemFont::TextMetrics metrics;
    bool outlines = false;
};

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

SystemFont::TextMetrics measure(FontFace& face) {
    SystemFont::TextMetrics metrics;
    const FontFace::Lines lines = face.getLines();
    metrics.ascent = face.getAscent();
    metrics.strikeoutSize = lines.strikeoutSize;
    metrics.strikeoutPosition = lines.strikeoutPosition;
    metrics.underscoreSize = lines.underscoreSize;
    metrics.underscorePosition = lines.underscorePosition;
    // The average character width of a font is taken as that of its "x".
    FontFace::Glyph x;
    if (face.render(U'x', x).ok()) metrics.averageWidth = x.advance;
    return metrics;
}

std::shared_ptr<SystemFont::SizedFace> makeSizedFace(const FontMatch& match, int cellHeight) {
    auto sized = std::make_shared<SystemFont::SizedFace>();
    sized->face = FontFace::load(installedFontBytes(match.path), match.faceIndex);
    if (!sized->face || sized->face->setCellHeight(cellHeight).failed()) return nullptr;
    sized->face->setSynthetic(match.embolden, match.oblique);
    sized->outlines = sized->face->isScalable();
    if (sized->outlines) sized->metrics = measure(*sized->face);
    return sized;
}

// The faces made so far by file, face index, cell height and the style made up for them. A page
// switches between its base and ruby sizes at every ruby group; a FreeType face costs more to make
// than the glyphs of such a group cost to draw.
std::shared_ptr<SystemFont::SizedFace> sizedFace(const FontMatch& match, int cellHeight) {
    using Key = std::tuple<std::string, int, int, bool, bool>;
    struct Kept {
        std::shared_ptr<SystemFont::SizedFace> face;
        uint64_t lastUse = 0;
    };
    static std::mutex guard;
    static std::map<Key, Kept> kept;
    static uint64_t uses = 0;
    // Enough for every size an ordinary page shows, so that a page going round its sizes makes no face
    // again (the oldest goes first); a face dropped while a font draws with it lives on with that font.
    constexpr size_t kMaxFaces = 64;
    Key key{match.path, match.faceIndex, cellHeight, match.embolden, match.oblique};
    std::lock_guard<std::mutex> lock(guard);
    auto found = kept.find(key);
    if (found == kept.end()) {
        std::shared_ptr<SystemFont::SizedFace> made = makeSizedFace(match, cellHeight);
        if (!made) return nullptr;
        if (kept.size() >= kMaxFaces) {
            auto oldest = kept.begin();
            for (auto at = kept.begin(); at != kept.end(); ++at)
                if (at->second.lastUse < oldest->second.lastUse) oldest = at;
            kept.erase(oldest);
        }
        found = kept.emplace(std::move(key), Kept{std::move(made)}).first;
    }
    found->second.lastUse = ++uses;
    return found->second.face;
}

}  // namespace

std::unique_ptr<SystemFont> SystemFont::open(const std::string& name, int cellHeight, bool bold,
                                             bool italic) {
    FontMatch match;
    if (matchSystemFont(name, bold, italic, match).failed()) return nullptr;
    std::shared_ptr<SizedFace> face = sizedFace(match, cellHeight);
    if (!face) return nullptr;
    return std::unique_ptr<SystemFont>(new SystemFont(std::move(face), match.family, match.substituted));
}

FontFace& SystemFont::getFace() { return *face_->face; }

Outcome SystemFont::getMetrics(TextMetrics& metrics) const {
    metrics = face_->outlines ? face_->metrics : TextMetrics();
    return Outcome::failureIf(!face_->outlines);
}

Outcome SystemFont::getGlyph(char32_t character, GlyphMetrics& metrics, std::vector<uint8_t>& levels) {
    FontFace::Glyph glyph;
    if (face_->face->render(character, glyph).failed() || glyph.width <= 0 || glyph.rows <= 0)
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
