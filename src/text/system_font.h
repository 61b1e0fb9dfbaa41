#pragma once
// The installed system fonts: the last kind a message layer tries. Its open never fails, so every
// face name ends up drawn by some font; it is the only kind that draws bold and italic and that has
// underline and strike-out metrics without a header file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/system_font.h"
#include "text/font.h"

namespace velorin {

class CSystemFont : public CFont {
public:
    CSystemFont() = default;
    ~CSystemFont() override = default;

    // Picks the installed face for the name anew on every open. Never fails; without any installed
    // font every glyph fails. A name no installed font has is told about (getComplaint).
    [[nodiscard]] bool open(const std::string& face, int charset, uint8_t size, bool bold, bool italic,
                            bool mono) override;
    // Coverage bytes 0 to 255. Shift_JIS and UTF-8 only: in any other encoding every glyph fails.
    [[nodiscard]] bool getGlyph(uint16_t code, CGlyph& glyph) override;

    // Gives up the font and its glyph buffer.
    void release();

private:
    std::unique_ptr<platform::SystemFont> font;
    int32_t ascent = 0;
    int32_t halfSpaceAdvance = 0;
    int32_t fullSpaceAdvance = 0;
    // Sized per glyph, so that glyphs of any size draw.
    std::vector<uint8_t> buffer;
};

}  // namespace velorin
