// Writes the pre-rendered test face "tfix" into a game's run folder, so games can show text with
// exact pixels: `velorin_make_rft DIR CHARS` writes DIR/tfix_24.rft, tfix_12.rft and tfix_8.rft in
// the UTF-8 form. Every face holds ASCII (narrow: 10 wide at 24, half the size otherwise), the
// kana, the CJK and full-width punctuation, and the characters of the UTF-8 file CHARS (full
// width). Glyphs are frames with a stroke whose grey follows the code (tests/support/glyph_png.h).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "support/glyph_png.h"
#include "support/rft_writer.h"

using namespace velorin::testing;

namespace {

// The UTF-16 units of the BMP characters of a UTF-8 text; anything else is skipped.
std::map<uint32_t, bool> unitsOf(const std::string& text) {
    std::map<uint32_t, bool> units;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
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

std::string face(int size, const std::map<uint32_t, bool>& extra) {
    std::map<uint32_t, std::string> glyphs;
    glyphs[0] = "[FONT]\r\nCHARSET=UTF-8\r\n";
    const int narrow = size == 24 ? 10 : size / 2;
    for (uint32_t c = 0x21; c <= 0x7E; ++c) glyphs[c] = glyphPng(narrow, size, c);
    auto wide = [&](uint32_t first, uint32_t last) {
        for (uint32_t c = first; c <= last; ++c) glyphs[c] = glyphPng(size, size, c);
    };
    wide(0x3000, 0x303F);  // CJK punctuation
    wide(0x3041, 0x3096);  // hiragana
    wide(0x30A1, 0x30FC);  // katakana
    wide(0xFF01, 0xFF5E);  // full-width forms
    for (const auto& [code, unused] : extra) glyphs[code] = glyphPng(size, size, code);
    return buildRft("rft3", glyphs, true);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: velorin_make_rft DIR CHARS\n");
        return 2;
    }
    std::ifstream chars(argv[2], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(chars)), std::istreambuf_iterator<char>());
    const std::map<uint32_t, bool> extra = unitsOf(text);
    for (int size : {24, 12, 8}) {
        const std::string path = std::string(argv[1]) + "/tfix_" + std::to_string(size) + ".rft";
        std::ofstream out(path, std::ios::binary);
        const std::string bytes = face(size, extra);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "velorin_make_rft: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
