#include "foundation/unicode.h"

#include <cstdint>

#include "platform/system/charset.h"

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

// The UTF-8 byte-order mark.
const char kBom[] = "\xEF\xBB\xBF";

bool startsWithBom(const char* text, std::size_t length) {
    return length >= 3 && text[0] == kBom[0] && text[1] == kBom[1] && text[2] == kBom[2];
}

// Length of the valid UTF-8 sequence at text[i] (1 for ASCII), 0 when it is not valid:
// overlong forms, surrogates and code points above U+10FFFF are rejected.
std::size_t utf8SequenceLength(const unsigned char* text, std::size_t i, std::size_t length) {
    const unsigned char lead = text[i];
    if (lead < 0x80) return 1;
    std::size_t count;
    uint32_t min;
    uint32_t cp;
    if ((lead & 0xE0) == 0xC0) {
        count = 2, min = 0x80, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 3, min = 0x800, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 4, min = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    if (length - i < count) return 0;
    for (std::size_t k = 1; k < count; ++k) {
        const unsigned char trail = text[i + k];
        if ((trail & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (trail & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return count;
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
    if (platform::convertCharset(bytes, kUtf16, to, out).ok()) return out;
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        size_t len = 1;
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            len = 2;
        std::string piece;
        if (platform::convertCharset(toUtf16Le(text.substr(i, len)), kUtf16, to, piece).failed()) {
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

bool looksLikeUtf8(const char* text, std::size_t length) {
    if (startsWithBom(text, length)) return true;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    bool multibyte = false;
    for (std::size_t i = 0; i < length;) {
        const std::size_t n = utf8SequenceLength(bytes, i, length);
        if (n == 0) return false;
        if (n > 1) multibyte = true;
        i += n;
    }
    return multibyte;
}

}  // namespace velorin
