/*
 * Wraps one FreeType face opened from font bytes in memory and draws single characters as 8-bit
 * coverage bitmaps. load keeps the byte buffer in Impl for the face's whole life, because FreeType
 * reads a memory face in place. setCellHeight chooses the size that getAscent, getLines and render
 * then use. On every call, render applies the slant and emboldening last set by setSynthetic.
 */
#include "platform/fonts/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

namespace velorin::platform {

// One library per face, so that faces never share FreeType state.
struct FontFace::Impl {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool embolden = false;
    bool oblique = false;

    // The body runs before the members are destroyed, so the face is closed while bytes still
    // exists, and before its library.
    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

std::unique_ptr<FontFace> FontFace::load(std::vector<uint8_t> bytes, int faceIndex) {
    return load(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), faceIndex);
}

std::unique_ptr<FontFace> FontFace::load(std::shared_ptr<const std::vector<uint8_t>> bytes, int faceIndex) {
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    // A null or empty buffer returns before FreeType starts.
    if (!impl->bytes || impl->bytes->empty() || FT_Init_FreeType(&impl->library) != 0) return nullptr;
    if (FT_New_Memory_Face(impl->library, impl->bytes->data(), static_cast<FT_Long>(impl->bytes->size()),
                           faceIndex, &impl->face) != 0) {
        // Cleared so that ~Impl does not pass FT_Done_Face whatever the failed call left.
        impl->face = nullptr;
        return nullptr;
    }
    std::unique_ptr<FontFace> result(new FontFace());
    result->impl_ = std::move(impl);
    return result;
}

// Defined where Impl is complete, so unique_ptr<Impl> can delete it.
FontFace::~FontFace() = default;

Outcome FontFace::setCellHeight(int pixels) {
    if (pixels <= 0) return Outcome::failure();
    // cellHeight_ is 0 until a request succeeds, so the first valid call always asks FreeType.
    if (pixels == cellHeight_) return Outcome::success();
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    // Sizes are 26.6 fixed point: 16 pixels are requested as 1024.
    request.height = static_cast<FT_Long>(pixels) * 64;
    if (FT_Request_Size(impl_->face, &request) != 0) {
        // Forgetting the height makes a retry with that same height request again instead of
        // returning early.
        cellHeight_ = 0;
        return Outcome::failure();
    }
    cellHeight_ = pixels;
    return Outcome::success();
}

void FontFace::setSynthetic(bool embolden, bool oblique) {
    impl_->embolden = embolden;
    impl_->oblique = oblique;
}

bool FontFace::isScalable() const { return FT_IS_SCALABLE(impl_->face); }

int FontFace::getAscent() const {
    const FT_Face face = impl_->face;
    if (!face->size) return 0;
    if (face->units_per_EM == 0) return static_cast<int>(face->size->metrics.ascender >> 6);
    // For example, an ascender of 1800 units at 16 ppem with 2048 units per EM gives 1800 * 16 /
    // 2048 = 14.
    return static_cast<int>(static_cast<int64_t>(face->ascender) * face->size->metrics.y_ppem /
                            face->units_per_EM);
}

FontFace::Lines FontFace::getLines() const {
    Lines lines;
    const FT_Face face = impl_->face;
    if (!face->size || !FT_IS_SCALABLE(face)) return lines;
    const FT_Fixed scale = face->size->metrics.y_scale;
    // Adding 32 before >> 6 rounds 26.6 values to the nearest pixel: 100 gives 2.
    auto pixels = [scale](FT_Long units) { return static_cast<int>((FT_MulFix(units, scale) + 32) >> 6); };
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        lines.strikeoutSize = pixels(os2->yStrikeoutSize);
        lines.strikeoutPosition = pixels(os2->yStrikeoutPosition);
    }
    lines.underscoreSize = pixels(face->underline_thickness);
    lines.underscorePosition = pixels(face->underline_position);
    return lines;
}

Outcome FontFace::render(char32_t character, Glyph& glyph) {
    const FT_Face face = impl_->face;
    // An oblique face leans its glyphs by about 12 degrees (x += 0.22 y), as italic faces do.
    FT_Matrix slant{0x10000, impl_->oblique ? 0x3800 : 0, 0, 0x10000};
    // Set on every render so that a setSynthetic change applies; the matrix is the identity when
    // not oblique.
    FT_Set_Transform(face, &slant, nullptr);
    if (FT_Load_Char(face, character, FT_LOAD_NO_HINTING) != 0) return Outcome::failure();
    FT_GlyphSlot slot = face->glyph;
    if (impl_->embolden) FT_GlyphSlot_Embolden(slot);
    // A glyph loaded as a bitmap, from a bitmap strike, needs no rendering.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return Outcome::failure();
    const FT_Bitmap& bitmap = slot->bitmap;
    // Only 8-bit coverage is handed out; a face of two-level or colour bitmaps draws nothing.
    if (bitmap.rows > 0 && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < 0))
        return Outcome::failure();
    glyph.pixels = bitmap.buffer;
    glyph.pitch = bitmap.pitch;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.advance = static_cast<int>(slot->advance.x >> 6);
    return Outcome::success();
}

}  // namespace velorin::platform
