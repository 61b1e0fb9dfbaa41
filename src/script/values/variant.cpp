/*
 * Implements the dual integer and text value. Each getter computes the other form on first use
 * into mutable members, and each setter clears that cache. readNumber and isNumericText define how
 * a text reads as a number.
 */
#include "script/values/variant.h"

#include <charconv>

#include "foundation/text.h"

namespace velorin {

namespace {

// Bytes '\t' to '\r' are tab, line feed, vertical tab, form feed and carriage return.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Any character that is no digit counts as a digit too large for every base.
int digitValue(char c) {
    // 99 is at least any base used here, so a digit loop stops there.
    const int value = hexDigitValue(c);
    return value < 0 ? 99 : value;
}

bool startsWithHexPrefix(std::string_view text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

}  // namespace

const std::string& CVariant::getString() const {
    if (!m_isString && !m_cacheValid) {
        char buffer[16];
        // An int32 in decimal takes at most 11 characters, so 16 bytes are enough.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, m_int);
        m_text.assign(buffer, result.ptr);
        m_cacheValid = true;
    }
    return m_text;
}

int32_t CVariant::getInt() const {
    if (m_isString && !m_cacheValid) {
        m_int = readNumber(m_text);
        m_cacheValid = true;
    }
    return m_int;
}

void CVariant::setString(std::string text) {
    m_text = std::move(text);
    m_isString = true;
    m_cacheValid = false;
}

void CVariant::setInt(int32_t value) {
    m_int = value;
    m_isString = false;
    m_cacheValid = false;
}

bool CVariant::isNumber() const { return !m_isString || isNumericText(m_text); }

int32_t CVariant::readNumber(std::string_view text) {
    // Read in 64 bits and saturate at 32 so that the result does not depend on the width
    // of the platform's long.
    const unsigned base = startsWithHexPrefix(text) ? 16 : 10;
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // "0x" is skipped only when a hex digit follows; "0x" alone reads its "0" and stops at the
    // "x", giving 0.
    if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        digitValue(text[i + 2]) < 16) {
        i += 2;
    }
    uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const unsigned digit = static_cast<unsigned>(digitValue(text[i]));
        if (digit >= base) break;
        value = value * base + digit;
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            value = 0xFFFFFFFFu;  // keeps the product in range while the digits run on
        }
    }
    // Beyond 32 bits, as in "4294967296", the result is -1. "4294967295" also gives -1, through
    // the signed reading, and "2147483648" gives the smallest int32.
    if (overflow) return -1;
    uint32_t bits = static_cast<uint32_t>(value);
    // The negation works modulo 2^32: "-1" becomes 0xFFFFFFFF, which reads as -1.
    if (negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
}

bool CVariant::isNumericText(std::string_view text) {
    if (text.empty()) return false;
    if (startsWithHexPrefix(text)) {
        for (size_t i = 2; i < text.size(); ++i)
            if (digitValue(text[i]) >= 16) return false;
        return true;
    }
    // Only "-" is accepted as a sign, so "+5" and " 5" are not numeric, although readNumber reads
    // both.
    size_t i = text[0] == '-' ? 1 : 0;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

}  // namespace velorin
