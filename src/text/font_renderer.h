#pragma once
// The font choice of one message layer: a list of fonts tried in order for every face, size and
// style the text asks for, and the encoding its text is in. The glyph drawing builds on it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/font.h"

namespace velorin {

class CFileFactory;
class CImageLoaders;

class CFontRenderer {
public:
    // Style flags.
    static constexpr uint32_t FLAG_BOLD = 1;
    static constexpr uint32_t FLAG_ITALIC = 2;
    static constexpr uint32_t FLAG_UNDERLINE = 4;
    static constexpr uint32_t FLAG_STRIKEOUT = 8;
    static constexpr uint32_t FLAG_SHADOW = 16;
    static constexpr uint32_t FLAG_OUTLINE = 32;

    // Receives what the fonts tell of bad input, with a level of the engine log (1 error, 2
    // warning).
    using LogCallback = std::function<void(int level, const std::string& text)>;

    explicit CFontRenderer(std::vector<std::shared_ptr<CFont>> fonts);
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

private:
    void setFlag(uint32_t flag, bool on) { flags_ = on ? flags_ | flag : flags_ & ~flag; }

    LogCallback log_;
    std::vector<std::shared_ptr<CFont>> fonts_;
    std::shared_ptr<CFont> current_;
    std::string face_;
    uint8_t size_ = 0;
    uint32_t flags_ = 0;
    int32_t encoding_ = 0;
};

// A message layer's fonts in the order they are tried: font files of the game data, then
// pre-rendered files, then the installed system fonts, which always open.
std::vector<std::shared_ptr<CFont>> makeMessageLayerFonts(const std::shared_ptr<CFileFactory>& files,
                                                          const std::shared_ptr<CImageLoaders>& images);

}  // namespace velorin
