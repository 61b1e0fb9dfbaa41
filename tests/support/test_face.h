#pragma once
// The test face "tfix" in the UTF-8 pre-rendered form: ASCII (narrow: 10 wide at size 24, half the
// size otherwise), the kana, the CJK and full-width punctuation, and any further characters given,
// all full width and as high as the size. Glyphs come from glyph_png.h; an underline is the cell's
// last row, just below the glyph's frame.
#include <cstdint>
#include <map>
#include <string>

#include "support/glyph_png.h"
#include "support/rft_writer.h"

namespace velorin::testing {

// The UTF-16 units of the BMP characters of a UTF-8 text; anything else is skipped.
inline std::map<uint32_t, bool> utf16UnitsOf(const std::string& text) {
    std::map<uint32_t, bool> units;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            units[((c & 0x1Fu) << 6) | (text[i + 1] & 0x3Fu)] = true;
            i += 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
            units[((c & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu)] = true;
            i += 3;
        } else {
            ++i;
        }
    }
    return units;
}

// The bytes of "tfix_SIZE.rft".
inline std::string utf8TestFace(int size, const std::string& extraChars) {
    std::map<uint32_t, std::string> glyphs;
    glyphs[0] =
        "[FONT]\r\nCHARSET=UTF-8\r\nUNDERSCORE_SIZE=1\r\nUNDERSCORE_POSITION=" + std::to_string(size - 1) +
        "\r\n";
    const int narrow = size == 24 ? 10 : size / 2;
    for (uint32_t c = 0x21; c <= 0x7E; ++c) glyphs[c] = glyphPng(narrow, size, c);
    auto wide = [&](uint32_t first, uint32_t last) {
        for (uint32_t c = first; c <= last; ++c) glyphs[c] = glyphPng(size, size, c);
    };
    wide(0x3000, 0x303F);  // CJK punctuation
    wide(0x3041, 0x3096);  // hiragana
    wide(0x30A1, 0x30FC);  // katakana
    wide(0xFF01, 0xFF5E);  // full-width forms
    for (const auto& [code, unused] : utf16UnitsOf(extraChars)) glyphs[code] = glyphPng(size, size, code);
    return buildRft("rft3", glyphs, true);
}

}  // namespace velorin::testing
