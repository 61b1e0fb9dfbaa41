#pragma once
// Installed fonts, through fontconfig.
#include <cstdint>
#include <string>
#include <vector>

namespace velorin::platform {

struct FontFamily {
    std::string name;         // in the game's charset
    bool scalable = false;    // an outline font (TrueType, OpenType, Type 1), not a bitmap one
    bool fixedPitch = false;  // monospaced, or dual-width as CJK fixed fonts are
    bool japanese = false;    // covers Japanese
};

// Every installed family once, by each of its names (a Japanese font is listed under its Latin and
// its Japanese name), sorted by name so that listings repeat; a family is scalable, fixed-pitch or
// Japanese when any of its faces is. Names the game's charset cannot hold are left out.
std::vector<FontFamily> enumerateFontFamilies();

// Reads the file of the installed face that best matches a family (game charset) and style.
// `faceIndex` is the face inside a font collection. True on failure, also when the family is not
// installed (no substitute is taken).
[[nodiscard]] bool loadFontFile(const std::string& family, bool bold, bool italic,
                                std::vector<uint8_t>& bytes, int& faceIndex);

}  // namespace velorin::platform
