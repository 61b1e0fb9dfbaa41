#pragma once
// The glyph renderer of one message layer: a list of fonts tried in order for every face, size and
// style the text asks for, the encoding its text is in, and the finished character cells it hands
// out. Cells are drawn once per process and shared by every renderer (glyph_cache.h), packed into
// atlas pages (glyph_atlas.h) that are ordinary surfaces of the graphics renderer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/rect.h"
#include "text/font.h"

namespace velorin {

class CFileFactory;
class CGlyphCache;
class CImageLoaders;
class IGraphicsRenderer;
class ISurface;

class CFontRenderer {
public:
    // Style flags.
    static constexpr uint32_t FLAG_BOLD = 1;
    static constexpr uint32_t FLAG_ITALIC = 2;
    static constexpr uint32_t FLAG_UNDERLINE = 4;
    static constexpr uint32_t FLAG_STRIKEOUT = 8;
    static constexpr uint32_t FLAG_SHADOW = 16;
    static constexpr uint32_t FLAG_OUTLINE = 32;

    // Receives what the fonts tell of a face asked for (bad input, or another font drawing it), with
    // a level of the engine log (1 error, 2 warning). Each text is told once per face and process:
    // a game selects its faces again and again.
    using LogCallback = std::function<void(int level, const std::string& face, const std::string& text)>;

    // A cell of an atlas page (glyph_atlas.h), or nothing to show.
    class CClippedSurface;
    // What the glyph cache tells cells apart by.
    struct CGlyphKey;
    // One growing sequence of atlas pages.
    class CAtlas;

    // Pages are made by renderer (plain memory surfaces when it is null) and kept, with the cells,
    // in cache (the process-wide one when null).
    explicit CFontRenderer(std::vector<std::shared_ptr<CFont>> fonts,
                           std::shared_ptr<IGraphicsRenderer> renderer = nullptr,
                           std::shared_ptr<CGlyphCache> cache = nullptr);
    ~CFontRenderer();
    CFontRenderer(const CFontRenderer&) = delete;
    CFontRenderer& operator=(const CFontRenderer&) = delete;
    void setLogger(LogCallback log) { log_ = std::move(log); }

    // Makes face and size current, sets the style flags and opens the first font of the list that
    // takes them. True when none does; the current font then stays.
    [[nodiscard]] bool selectFont(const std::string& face, int charset, uint8_t size, bool bold, bool italic,
                                  bool underline, bool strikeout, bool mono);
    void setShadow(bool on) { setFlag(FLAG_SHADOW, on); }
    void setOutline(bool on) { setFlag(FLAG_OUTLINE, on); }

    // The encoding of the text, given to every font of the list.
    void setEncoding(int32_t encoding);
    int32_t getEncoding() const { return encoding_; }
    // The code of the character at the start of the text, in the renderer's encoding.
    uint16_t getCharCode(std::string_view text) const;

    // The font the last successful choice opened; null before one.
    CFont* getCurrentFont() const { return current_.get(); }
    const std::string& getFace() const { return face_; }
    uint8_t getSize() const { return size_; }
    uint32_t getFlags() const { return flags_; }
    bool isBold() const { return (flags_ & FLAG_BOLD) != 0; }
    bool isItalic() const { return (flags_ & FLAG_ITALIC) != 0; }
    bool isUnderline() const { return (flags_ & FLAG_UNDERLINE) != 0; }
    bool isStrikeout() const { return (flags_ & FLAG_STRIKEOUT) != 0; }

    // The finished cell of a character in the current font, size and style, colours 0xRRGGBB: a
    // page surface and the cell's rectangle in it. Drawn on the first request of the process and
    // shared from then on. Empty without a current font, for code 0, when the font has no glyph
    // (asked again next time) or when no page can be made.
    CClippedSurface renderChar(uint16_t code, uint32_t colour, uint32_t shadowColour, uint32_t outlineColour);

private:
    void setFlag(uint32_t flag, bool on) { flags_ = on ? flags_ | flag : flags_ & ~flag; }

    // Draws and stores the cell of a key the cache does not hold.
    CClippedSurface drawChar(uint16_t code, const CGlyphKey& key);
    // Sets faceId_ for the face now drawn by fonts_[font].
    void internFace(size_t font);

    LogCallback log_;
    std::vector<std::shared_ptr<CFont>> fonts_;
    std::shared_ptr<IGraphicsRenderer> renderer_;
    std::shared_ptr<CGlyphCache> cache_;
    std::shared_ptr<CFont> current_;
    std::string face_;
    // The face as the cache knows it, so that a lookup hashes no text: its name, the font that draws
    // it and what that font draws it from (a font file's version), so that a file rewritten under
    // the same name draws afresh instead of showing the cells of its old glyphs.
    uint32_t faceId_ = 0;
    std::string faceKey_;
    // Scratch memory of the outline pass.
    std::vector<uint8_t> mask_;
    uint8_t size_ = 0;
    uint32_t flags_ = 0;
    int32_t encoding_ = 0;
};

class CFontRenderer::CClippedSurface {
public:
    CClippedSurface() = default;
    CClippedSurface(std::shared_ptr<ISurface> surface, const CRect& rect)
        : surface(std::move(surface)), rect(rect) {}
    CClippedSurface(const CClippedSurface&) = default;
    CClippedSurface& operator=(const CClippedSurface&) = default;
    virtual ~CClippedSurface() = default;

    // An empty result has no surface: the character shows nothing.
    bool isEmpty() const { return !surface; }
    // An empty result of a glyph whose cell has no width or no height (a zero-width character):
    // unlike a failure, the character still advances by its kerning.
    static CClippedSurface zeroCell() {
        CClippedSurface cell;
        cell.zeroSize = true;
        return cell;
    }
    bool isZeroCell() const { return zeroSize; }

    // The page holding the cell; null in an empty result.
    std::shared_ptr<ISurface> surface;
    // The cell inside the page (left, top, width, height); all zero in an empty result.
    CRect rect;

private:
    bool zeroSize = false;
};

struct CFontRenderer::CGlyphKey {
    // The renderer's face, interned (CGlyphCache::internFace).
    uint32_t face = 0;
    uint32_t colour = 0;
    uint32_t shadowColour = 0;
    uint32_t outlineColour = 0;
    // flags x 2^24 + size x 2^16 + code.
    uint32_t styleSizeCode = 0;

    bool operator==(const CGlyphKey&) const = default;
};

// The bytes of every atlas page made so far in the process.
int64_t getAtlasMemorySize();

// A message layer's fonts in the order they are tried: font files of the game data, then
// pre-rendered files, then the installed system fonts, which always open.
std::vector<std::shared_ptr<CFont>> makeMessageLayerFonts(const std::shared_ptr<CFileFactory>& files,
                                                          const std::shared_ptr<CImageLoaders>& images);

}  // namespace velorin
