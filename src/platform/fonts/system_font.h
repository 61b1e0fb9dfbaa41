#pragma once
// An installed font drawn the way the engine's system-font kind expects it: chosen by face name for
// Japanese text, sized by its cell height, with outline text metrics and glyph bitmaps of 65 grey
// levels (0 to 64) in rows padded to 4 bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/font_face.h"

namespace velorin::platform {

class SystemFont {
public:
    // Metrics in pixels; positions count up from the baseline.
    struct TextMetrics {
        int ascent = 0;
        int averageWidth = 0;
        int strikeoutSize = 0;
        int strikeoutPosition = 0;
        int underscoreSize = 0;
        int underscorePosition = 0;
    };

    // A glyph's black box, its origin (left column; top row counted up from the baseline) and its
    // advance.
    struct GlyphMetrics {
        int blackBoxX = 0;
        int blackBoxY = 0;
        int originX = 0;
        int originY = 0;
        int cellIncX = 0;
    };

    // The installed face that best matches the name (game charset), bold and italic made up where
    // the face lacks them, at a cell of `cellHeight` pixels. Null only when no font is installed or
    // the size cannot be made. A face at a size is made once and shared by every font opened on it
    // (the last few dozen are kept), so opening costs no more than a look-up after the first time;
    // fonts are drawn on the thread that runs the game.
    static std::unique_ptr<SystemFont> open(const std::string& face, int cellHeight, bool bold, bool italic);

    // The family that draws (game charset), and whether it stands in for a name nothing has.
    const std::string& getFamily() const { return family_; }
    bool isSubstitute() const { return substitute_; }

    // Fails when the face has no outlines (the metrics are then zeros).
    [[nodiscard]] Outcome getMetrics(TextMetrics& metrics) const;
    // The grey levels of a Unicode character into `levels` (resized to fit: rows of
    // (blackBoxX + 3) / 4 * 4 bytes). Fails when it has no pixels: a blank character, or one the face
    // cannot draw.
    [[nodiscard]] Outcome getGlyph(char32_t character, GlyphMetrics& metrics, std::vector<uint8_t>& levels);

    // The face itself, for drawing of the platform's own that wants FreeType's 256 levels and the
    // advances of blank characters. Its size and style are the font's: they are not to be changed.
    FontFace& getFace();

    // A face at one size and style with its metrics, shared by the fonts opened on it.
    struct SizedFace;

private:
    SystemFont(std::shared_ptr<SizedFace> face, std::string family, bool substitute)
        : face_(std::move(face)), family_(std::move(family)), substitute_(substitute) {}

    std::shared_ptr<SizedFace> face_;
    std::string family_;
    bool substitute_ = false;
};

}  // namespace velorin::platform
