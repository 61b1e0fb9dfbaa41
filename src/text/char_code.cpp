#include "text/char_code.h"

#include <string>

#include "foundation/text.h"
#include "foundation/unicode.h"

namespace velorin {

namespace {

// The first UTF-16 unit of a well-formed UTF-8 sequence of `length` bytes; -1 for anything else
// (overlong forms, surrogates, values past U+10FFFF, missing continuation bytes).
int32_t firstUtf16Unit(std::string_view bytes) {
    static constexpr uint32_t kLeadMask[] = {0x7F, 0x1F, 0x0F, 0x07};
    static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    const size_t length = bytes.size();
    if (length < 2 || length > 4) return -1;
    uint32_t value = static_cast<unsigned char>(bytes[0]) & kLeadMask[length - 1];
    for (size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c & 0xC0) != 0x80) return -1;
        value = value << 6 | (c & 0x3F);
    }
    if (value < kMinimum[length - 1] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return -1;
    return value < 0x10000 ? int32_t(value) : int32_t(0xD800 + ((value - 0x10000) >> 10));
}

}  // namespace

uint16_t getCharCode(std::string_view text, int encoding) {
    if (text.empty()) return 0;
    const auto first = static_cast<unsigned char>(text[0]);
    if (encoding == kCharsetShiftJis || encoding == kCharsetEucJp) {
        if (text.size() >= 2 && isLeadByte(first, nullptr, encoding)) {
            return static_cast<uint16_t>(first * 256 + static_cast<unsigned char>(text[1]));
        }
        return first;
    }
    if (encoding != kCharsetUtf8) return 0;
    int trail = 0;
    size_t length = 1;
    if (isLeadByte(first, &trail, encoding)) length += static_cast<size_t>(trail);
    if (first < 0x80) return first;
    // Text is read character by character while it is laid out: well-formed characters are decoded
    // here, the rest the converter's way.
    if (length <= text.size()) {
        if (const int32_t unit = firstUtf16Unit(text.substr(0, length)); unit >= 0) return uint16_t(unit);
    }
    const std::u16string units = utf8ToUtf16(std::string(text.substr(0, length)));
    return units.empty() ? 0 : static_cast<uint16_t>(units[0]);
}

char32_t codeToUnicode(uint16_t code, int encoding) {
    if (encoding != kCharsetShiftJis) return code;
    std::string bytes;
    if (code > 0xFF) {
        bytes = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    } else if (code >= 0xA1 && code <= 0xDF) {
        bytes = {static_cast<char>(code)};
    } else {
        return code;
    }
    const std::u16string units = sjisToUtf16(bytes);
    return units.empty() ? U'\uFFFD' : units[0];
}

}  // namespace velorin
