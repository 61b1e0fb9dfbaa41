#include "text/font.h"

#include "foundation/text.h"

namespace velorin {

int32_t CFont::fullWidthSpace() const {
    if (encoding == kCharsetShiftJis) return 0x8140;
    if (encoding == kCharsetUtf8) return 0x3000;
    return -1;
}

void CFont::makeSpace(CGlyph& glyph, int32_t advance) const {
    glyph = CGlyph();
    glyph.advance = advance;
    glyph.cellHeight = size;
}

void CFont::placeBitmap(CGlyph& glyph, int32_t advance, int32_t left, int32_t top, int32_t width,
                        int32_t height) const {
    glyph.left = left < 0 ? 0 : left;
    glyph.top = top < 0 ? 0 : top;
    glyph.width = width;
    glyph.height = height;
    glyph.advance = advance < glyph.left + width ? glyph.left + width : advance;
    glyph.cellHeight = size < glyph.top + height ? glyph.top + height : size;
}

}  // namespace velorin
