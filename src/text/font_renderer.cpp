/*
 * Renders a message layer's characters into shared cached cells. selectFont tries the font list in
 * order until one opens, makes it current and interns a face id from the face name, that font's
 * place in the list and its face source. renderChar builds a cache key from that id, the three
 * colours and the packed flags, size and code, and returns the cached cell or draws one. Drawing
 * checks and grows the glyph's cell, reserves room in the atlas of the current size and paints it
 * with drawGlyphCell. No cell is drawn until some selectFont has succeeded.
 */
#include "text/font_renderer.h"

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <set>

#include "foundation/text.h"
#include "graphics/graphics_renderer.h"
#include "graphics/image_loaders.h"
#include "graphics/surface_lock.h"
#include "text/char_code.h"
#include "text/freetype_font.h"
#include "text/glyph_atlas.h"
#include "text/glyph_cache.h"
#include "text/glyph_passes.h"
#include "text/rendered_font.h"
#include "text/system_font.h"

namespace velorin {
namespace {

// Whether a font's glyph can be drawn into its own cell: a bitmap of a known kind whose rows hold
// its width. The cell is grown to hold the bitmap, so that no pass writes outside it.
bool fitGlyph(CFont::CGlyph& glyph) {
    // A negative offset or size can't be placed in a cell, so it is refused before any sum below.
    if (glyph.left < 0 || glyph.top < 0 || glyph.width < 0 || glyph.height < 0) return false;
    if (glyph.bitmap && glyph.width > 0 && glyph.height > 0) {
        if (glyph.bytesPerPixel != 1 && glyph.bytesPerPixel != 4) return false;
        // A negative pitch is accepted; its magnitude must hold a row, e.g. a 4-byte glyph 10 wide
        // needs at least 40.
        if (std::llabs(int64_t(glyph.pitch)) < int64_t(glyph.width) * glyph.bytesPerPixel) return false;
    }
    // Far beyond any page; the bound keeps the cell's sizes from overflowing.
    constexpr int64_t kLargest = std::numeric_limits<int32_t>::max() / 2;
    const int64_t right = int64_t(glyph.left) + glyph.width;
    const int64_t bottom = int64_t(glyph.top) + glyph.height;
    if (right > kLargest || bottom > kLargest || glyph.advance > kLargest || glyph.cellHeight > kLargest) {
        return false;
    }
    // A bitmap at left 2 and 9 wide with advance 10 gets advance 11.
    if (glyph.advance < right) glyph.advance = int32_t(right);
    if (glyph.cellHeight < bottom) glyph.cellHeight = int32_t(bottom);
    return true;
}

// The lines told already, each after its face.
std::set<std::string>& toldFaces() {
    // Shared by every renderer, so a line is logged once per process however many layers select
    // the face.
    static std::set<std::string> told;
    return told;
}

}  // namespace

CFontRenderer::CFontRenderer(std::vector<std::shared_ptr<CFont>> fonts,
                             std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CGlyphCache> cache)
    : fonts_(std::move(fonts)),
      renderer_(std::move(renderer)),
      cache_(cache ? std::move(cache) : CGlyphCache::process()),
      faceId_(CGlyphCache::internFace(face_)) {}

CFontRenderer::~CFontRenderer() = default;

bool CFontRenderer::selectFont(const std::string& face, int charset, uint8_t size, bool bold, bool italic,
                               bool underline, bool strikeout, bool mono) {
    // These are stored before any font is tried, so they change even when every font refuses.
    face_ = face;
    size_ = size;
    setFlag(FLAG_BOLD, bold);
    setFlag(FLAG_ITALIC, italic);
    setFlag(FLAG_UNDERLINE, underline);
    setFlag(FLAG_STRIKEOUT, strikeout);
    // What the fonts tried say becomes one line: why a file failed, then who draws the face.
    std::string said;
    // Stays 2 (warning) unless a font that refused also complained, which makes it 1 (error).
    int level = 2;
    bool opened = false;
    for (const std::shared_ptr<CFont>& font : fonts_) {
        const bool failed = font->open(face, charset, size, bold, italic, mono);
        if (const std::string& complaint = font->getComplaint(); !complaint.empty()) {
            // A refusal is an error only when it was bad input; a drawn substitute is worth a warning.
            if (failed) level = 1;
            said += said.empty() ? complaint : "; " + complaint;
        }
        if (!failed) {
            current_ = font;
            opened = true;
            // The font's position in the list enters the face id, so one face drawn by two
            // different fonts never shares cells.
            internFace(static_cast<size_t>(&font - fonts_.data()));
            break;
        }
    }
    // Keyed by face and text, so a new text for this face, or this text for another face, is still
    // logged.
    if (log_ && !said.empty() && toldFaces().insert(face + '\0' + said).second) log_(level, face, said);
    return !opened;
}

void CFontRenderer::internFace(size_t font) {
    // NUL separators keep the parts apart: face "a" with font 12 can't collide with face "a1" and
    // font 2.
    std::string key = face_ + '\0' + std::to_string(font) + '\0' + current_->getFaceSource();
    if (key == faceKey_) return;
    faceKey_ = std::move(key);
    faceId_ = CGlyphCache::internFace(faceKey_);
}

void CFontRenderer::setEncoding(int32_t encoding) {
    encoding_ = encoding;
    for (const std::shared_ptr<CFont>& font : fonts_) font->setEncoding(encoding);
}

uint16_t CFontRenderer::getCharCode(std::string_view text) const {
    return velorin::getCharCode(text, encoding_);
}

CFontRenderer::CClippedSurface CFontRenderer::renderChar(uint16_t code, uint32_t colour,
                                                         uint32_t shadowColour, uint32_t outlineColour) {
    if (!current_ || code == 0) return {};
    // Bold (1) at size 24 for code 0x41 packs to 0x01180041.
    const CGlyphKey key{faceId_, colour, shadowColour, outlineColour,
                        (flags_ & 0xFF) << 24 | uint32_t(size_) << 16 | code};
    if (const CClippedSurface* cell = cache_->find(key)) return *cell;
    return drawChar(code, key);
}

CFontRenderer::CClippedSurface CFontRenderer::drawChar(uint16_t code, const CGlyphKey& key) {
    CFont::CGlyph glyph;
    // A character the font cannot give is not remembered: the next request asks again.
    if (current_->getGlyph(code, glyph) || !fitGlyph(glyph)) return {};

    CGlyphCellStyle style;
    style.colour = key.colour;
    style.shadowColour = key.shadowColour;
    style.outlineColour = key.outlineColour;
    style.shadow = (flags_ & FLAG_SHADOW) != 0;
    style.outline = (flags_ & FLAG_OUTLINE) != 0;
    style.underline = isUnderline();
    style.strikeout = isStrikeout();
    style.underscoreSize = current_->getUnderscoreSize();
    style.underscorePosition = current_->getUnderscorePosition();
    style.strikeoutSize = current_->getStrikeoutSize();
    style.strikeoutPosition = current_->getStrikeoutPosition();

    // The shadow adds one pixel to each dimension and the outline two: a 12 x 24 cell with both
    // becomes 15 x 27.
    const int32_t s = style.shadow ? 1 : 0;
    const int32_t o = style.outline ? 1 : 0;
    const int32_t width = glyph.advance + s + 2 * o;
    const int32_t height = glyph.cellHeight + s + 2 * o;
    if (width <= 0 || height <= 0) {
        // Nothing to place (a zero-width character): no page is shown for it.
        const CClippedSurface none = CClippedSurface::zeroCell();
        cache_->insert(key, none);
        return none;
    }
    // When no page can be made the request returns empty and nothing is cached, so the next one
    // tries again.
    CClippedSurface cell = cache_->getAtlas(size_, renderer_).allocate(width, height);
    if (cell.isEmpty()) return {};

    // The encoding's spaces have no pixels to paint; their cell is only drawn into when a line
    // crosses it.
    const bool space = code == 0x20 || (code == 0x8140 && encoding_ == kCharsetShiftJis) ||
                       (code == 0x3000 && encoding_ == kCharsetUtf8);
    if (!space || style.underline || style.strikeout) {
        ISurface& page = *cell.surface;
        SurfaceLock lock(page);
        const CGlyphCell target{page.getLine(cell.rect.getTop()) + std::ptrdiff_t(cell.rect.getLeft()) * 4,
                                page.getPitch(), width, height};
        drawGlyphCell(target, glyph, style, mask_);
        page.commitPixels();
    }
    cache_->insert(key, cell);
    return cell;
}

std::vector<std::shared_ptr<CFont>> makeMessageLayerFonts(const std::shared_ptr<CFileFactory>& files,
                                                          const std::shared_ptr<CImageLoaders>& images) {
    // selectFont stops at the first font that opens, so system fonts are reached only when both
    // file-based kinds refuse.
    return {std::make_shared<CFreeTypeFont>(files), std::make_shared<CRenderedFont>(images, files),
            std::make_shared<CSystemFont>()};
}

}  // namespace velorin
