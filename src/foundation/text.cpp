/*
 * Byte-string helpers that step through text one character at a time in Shift_JIS, EUC-JP or
 * UTF-8. isLeadByte tells how many trail bytes follow a byte, and charLength turns that into a
 * step that never runs past the end. The scanners use that step so that a trail byte is never
 * taken for a separator, a search match or a sought character. getCharBytePosition,
 * substringByChars, splitEscaped and findChar stop at the first NUL, while replaceAll and the case
 * converters cover the whole std::string. Decimal and hexadecimal parsing and formatting sit
 * alongside.
 */
#include "foundation/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace velorin {
namespace {

// The bytes of `text` up to its first NUL, as the C strings of the game data end there.
size_t cLength(const std::string& text) { return std::strlen(text.c_str()); }

// Length of the character that starts at `pos`, cut at `end` when its trail bytes would run
// past it.
size_t charLength(const char* text, size_t pos, size_t end, int kind) {
    int trail = 0;
    size_t len = 1;
    if (isLeadByte(static_cast<unsigned char>(text[pos]), &trail, kind)) len += static_cast<size_t>(trail);
    // The clamp keeps a cut-off character at the end from stepping past `end`: a Shift_JIS lead
    // byte at end - 1 gives 1, not 2.
    return len <= end - pos ? len : end - pos;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

template <typename Convert>
std::string convertCase(const std::string& text, Convert convert) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // A lead byte with a byte after it is copied as a pair, so a trail byte in the ASCII
        // letter range is not case-converted. A lone lead byte at the very end falls through, and
        // convert returns it unchanged.
        if (isLeadByte(static_cast<unsigned char>(text[i]), nullptr, kCharsetShiftJis) &&
            i + 1 < text.size()) {
            out.append(text, i, 2);
            i += 2;
            continue;
        }
        out += convert(text[i]);
        ++i;
    }
    return out;
}

// Whether the separator starts at `s`. A text that ends after at least one matching byte
// counts as a match, so a trailing partial separator still closes the last piece.
bool separatorAt(const char* s, const std::string& separator) {
    if (separator.empty()) return false;
    for (size_t j = 0; j < separator.size(); ++j) {
        // Hitting the NUL after a partial match counts as a match: with separator ",;" and a text
        // ending in ",", j is 1 here and the result is true.
        if (s[j] == '\0') return j > 0;
        if (s[j] != separator[j]) return false;
    }
    return true;
}

}  // namespace

bool isLeadByte(unsigned char c, int* trailCount, int kind) {
    int trail = 0;
    switch (kind) {
        case kCharsetShiftJis:
            if (!((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))) return false;
            trail = 1;
            break;
        case kCharsetEucJp:
            if (!((c >= 0xA1 && c <= 0xF4) || c == 0x8E)) return false;
            trail = 1;
            break;
        case kCharsetUtf8:
            if (c < 0x80) return false;
            // This counts the set bits below the top one: 0xC3 gives 1 trail byte, 0xE3 gives 2,
            // 0xF0 gives 3, and a continuation byte 0x80-0xBF gives 0.
            for (unsigned mask = 0x40; mask != 0 && (c & mask); mask >>= 1) ++trail;
            break;
        default:
            return false;
    }
    if (trailCount) *trailCount = trail;
    return true;
}

int getCharBytePosition(const std::string& text, size_t index, int kind) {
    const size_t end = cLength(text);
    size_t pos = 0;
    while (pos < end) {
        const size_t len = charLength(text.c_str(), pos, end, kind);
        if (index < pos + len) {
            // Example: a two-byte character at bytes 4-5 with index 5 gives 5 - 4 + 1 = 2.
            if (!isLeadByte(static_cast<unsigned char>(text[pos]), nullptr, kind)) return 0;
            return static_cast<int>(index - pos) + 1;
        }
        pos += len;
    }
    // Only reached when `index` is at or past the first NUL.
    return -1;
}

std::string toString(int32_t value) { return std::to_string(value); }

std::string toString(uint32_t value) { return std::to_string(value); }

int32_t decimalToInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Digits after the value reaches 2^31 are still consumed but no longer added, so the
        // 64-bit value never overflows. The limit is max + 1 so that "-2147483648" yields exactly
        // the minimum.
        if (value < kLimit) value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

namespace {

// Reads an unsigned hexadecimal number into `value`; the index of the first byte not read.
size_t readHex(std::string_view text, uint32_t& value) {
    size_t i = 0;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) i = 2;
    value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0) break;
        // Unsigned arithmetic wraps modulo 2^32, so only the last eight digits count.
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return i;
}

}  // namespace

uint32_t hexToUint(std::string_view text) {
    uint32_t value = 0;
    readHex(text, value);
    return value;
}

