#pragma once
// CLineEdit: the text of a one-line text box, edited by the characters the window receives. Bytes
// come one WM_CHAR each in the game's character set; Backspace takes the last whole character.
#include <cstddef>
#include <string>

namespace velorin {

class CLineEdit {
public:
    // The most bytes a box holds; typing beyond it is dropped.
    static constexpr size_t kMaxBytes = 30000;

    explicit CLineEdit(int charset = 0) : charset_(charset) {}

    void setCharset(int charset) { charset_ = charset; }
    int getCharset() const { return charset_; }
    const std::string& getText() const { return text_; }
    // Replaces the text (cut to kMaxBytes at a character boundary).
    void setText(const std::string& text);
    // One typed byte: Backspace (8) removes the last character, other control characters (below
    // 32, and 127) are ignored, every other byte is appended. True when the text changed.
    bool type(unsigned char byte);
    // The longest start of the text that holds whole characters and at most `bytes` bytes.
    std::string head(size_t bytes) const;

private:
    std::string text_;
    int charset_;
};

}  // namespace velorin
