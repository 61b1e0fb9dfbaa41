#include "foundation/unicode.h"

#include "platform/charset.h"

namespace velorin {
namespace {

constexpr const char* kUtf16 = "UTF-16LE";
const std::string kReplacementUtf16Le("\xFD\xFF", 2);  // U+FFFD

std::u16string fromUtf16Le(const std::string& bytes) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return out;
}

std::string toUtf16Le(const std::u16string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

}  // namespace

std::u16string charsetToUtf16(const std::string& text, int kind) {
    return fromUtf16Le(
        platform::convertCharsetLenient(text, platform::charsetName(kind), kUtf16, kReplacementUtf16Le));
}

std::u16string sjisToUtf16(const std::string& text) { return charsetToUtf16(text, 0); }

std::u16string utf8ToUtf16(const std::string& text) { return charsetToUtf16(text, 2); }

std::string utf16ToCharset(const std::u16string& text, int kind) {
    // A lone surrogate or a character the target set lacks: U+FFFD in UTF-8, "?" elsewhere.
    const std::string replacement = kind == 2 ? "\xEF\xBF\xBD" : "?";
    std::string bytes = toUtf16Le(text);
    std::string out;
    const char* to = platform::charsetName(kind);
    // The lenient converter skips one input byte per fault; a UTF-16 unit is two, so faults are
    // replaced here unit by unit to keep the stream aligned.
    if (!platform::convertCharset(bytes, kUtf16, to, out)) return out;
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        size_t len = 1;
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            len = 2;
        std::string piece;
        if (platform::convertCharset(toUtf16Le(text.substr(i, len)), kUtf16, to, piece)) {
            out += replacement;
        } else {
            out += piece;
        }
        i += len;
    }
    return out;
}

std::string utf16ToSjis(const std::u16string& text) { return utf16ToCharset(text, 0); }

std::string utf16ToUtf8(const std::u16string& text) { return utf16ToCharset(text, 2); }

}  // namespace velorin
