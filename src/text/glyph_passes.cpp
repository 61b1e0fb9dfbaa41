#include "text/glyph_passes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace velorin {
namespace {

// A colour's bytes in pixel order.
struct Bgr {
    uint32_t b, g, r;
};

Bgr bytesOf(uint32_t colour) { return {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF}; }

uint8_t* pixelAt(const CGlyphCell& cell, int32_t x, int32_t y) {
    return cell.pixels + std::ptrdiff_t(y) * cell.pitch + std::ptrdiff_t(x) * 4;
}

const uint8_t* bitmapRow(const CFont::CGlyph& glyph, int32_t i) { return glyph.bitmap + std::ptrdiff_t(i) * glyph.pitch; }

// Coverage of bitmap pixel j of a row: the byte itself, or the alpha byte of a colour glyph.
uint32_t coverage(const CFont::CGlyph& glyph, const uint8_t* row, int32_t j) {
    return glyph.bytesPerPixel == 1 ? row[j] : row[std::ptrdiff_t(j) * 4 + 3];
}

// count rows from first on, each over the whole cell width, opaque in colour c. A line stops at the
// first row outside the cell, so one that starts above the cell is not drawn at all.
void fillRows(const CGlyphCell& cell, int64_t first, int32_t count, Bgr c) {
    for (int32_t k = 0; k < count; ++k) {
        const int64_t r = first + k;
        if (r < 0 || r >= cell.height) break;
        uint8_t* p = pixelAt(cell, 0, int32_t(r));
        for (int32_t x = 0; x < cell.width; ++x, p += 4) {
            p[0] = uint8_t(c.b);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.r);
            p[3] = 255;
        }
    }
}

void drawLines(const CGlyphCell& cell, const CGlyphCellStyle& style, int32_t offset, Bgr c) {
    if (style.underline) fillRows(cell, int64_t(style.underscorePosition) + offset, style.underscoreSize, c);
    if (style.strikeout) fillRows(cell, int64_t(style.strikeoutPosition) + offset, style.strikeoutSize, c);
}

// The body's coverage in the shadow colour, 1 pixel right and down of the body.
void drawShadow(const CGlyphCell& cell, const CFont::CGlyph& glyph, const CGlyphCellStyle& style, int32_t o) {
    const Bgr sc = bytesOf(style.shadowColour);
    const int32_t offset = 1 + 2 * o;
    for (int32_t i = 0; i < glyph.height; ++i) {
        const uint8_t* src = bitmapRow(glyph, i);
        uint8_t* p = pixelAt(cell, glyph.left + offset, glyph.top + offset + i);
        for (int32_t j = 0; j < glyph.width; ++j, p += 4) {
            const uint32_t a = coverage(glyph, src, j);
            p[0] = uint8_t(sc.b * a >> 8);
            p[1] = uint8_t(sc.g * a >> 8);
            p[2] = uint8_t(sc.r * a >> 8);
            p[3] = uint8_t(a);
        }
    }
    drawLines(cell, style, offset, sc);
}

// Mask rows of a line and the rows 2 below them, which outline it above and below.
void maskLine(std::vector<uint8_t>& mask, const CGlyphCell& cell, int32_t position, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        const int64_t r = int64_t(position) + k;
        if (r < 0 || r >= cell.height) break;
        std::memset(mask.data() + r * cell.width, 255, size_t(cell.width));
        if (r + 2 < cell.height) std::memset(mask.data() + (r + 2) * cell.width, 255, size_t(cell.width));
    }
}

