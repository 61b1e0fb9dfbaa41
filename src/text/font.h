#pragma once
// A font turns one 16-bit character code into a glyph bitmap placed in a character cell. Three
// kinds exist (font files read with FreeType, pre-rendered ".rft" files, installed system fonts);
// a message layer's glyph renderer tries them in that order.
#include <cstdint>
#include <string>

namespace velorin {

class CFont {
public:
    // What getGlyph fills.
    struct CGlyph {
        // The glyph's pixels, owned by the font and valid until its next getGlyph or open; null for
        // a glyph without pixels (a space).
        const uint8_t* bitmap = nullptr;
        // Pixels from this character's origin to the next one's; never less than left + width.
        int32_t advance = 0;
        // Normally the font size; never less than top + height.
        int32_t cellHeight = 0;
        // Where the bitmap's first pixel lies inside the cell; both at least 0.
        int32_t left = 0;
        int32_t top = 0;
        int32_t width = 0;
        int32_t height = 0;
        // 1: a coverage byte per pixel; 4: blue, green, red, alpha.
        int32_t bytesPerPixel = 0;
        // Bytes from one bitmap row to the next.
        int32_t pitch = 0;
    };

    virtual ~CFont() = default;

    // Opens the face (game charset) at a pixel size. charset is a GDI character-set number (the
    // message layer passes 128); mono asks for two-level glyphs. True on failure.
    [[nodiscard]] virtual bool open(const std::string& face, int charset, uint8_t size, bool bold,
                                    bool italic, bool mono) = 0;
    // The glyph of a 16-bit code. True when there is no usable glyph.
    [[nodiscard]] virtual bool getGlyph(uint16_t code, CGlyph& glyph) = 0;

    virtual uint8_t getSize() const { return size; }
    // What the open face is drawn from, beyond its name: the same text for the same glyphs. A font
    // whose glyphs can change under one name (a file rewritten) tells each version apart.
    virtual const std::string& getFaceSource() const {
        static const std::string kNone;
        return kNone;
    }
    // Line thicknesses and first rows counted from the cell's top; a thickness of 0 draws no line.
    virtual int32_t getStrikeoutSize() const { return strikeoutSize; }
    virtual int32_t getStrikeoutPosition() const { return strikeoutPosition; }
    virtual int32_t getUnderscoreSize() const { return underscoreSize; }
    virtual int32_t getUnderscorePosition() const { return underscorePosition; }

    // Why the last open failed on bad input (a missing or damaged file, a file that is no font), or
    // what it drew instead of the face asked for; empty when there is nothing to tell. Each open
    // sets it. The face itself is not in it: the line that tells it names the face.
    const std::string& getComplaint() const { return complaint; }

    // Decides how the font reads the codes it is given: 0 Shift_JIS, 1 EUC-JP, 2 UTF-8 (the
    // character-set kinds).
    void setEncoding(int32_t value) { encoding = value; }
    int32_t getEncoding() const { return encoding; }

    // True when the face is written as a font file's path: it holds a separator ('/' or '\', never
    // a byte of a multibyte character) or ends in a font file's extension. Such a face that no file
    // answers is a missing file, not a name for the installed fonts.
    static bool namesFontFile(const std::string& face, int32_t encoding);

protected:
    // The full-width space of the current encoding: 0x8140 in Shift_JIS, U+3000 in UTF-8, and no
    // code (-1) otherwise.
    int32_t fullWidthSpace() const;
    // A space without a glyph of its own: an advance and no pixels.
    void makeSpace(CGlyph& glyph, int32_t advance) const;
    // A bitmap of width x height whose top-left pixel lies (left, top) from the cell's origin, in a
    // cell of `advance` x the font size: the bitmap is moved into the cell (never before its left or
    // top edge) and the cell grows to hold it.
    void placeBitmap(CGlyph& glyph, int32_t advance, int32_t left, int32_t top, int32_t width,
                     int32_t height) const;

    uint8_t size = 0;
    int32_t strikeoutSize = 0;
    int32_t strikeoutPosition = 0;
    int32_t underscoreSize = 0;
    int32_t underscorePosition = 0;
    int32_t encoding = 0;
    std::string complaint;
};

}  // namespace velorin
