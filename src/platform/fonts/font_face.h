#pragma once
// One face of a font file, read by FreeType from bytes in memory that it keeps for its life. The
// font files of the game data and the installed system fonts both draw through it.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/outcome.h"

namespace velorin::platform {

class FontFace {
public:
    // A rendered glyph: 8-bit coverage rows (0 to 255), valid until the next render or size change.
    struct Glyph {
        const uint8_t* pixels = nullptr;
        int pitch = 0;
        int width = 0;
        int rows = 0;
        // From the origin to the bitmap's left column, and from the baseline up to its top row.
        int left = 0;
        int top = 0;
        // Pixels to the next character's origin.
        int advance = 0;
    };

    // Line metrics in pixels at the current size; positions count up from the baseline.
    struct Lines {
        int strikeoutSize = 0;
        int strikeoutPosition = 0;
        int underscoreSize = 0;
        int underscorePosition = 0;
    };

    // Null when FreeType cannot read the bytes as a font (or has no face of that index).
    static std::unique_ptr<FontFace> load(std::vector<uint8_t> bytes, int faceIndex);
    // The same over bytes that other faces may share.
    static std::unique_ptr<FontFace> load(std::shared_ptr<const std::vector<uint8_t>> bytes, int faceIndex);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Asks for a cell (ascender plus descender) of that many pixels; asking again for the current
    // height does nothing. Fails for a bitmap face without that size, and for a size of 0.
    [[nodiscard]] Outcome setCellHeight(int pixels);
    int getCellHeight() const { return cellHeight_; }
    // Bold by emboldening the outlines, italic by slanting them, for faces that lack those styles.
    void setSynthetic(bool embolden, bool oblique);

    // Whether the face has scalable outlines.
    bool isScalable() const;
    // The ascender at the current size, in whole pixels (truncated). A face without scalable
    // outlines takes the size's own ascender.
    int getAscent() const;
    // Strike-out and underline placement; zeros when the face does not say.
    Lines getLines() const;

    // Renders a Unicode character without hinting; fails when the face cannot load or render it.
    [[nodiscard]] Outcome render(char32_t character, Glyph& glyph);

private:
    FontFace() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int cellHeight_ = 0;
};

}  // namespace velorin::platform
