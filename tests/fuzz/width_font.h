#pragma once
// A font for the text fuzz targets: glyphs without pixels whose advance follows the code (1 to 32
// pixels), so that arbitrary text lays out quickly and differently per character.
#include <cstdint>
#include <string>

#include "text/font.h"

namespace velorin::fuzzing {

class CWidthFont : public CFont {
public:
    bool open(const std::string&, int, uint8_t openedSize, bool, bool, bool) override {
        size = openedSize;
        return false;
    }
    bool getGlyph(uint16_t code, CGlyph& glyph) override {
        makeSpace(glyph, int32_t(code % 32) + 1);
        glyph.cellHeight = size;
        return false;
    }
};

}  // namespace velorin::fuzzing
