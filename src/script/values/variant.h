#pragma once
// CVariant: one script value, a 32-bit signed integer or a byte text in the game's
// character set. Each form converts to the other on demand and keeps the converted form
// until the value is set again, so a variable read repeatedly in its other form converts
// once per assignment.
#include <cstdint>
#include <string>
#include <string_view>

namespace velorin {

class CVariant {
public:
    CVariant() = default;
    explicit CVariant(int32_t value) : m_int(value) {}
    explicit CVariant(std::string text) : m_isString(true), m_text(std::move(text)) {}

    // The text; for an integer its decimal form ("-" before negative numbers, nothing else).
    // The reference stays valid until the value is set again.
    const std::string& getString() const;
    // The integer; for a text its numeric reading (readNumber).
    int32_t getInt() const;
    void setString(std::string text);
    void setInt(int32_t value);
    // The value was last set as a text.
    bool isString() const { return m_isString; }
    // True for an integer, and for a text that isNumericText accepts.
    bool isNumber() const;
    bool equalsInt(int32_t value) const { return isNumber() && getInt() == value; }

    // The numeric reading of a text: base 16 when it begins "0x" or "0X", else base 10;
    // leading white space, one sign ("-" negates modulo 2^32) and, in base 16, "0x" are
    // skipped, then digits run to the first other byte. The 32 bits read as signed; a number
    // beyond 32 unsigned bits reads as -1, a text without digits as 0.
    static int32_t readNumber(std::string_view text);
    // Whether a text counts as a number: "0x"/"0X" followed only by hexadecimal digits, or an
    // optional "-" followed only by decimal digits. Not the empty text; "-" and "0x" count.
    static bool isNumericText(std::string_view text);

private:
    bool m_isString = false;
    // Whether the form the value was not set in has been computed into m_text or m_int.
    mutable bool m_cacheValid = false;
    mutable std::string m_text;
    mutable int32_t m_int = 0;
};

}  // namespace velorin
