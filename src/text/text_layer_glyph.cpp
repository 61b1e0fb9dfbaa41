// The glyph images of a message layer's characters: the current font's glyph in a cell as wide as
// its advance and as high as the font's cell, coloured with the style's colour, shared by every
// character of the same look.
#include <algorithm>
#include <cstring>

#include "text/font_renderer.h"
#include "text/text_layer.h"
#include "text/text_property.h"

namespace velorin {

CTextLayer::CGlyphImage CTextLayer::renderGlyph(uint16_t code) {
    CGlyphImage image;
    CFont* font = fonts_ ? fonts_->getCurrentFont() : nullptr;
    if (!font || code == 0) return image;
    const uint32_t color = style_->color & 0xFFFFFF;
    // Faces change seldom (base and ruby text take turns): the last one is checked first.
    const std::string& face = fonts_->getFace();
    if (lastGlyphFace_ >= glyphFaces_.size() || glyphFaces_[lastGlyphFace_] != face) {
        lastGlyphFace_ = size_t(std::find(glyphFaces_.begin(), glyphFaces_.end(), face) - glyphFaces_.begin());
        if (lastGlyphFace_ == glyphFaces_.size()) {
            // The face's number is 10 bits of the key.
            if (glyphFaces_.size() == 1024) {
                glyphFaces_.clear();
                glyphCache_.clear();
                lastGlyphFace_ = 0;
            }
            glyphFaces_.push_back(face);
        }
    }
    const uint64_t slot = uint64_t(code) | uint64_t(color) << 16 | uint64_t(fonts_->getSize()) << 40 |
                          uint64_t(fonts_->getFlags() & 0x3F) << 48 | uint64_t(lastGlyphFace_ & 0x3FF) << 54;
    if (auto found = glyphCache_.find(slot); found != glyphCache_.end()) return found->second;

    CFont::CGlyph glyph;
    if (font->getGlyph(code, glyph)) return image;
    auto surface = std::make_shared<CSurface>();
    const int width = std::max(glyph.advance, 0);
    const int height = std::max(glyph.cellHeight, 0);
    if (width == 0 || height == 0 || surface->create(width, height, ISurface::PIXEL_BITS_32, 0)) {
        // A cell without area: an image that shows nothing.
        image.surface = std::make_shared<CSurface>();
        glyphCache_[slot] = image;
        return image;
    }
    surface->fill(color);
    for (int y = 0; glyph.bitmap && y < glyph.height; ++y) {
        const uint8_t* source = glyph.bitmap + ptrdiff_t(y) * glyph.pitch;
        uint8_t* row = surface->getLine(glyph.top + y) + size_t(glyph.left) * 4;
        for (int x = 0; x < glyph.width; ++x) {
            if (glyph.bytesPerPixel == 4) {
                std::memcpy(row + x * 4, source + x * 4, 4);
            } else {
                row[x * 4 + 3] = source[x];
            }
        }
    }
    image.surface = surface;
    image.rect = CRect(0, 0, width, height);
    glyphCache_[slot] = image;
    return image;
}

}  // namespace velorin
