#pragma once
// Multibyte-aware text functions over byte strings in the game's character set.
//
// Character-set kinds, used throughout the engine: 0 Shift_JIS, 1 EUC-JP, 2 UTF-8.
// Functions that scan for characters (getCharBytePosition, substringByChars, split,
// splitEscaped, findChar) read a text up to its first NUL byte, like the C strings the
// game data is made of; a multibyte character whose trail bytes would run past that end
// stops the scan there. Case conversion, replaceAll and the split functions always scan
// as Shift_JIS, whatever the game's character set.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

inline constexpr int kCharsetShiftJis = 0;
inline constexpr int kCharsetEucJp = 1;
inline constexpr int kCharsetUtf8 = 2;

// True when `c` starts a multibyte character of `kind`; then `*trailCount` (when given)
// receives the number of bytes that follow it. Left untouched when the result is false.
// UTF-8 counts every byte from 0x80 as a lead byte (a stray continuation byte is a
// character of its own with no trail bytes).
bool isLeadByte(unsigned char c, int* trailCount, int kind);

// Where byte `index` lies in its character: 0 on a single-byte character, 1 on the lead
// byte of a multibyte character, 2 on the byte after it, and so on; -1 at or past the end.
int getCharBytePosition(const std::string& text, size_t index, int kind);

std::string toString(int32_t value);
std::string toString(uint32_t value);

// The value of a hexadecimal digit (either case), or -1 for any other character.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A decimal integer as tags and styles write it: leading blanks skipped, one optional sign, digits
// up to the first other byte, no digits giving 0; beyond the 32-bit range the nearest end of it.
int32_t decimalToInt(std::string_view text);

// An unsigned hexadecimal number: an optional "0x" or "0X", digits up to the first other byte, no
// digits giving 0; wraps in 32 bits beyond eight digits.
uint32_t hexToUint(std::string_view text);
// Whether hexToUint reads the whole text, and at least one digit of it.
bool isHexNumber(std::string_view text);

// `value` as unsigned hexadecimal, with "0x" when `withPrefix`, digits A-F when `upperCase`.
std::string toHexString(uint32_t value, bool withPrefix, bool upperCase);

// Copies with only the ASCII letters changed; Shift_JIS double-byte characters are kept whole.
std::string toLowerCase(const std::string& text);
std::string toUpperCase(const std::string& text);

// Replaces every occurrence of `search` from left to right; a match that begins on the trail
// byte of a Shift_JIS character is skipped. An empty `search` replaces nothing.
std::string replaceAll(const std::string& text, const std::string& search, const std::string& replacement);

// `count` characters of `text` starting at character `first` (negative values count as 0).
std::string substringByChars(const std::string& text, int first, int count, int kind);

// Appends the pieces of `text` between separators to `out` (which is not cleared first):
// always one element more than there are separators, so "" gives one empty element.
// An empty separator never matches.
void split(const std::string& text, std::vector<std::string>& out, const std::string& separator);

// Like split; a byte of `escapes` is dropped and takes the byte after it literally (an
// escape before a line feed only drops itself).
void splitEscaped(const std::string& text, std::vector<std::string>& out, const std::string& separator,
                  const std::string& escapes);

// The first `c` in `text` (NUL-terminated) that is not part of a multibyte character, or its
// terminating NUL. `prefix`, when given, receives the bytes before that position.
const char* findChar(const char* text, char c, int kind, std::string* prefix = nullptr);

}  // namespace velorin
