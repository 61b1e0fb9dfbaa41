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

}  // namespace velorin
