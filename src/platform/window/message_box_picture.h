#pragma once
// A message box that the platform draws itself: the text in lines that fit the screen, above a row
// of buttons, drawn with an installed outline font (a Japanese one where there is one) into BGRA
// pixels. The message boxes of the window system draw with X core fonts, which have no Japanese
// glyphs on most systems, so the engine's Japanese texts came out as rows of wrong characters.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace velorin::platform {

class MessageBoxPicture {
public:
    // Lays out `text` (UTF-8) over buttons labelled `labels` (UTF-8) for a screen of screenWidth x
    // screenHeight. Lines end at "\n", "\r\n" or "\r"; a line wider than the box wraps after its
    // last blank that fits, else between two characters; lines beyond the screen's height are left
    // out, the last one shown saying so ("…"). Null when no installed font can draw.
    static std::unique_ptr<MessageBoxPicture> create(const std::string& text,
                                                     const std::vector<std::string>& labels, int screenWidth,
                                                     int screenHeight);

    int width() const { return width_; }
    int height() const { return height_; }
    // The text as it is laid out, one entry a line.
    const std::vector<std::u32string>& lines() const { return lines_; }
    size_t buttonCount() const { return buttons_.size(); }
    // A button's place in the box.
    RECT buttonRect(size_t index) const { return buttons_.at(index).rect; }
    // The button under a point of the box; -1 for none.
    int buttonAt(int x, int y) const;
    // The box as width() x height() BGRA pixels, row by row: the button `focused` is outlined and
    // the button `pressed` pushed in (-1: none).
    std::vector<uint32_t> draw(int focused, int pressed) const;

private:
    struct Glyph {
        std::vector<uint8_t> coverage;  // rows of `width` bytes, 0 to 255
        int width = 0;
        int rows = 0;
        int left = 0;
        int top = 0;  // from the baseline up
        int advance = 0;
    };
    struct Button {
        std::u32string label;
        RECT rect{};
    };

    MessageBoxPicture() = default;
    int advanceOf(char32_t c) const;
    int textWidth(const std::u32string& text) const;
    // The lines of one paragraph wrapped to `limit` pixels.
    void wrap(const std::u32string& paragraph, int limit);
    void drawText(std::vector<uint32_t>& pixels, const std::u32string& text, int x, int baseline) const;
    void fill(std::vector<uint32_t>& pixels, const RECT& rect, uint32_t colour) const;

    std::map<char32_t, Glyph> glyphs_;
    int ascent_ = 0;
    int width_ = 0;
    int height_ = 0;
    int stripTop_ = 0;  // where the buttons' row begins
    std::vector<std::u32string> lines_;
    std::vector<Button> buttons_;
};

}  // namespace velorin::platform
