#pragma once
// Installed fonts, through fontconfig: the families for listings, and the face that draws a face
// name. fontconfig's configuration is the user's (or the one FONTCONFIG_FILE names), with the
// engine's aliases of Japanese face names added (font_aliases.conf).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/outcome.h"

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
// `faceIndex` is the face inside a font collection. Fails also when the family is not installed (no
// substitute is taken).
[[nodiscard]] Outcome loadFontFile(const std::string& family, bool bold, bool italic,
                                   std::vector<uint8_t>& bytes, int& faceIndex);

// Where an installed face lies, and what its style lacks of the one asked for.
struct FontMatch {
    std::string path;          // UTF-8, as the OS names it
    int faceIndex = 0;         // the face inside a font collection
    bool embolden = false;     // bold was asked for and the face is not bold
    bool oblique = false;      // italic was asked for and the face is upright
    std::string family;        // the face's family (game charset)
    bool substituted = false;  // no family has the name asked for, nor do our aliases name one
};

// The installed face that fontconfig picks for a face name (game charset) and style in Japanese
// text; a name no family has gets the best substitute. Fails only when no font is installed at all.
[[nodiscard]] Outcome matchSystemFont(const std::string& face, bool bold, bool italic, FontMatch& match);

// True when any font is installed that text can draw with. Answered without starting fontconfig
// when a font file is found where its configuration points (see font_probe.h), so that a start-up
// pays for fontconfig only when the first text needs a face; otherwise fontconfig decides.
bool anyFontInstalled();

// Reads a whole font file (at most 256 MiB).
[[nodiscard]] Outcome readFontFile(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace velorin::platform