bool isHexNumber(std::string_view text) {
    uint32_t value = 0;
    const size_t end = readHex(text, value);
    // The last check rejects a bare prefix: for "0x", readHex returns 2, which equals the size,
    // but 'x' is not a digit.
    return end == text.size() && end > 0 && hexDigitValue(text[end - 1]) >= 0;
}

std::string toHexString(uint32_t value, bool withPrefix, bool upperCase) {
    const char* format = withPrefix ? (upperCase ? "0x%X" : "0x%x") : (upperCase ? "%X" : "%x");
    char buffer[16];
    // 16 bytes hold "0x", at most eight digits and the NUL.
    std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(value));
    return buffer;
}

std::string toLowerCase(const std::string& text) { return convertCase(text, asciiLower); }

std::string toUpperCase(const std::string& text) { return convertCase(text, asciiUpper); }

std::string replaceAll(const std::string& text, const std::string& search, const std::string& replacement) {
    std::string result = text;
    if (search.empty()) return result;
    // Character starts before `boundary` never change (replacements happen at or after it), so
    // the walk that tells trail bytes apart resumes there instead of at the start each time.
    size_t boundary = 0;
    size_t pos = 0;
    while ((pos = result.find(search, pos)) != std::string::npos) {
        size_t start = boundary;
        while (true) {
            const size_t len = charLength(result.c_str(), start, result.size(), kCharsetShiftJis);
            // This walks whole characters until it reaches the one containing `pos`. For
            // "\x82\x61" + "b" with search "ab", find returns 1 and the walk stops at start 0, so
            // 0 != 1 and the match is skipped.
            if (pos < start + len) break;
            start += len;
        }
        boundary = start;
        if (pos != start) {  // the match begins on a trail byte
            ++pos;
            continue;
        }
        result.replace(pos, search.size(), replacement);
        // The search resumes after the inserted text, so a replacement that contains `search` is
        // never matched again.
        pos += replacement.size();
    }
    return result;
}

std::string substringByChars(const std::string& text, int first, int count, int kind) {
    const size_t end = cLength(text);
    size_t pos = 0;
    // The walk stops at the NUL, so a `first` past the end gives an empty result.
    for (int i = 0; i < first && pos < end; ++i) pos += charLength(text.c_str(), pos, end, kind);
    const size_t begin = pos;
    for (int i = 0; i < count && pos < end; ++i) pos += charLength(text.c_str(), pos, end, kind);
    return text.substr(begin, pos - begin);
}

void split(const std::string& text, std::vector<std::string>& out, const std::string& separator) {
    splitEscaped(text, out, separator, std::string());
}

void splitEscaped(const std::string& text, std::vector<std::string>& out, const std::string& separator,
                  const std::string& escapes) {
    const char* s = text.c_str();
    const size_t end = cLength(text);
    constexpr size_t kNone = static_cast<size_t>(-1);
    // This is the start of the bytes seen but not yet appended to the current piece. kNone means
    // there are none.
    size_t pending = kNone;
    out.emplace_back();
    auto flush = [&](size_t upTo) {
        if (pending != kNone) out.back().append(s + pending, upTo - pending);
        pending = kNone;
    };

    size_t i = 0;
    while (i < end) {
        const char c = s[i];
        if (escapes.find(c) != std::string::npos) {
            flush(i);
            // An escape as the last byte is simply dropped.
            if (i + 1 >= end) break;
            if (s[i + 1] == '\n') {
                ++i;
                continue;
            }
            // The escaped byte starts a new run, so it is kept even when it is a separator or an
            // escape byte.
            pending = i + 1;
            i += 2;
            continue;
        }
        if (separatorAt(s + i, separator)) {
            flush(i);
            out.emplace_back();
            // min is needed because a partial separator at the end matched: for "a," with
            // separator ",;" this advances 1, giving "a" and "".
            i += std::min(separator.size(), end - i);
            continue;
        }
        if (pending == kNone) pending = i;
        // Whole Shift_JIS characters are stepped over, so their trail bytes are never tested as
        // escapes or separators.
        i += charLength(s, i, end, kCharsetShiftJis);
    }
    flush(end);
}

const char* findChar(const char* text, char c, int kind, std::string* prefix) {
    const size_t end = std::strlen(text);
    size_t pos = 0;
    while (pos < end) {
        if (isLeadByte(static_cast<unsigned char>(text[pos]), nullptr, kind)) {
            pos += charLength(text, pos, end, kind);
            continue;
        }
        if (text[pos] == c) break;
        ++pos;
    }
    // When `c` is not found, pos is at the NUL, so prefix gets the whole text.
    if (prefix) prefix->assign(text, pos);
    return text + pos;
}

}  // namespace velorin
