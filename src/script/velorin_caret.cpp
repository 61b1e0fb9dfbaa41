// The small persistent records of the core: their saved forms.
#include "script/velorin.h"

namespace velorin {

// Field tags 1 and 2 here must match the ones load reads back.
void CVelorin::CIconInfo::save(CSerializer& serializer) {
    serializer.save(shown, 1);
    serializer.save(layer, 2);
}

void CVelorin::CIconInfo::load(CSerializer& serializer) {
    serializer.load(shown, 1);
    serializer.load(layer, 2);
}

// Each point is stored as two int32 fields, x and y, under tags 6 to 9; the coordinates are cast
// to int32_t first.
void CVelorin::CGlyphInfo::save(CSerializer& serializer) {
    serializer.save(homing, 1);
    serializer.save(hasGlyph, 2);
    serializer.save(hasPageGlyph, 3);
    serializer.save(glyphLayer, 4);
    serializer.save(pageGlyphLayer, 5);
    serializer.save(static_cast<int32_t>(glyphPosition.getX()), 6);
    serializer.save(static_cast<int32_t>(glyphPosition.getY()), 7);
    serializer.save(static_cast<int32_t>(pageGlyphPosition.getX()), 8);
    serializer.save(static_cast<int32_t>(pageGlyphPosition.getY()), 9);
}

// Each point is rebuilt from its two fields. x and y start from the current coordinates, so a load
// that does not write a field leaves that coordinate as it was.
void CVelorin::CGlyphInfo::load(CSerializer& serializer) {
    serializer.load(homing, 1);
    serializer.load(hasGlyph, 2);
    serializer.load(hasPageGlyph, 3);
    serializer.load(glyphLayer, 4);
    serializer.load(pageGlyphLayer, 5);
    int32_t x = glyphPosition.getX();
    int32_t y = glyphPosition.getY();
    serializer.load(x, 6);
    serializer.load(y, 7);
    glyphPosition = CPoint(x, y);
    x = pageGlyphPosition.getX();
    y = pageGlyphPosition.getY();
    serializer.load(x, 8);
    serializer.load(y, 9);
    pageGlyphPosition = CPoint(x, y);
}

}  // namespace velorin
