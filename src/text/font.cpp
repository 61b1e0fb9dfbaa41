#include "text/font.h"

#include <cctype>

#include "foundation/name_key.h"
#include "foundation/text.h"

namespace velorin {

bool CFont::namesFontFile(const std::string& face, int32_t encoding) {
    // Split as the file system takes a name, so a stray lead byte hides no separator.
    if (nameLevels(face, encoding).size() > 1) return true;
    // The '.' is no byte of a multibyte character, so the letters after it are letters.
    const size_t dot = face.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = face.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "ttf" || extension == "otf" || extension == "ttc" || extension == "otc";
}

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
