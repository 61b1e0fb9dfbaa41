#include "text/system_font.h"

#include "foundation/text.h"
#include "text/char_code.h"

namespace velorin {

void CSystemFont::release() {
    font.reset();
    ascent = 0;
    buffer.clear();
    buffer.shrink_to_fit();
}

bool CSystemFont::open(const std::string& face, int, uint8_t pixelSize, bool bold, bool italic, bool) {
    release();
    size = pixelSize;
    font = platform::SystemFont::open(face, pixelSize, bold, italic);
    complaint.clear();
    if (!font) {
        complaint = "no installed font can draw it";
    } else if (font->isSubstitute()) {
        // A font file's path is no installed font's name: what became of the file is the font
        // files' to tell, or the style's (a font file draws no bold or italic).
        const std::string drawn = "\"" + font->getFamily() + "\" draws it";
        if (!namesFontFile(face, encoding)) {
            complaint = "no installed font has that name; " + drawn;
        } else if (bold || italic) {
            complaint = "a font file draws no bold or italic; " + drawn;
        } else {
            complaint = drawn;
        }
    }
    platform::SystemFont::TextMetrics metrics;
    // A face without outlines has none of these metrics: they stay 0.
    if (!font || font->getMetrics(metrics).failed()) metrics = platform::SystemFont::TextMetrics();
    ascent = metrics.ascent;
    strikeoutSize = metrics.strikeoutSize;
    strikeoutPosition = ascent - metrics.strikeoutPosition;
    underscoreSize = metrics.underscoreSize;
    underscorePosition = ascent - metrics.underscorePosition;
    halfSpaceAdvance = metrics.averageWidth;
    fullSpaceAdvance = 2 * metrics.averageWidth;
    return false;
}

bool CSystemFont::getGlyph(uint16_t code, CGlyph& glyph) {
    if (!font) return true;
    char32_t character = 0;
    if (encoding == kCharsetShiftJis) {
        character = codeToUnicode(code, encoding);
    } else if (encoding == kCharsetUtf8) {
        character = code;
    } else {
        return true;
    }
    platform::SystemFont::GlyphMetrics metrics;
    if (font->getGlyph(character, metrics, buffer).failed()) {
        if (code == 0x20) {
            makeSpace(glyph, halfSpaceAdvance);
            return false;
        }
        if (code == fullWidthSpace()) {
            makeSpace(glyph, fullSpaceAdvance);
            return false;
        }
        return true;
    }
    glyph = CGlyph();
    glyph.bitmap = buffer.data();
    glyph.bytesPerPixel = 1;
    glyph.pitch = (metrics.blackBoxX + 3) / 4 * 4;
    placeBitmap(glyph, metrics.cellIncX, metrics.originX, ascent - metrics.originY, metrics.blackBoxX,
                metrics.blackBoxY);
    // The font gives 65 levels; 64 is full coverage.
    for (uint8_t& level : buffer) level = level >= 64 ? 255 : static_cast<uint8_t>(level * 4);
    return glyph.advance < 1 || glyph.cellHeight < 1;
}

}  // namespace velorin
