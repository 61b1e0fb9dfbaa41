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

const uint8_t* bitmapRow(const CFont::CGlyph& glyph, int32_t i) {
    return glyph.bitmap + std::ptrdiff_t(i) * glyph.pitch;
}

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

// The largest coverage of the bitmap pixels j - 2 to j (all3) and of j - 2 and j alone (ends), for
// every j from 0 to width + 1: the three pixels above or below a mask pixel, and the two beside it.
// row is scratch memory of width + 4 bytes.
void neighbourMaxima(const CFont::CGlyph& glyph, int32_t i, uint8_t* __restrict row, uint8_t* __restrict all3,
                     uint8_t* __restrict ends) {
    const uint8_t* src = bitmapRow(glyph, i);
    // The row's coverage with two empty pixels on either side.
    row[0] = row[1] = row[glyph.width + 2] = row[glyph.width + 3] = 0;
    for (int32_t j = 0; j < glyph.width; ++j) row[j + 2] = uint8_t(coverage(glyph, src, j));
    for (int32_t j = 0; j < glyph.width + 2; ++j) {
        ends[j] = std::max(row[j], row[j + 2]);
        all3[j] = std::max(ends[j], row[j + 1]);
    }
}

// The eight neighbours of every body pixel in the outline colour, under the body, over the shadow.
void drawOutline(const CGlyphCell& cell, const CFont::CGlyph& glyph, const CGlyphCellStyle& style,
                 std::vector<uint8_t>& mask) {
    const int32_t w = cell.width;
    const int32_t span = glyph.width + 2;
    // The mask, then for each bitmap row its two rows of maxima, then one padded bitmap row.
    mask.assign(size_t(w) * size_t(cell.height) + size_t(glyph.height) * size_t(span) * 2 + size_t(span) + 2,
                0);
    uint8_t* maxima = mask.data() + size_t(w) * size_t(cell.height);
    uint8_t* row = maxima + size_t(glyph.height) * size_t(span) * 2;
    for (int32_t i = 0; i < glyph.height; ++i) {
        neighbourMaxima(glyph, i, row, maxima + size_t(i) * span * 2, maxima + (size_t(i) * 2 + 1) * span);
    }
    // Mask row top + y takes, column by column, the three-pixel maxima of bitmap rows y and y - 2
    // and the two-pixel maxima of row y - 1: the eight neighbours of the body pixel drawn there
    // (body pixels sit 1 right and down of their bitmap position), without that pixel itself.
    for (int32_t y = 0; y < glyph.height + 2; ++y) {
        uint8_t* m = mask.data() + std::ptrdiff_t(glyph.top + y) * w + glyph.left;
        for (int32_t dy = 0; dy < 3; ++dy) {
            const int32_t i = y - dy;
            if (i < 0 || i >= glyph.height) continue;
            const uint8_t* from = maxima + (size_t(i) * 2 + (dy == 1 ? 1 : 0)) * span;
            for (int32_t x = 0; x < span; ++x) m[x] = std::max(m[x], from[x]);
        }
    }
    if (style.underline) maskLine(mask, cell, style.underscorePosition, style.underscoreSize);
    if (style.strikeout) maskLine(mask, cell, style.strikeoutPosition, style.strikeoutSize);

    const Bgr oc = bytesOf(style.outlineColour);
    for (int32_t y = 0; y < cell.height; ++y) {
        const uint8_t* __restrict m = mask.data() + std::ptrdiff_t(y) * w;
        uint8_t* __restrict p = pixelAt(cell, 0, y);
        if (style.shadow) {
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t level = m[x], rest = 255 - level;
                p[4 * x] = uint8_t((oc.b * level >> 8) + (p[4 * x] * rest >> 8));
                p[4 * x + 1] = uint8_t((oc.g * level >> 8) + (p[4 * x + 1] * rest >> 8));
                p[4 * x + 2] = uint8_t((oc.r * level >> 8) + (p[4 * x + 2] * rest >> 8));
                p[4 * x + 3] = uint8_t(level + (rest * p[4 * x + 3] >> 8));
            }
        } else {
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t level = m[x];
                p[4 * x] = uint8_t(oc.b * level >> 8);
                p[4 * x + 1] = uint8_t(oc.g * level >> 8);
                p[4 * x + 2] = uint8_t(oc.r * level >> 8);
                p[4 * x + 3] = uint8_t(level);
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
            if (alpha == 255) {
                // f is exactly 1: the sums stand as they are.
                for (int k = 0; k < 3; ++k)
                    p[k] = uint8_t(std::min<uint32_t>((colour[k] * a >> 8) + (p[k] * n >> 8), 255));
                continue;
            }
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

void drawGlyphCell(const CGlyphCell& cell, const CFont::CGlyph& glyph, const CGlyphCellStyle& given,
                   std::vector<uint8_t>& mask) {
    CGlyphCellStyle style = given;
    // Some faces put the underline at or below the bottom of the character's cell, where all of it
    // would be cut off and underlined text would look like any other: it goes on the cell's last
    // rows instead. A line that starts inside the cell stays where the face puts it.
    if (style.underline && style.underscorePosition >= glyph.cellHeight) {
        style.underscorePosition = std::max(0, glyph.cellHeight - style.underscoreSize);
    }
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
