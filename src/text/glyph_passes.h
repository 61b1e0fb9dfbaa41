#pragma once
// The pixels of one character cell: drop shadow, one-pixel outline, body, underline and strike-out,
// drawn in that order into a transparent cell of 32-bit pixels (blue, green, red, alpha).
#include <cstdint>
#include <vector>

#include "text/font.h"

namespace velorin {

// Where the cell lies: its top-left pixel, the bytes from row to row, and its size.
struct CGlyphCell {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct CGlyphCellStyle {
    // 0xRRGGBB.
    uint32_t colour = 0;
    uint32_t shadowColour = 0;
    uint32_t outlineColour = 0;
    bool shadow = false;
    bool outline = false;
    bool underline = false;
    bool strikeout = false;
    // The font's lines: thickness (0: no line) and first row from the top of the glyph's cell.
    int32_t underscoreSize = 0;
    int32_t underscorePosition = 0;
    int32_t strikeoutSize = 0;
    int32_t strikeoutPosition = 0;
};

// Draws the glyph into the cell, which is advance + s + 2o wide and cellHeight + s + 2o high (s 1
// with shadow, o 1 with outline). The glyph must lie inside its own cell (left and top at least 0,
// left + width at most advance, top + height at most cellHeight). An underline the font puts at or
// below the bottom of the glyph's cell is drawn on the cell's last rows. mask is scratch memory for
// the outline.
void drawGlyphCell(const CGlyphCell& cell, const CFont::CGlyph& glyph, const CGlyphCellStyle& style,
                   std::vector<uint8_t>& mask);

}  // namespace velorin
