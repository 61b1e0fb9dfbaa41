#include "input/line_edit.h"

#include "foundation/text.h"

namespace velorin {

namespace {

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kDelete = 127;

// Where the last character of `text` starts, walking from the start; a character cut short by the
// end counts as one.
size_t lastCharacterStart(const std::string& text, int charset) {
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        start = i;
        int trail = 0;
        if (!isLeadByte(static_cast<unsigned char>(text[i]), &trail, charset)) trail = 0;
        i += 1 + static_cast<size_t>(trail);
    }
    return start;
}

}  // namespace

void CLineEdit::setText(const std::string& text) {
    text_ = text;
    if (text_.size() > kMaxBytes) text_ = head(kMaxBytes);
}

bool CLineEdit::type(unsigned char byte) {
    if (byte == kBackspace) {
        if (text_.empty()) return false;
        text_.resize(lastCharacterStart(text_, charset_));
        return true;
    }
    if (byte < 32 || byte == kDelete) return false;
    if (text_.size() >= kMaxBytes) return false;
    text_ += static_cast<char>(byte);
    return true;
}

std::string CLineEdit::head(size_t bytes) const {
    if (text_.size() <= bytes) return text_;
    // The character that would straddle the limit is left out whole.
    size_t end = 0;
    while (end < text_.size()) {
        int trail = 0;
        if (!isLeadByte(static_cast<unsigned char>(text_[end]), &trail, charset_)) trail = 0;
        const size_t next = end + 1 + static_cast<size_t>(trail);
        if (next > bytes) break;
        end = next;
    }
    return text_.substr(0, end);
}

}  // namespace velorin