// The eight neighbours of every body pixel in the outline colour, under the body, over the shadow.
void drawOutline(const CGlyphCell& cell, const CFont::CGlyph& glyph, const CGlyphCellStyle& style,
                 std::vector<uint8_t>& mask) {
    const int32_t w = cell.width;
    mask.assign(size_t(w) * size_t(cell.height), 0);
    for (int32_t i = 0; i < glyph.height; ++i) {
        const uint8_t* src = bitmapRow(glyph, i);
        for (int32_t j = 0; j < glyph.width; ++j) {
            const auto a = uint8_t(coverage(glyph, src, j));
            if (a == 0) continue;
            uint8_t* m = mask.data() + std::ptrdiff_t(glyph.top + i) * w + glyph.left + j;
            for (int32_t dy = 0; dy < 3; ++dy) {
                for (int32_t dx = 0; dx < 3; ++dx) {
                    if (dx == 1 && dy == 1) continue;
                    uint8_t& level = m[dy * w + dx];
                    level = std::max(level, a);
                }
            }
        }
    }
    if (style.underline) maskLine(mask, cell, style.underscorePosition, style.underscoreSize);
    if (style.strikeout) maskLine(mask, cell, style.strikeoutPosition, style.strikeoutSize);

    const Bgr oc = bytesOf(style.outlineColour);
    const uint32_t colour[3] = {oc.b, oc.g, oc.r};
    for (int32_t y = 0; y < cell.height; ++y) {
        const uint8_t* m = mask.data() + std::ptrdiff_t(y) * w;
        uint8_t* p = pixelAt(cell, 0, y);
        for (int32_t x = 0; x < w; ++x, p += 4) {
            const uint32_t level = m[x];
            if (style.shadow) {
                for (int k = 0; k < 3; ++k) p[k] = uint8_t((colour[k] * level >> 8) + (p[k] * (255 - level) >> 8));
                p[3] = uint8_t(level + ((255 - level) * p[3] >> 8));
            } else {
                for (int k = 0; k < 3; ++k) p[k] = uint8_t(colour[k] * level >> 8);
                p[3] = uint8_t(level);
            }
        }
    }
}

// The body over what the shadow and outline drew, its colour divided back by the alpha it ends with.
void blendBody(const CGlyphCell& cell, const CFont::CGlyph& glyph, const CGlyphCellStyle& style, int32_t o) {
    const Bgr c = bytesOf(style.colour);
    const uint32_t textColour[3] = {c.b, c.g, c.r};
    for (int32_t i = 0; i < glyph.height; ++i) {
        const uint8_t* src = bitmapRow(glyph, i);
        uint8_t* p = pixelAt(cell, glyph.left + o, glyph.top + o + i);
        for (int32_t j = 0; j < glyph.width; ++j, p += 4) {
            uint32_t own[3];
            const uint32_t* colour = textColour;
            if (glyph.bytesPerPixel == 4) {
                const uint8_t* g = src + std::ptrdiff_t(j) * 4;
                own[0] = g[0];
                own[1] = g[1];
                own[2] = g[2];
                colour = own;
            }
            const uint32_t a = coverage(glyph, src, j);
            const uint32_t n = 255 - a;
            const uint32_t alpha = a + (p[3] * n >> 8);
            p[3] = uint8_t(alpha);
            if (alpha == 0) continue;
            const float f = float(alpha) / 255.0f;
            for (int k = 0; k < 3; ++k) {
                const auto value = int(float((colour[k] * a >> 8) + (p[k] * n >> 8)) / f);
                p[k] = uint8_t(std::min(value, 255));
            }
        }
    }
}

// The body alone: the text colour with the coverage as alpha, or a colour glyph's pixels as they are.
void copyBody(const CGlyphCell& cell, const CFont::CGlyph& glyph, const CGlyphCellStyle& style) {
    const Bgr c = bytesOf(style.colour);
    for (int32_t i = 0; i < glyph.height; ++i) {
        const uint8_t* src = bitmapRow(glyph, i);
        uint8_t* p = pixelAt(cell, glyph.left, glyph.top + i);
        if (glyph.bytesPerPixel == 4) {
            std::memcpy(p, src, size_t(glyph.width) * 4);
            continue;
        }
        for (int32_t j = 0; j < glyph.width; ++j, p += 4) {
            p[0] = uint8_t(c.b);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.r);
            p[3] = src[j];
        }
    }
}

}  // namespace

void drawGlyphCell(const CGlyphCell& cell, const CFont::CGlyph& glyph, const CGlyphCellStyle& style,
                   std::vector<uint8_t>& mask) {
    CFont::CGlyph body = glyph;
    if (!body.bitmap) body.width = body.height = 0;
    const int32_t o = style.outline ? 1 : 0;
    if (style.shadow) drawShadow(cell, body, style, o);
    if (style.outline) drawOutline(cell, body, style, mask);
    if (style.shadow || style.outline) {
        blendBody(cell, body, style, o);
    } else {
        copyBody(cell, body, style);
    }
    drawLines(cell, style, o, bytesOf(style.colour));
}

}  // namespace velorin
