#pragma once
// Character codes as fonts receive them: one character of text as a 16-bit code, and a code as the
// Unicode character an outline font draws.
#include <cstdint>
#include <string_view>

namespace velorin {

// The code of the character at the start of the text: lead byte x 256 + trail byte for a double-byte
// character of Shift_JIS (0) or EUC-JP (1), else the byte; for UTF-8 (2) the first UTF-16 unit of
// the first character. Only that character is read, and never past the text's end: a lead byte
// whose trail is missing is a code of its own. 0 for an empty text or another encoding.
uint16_t getCharCode(std::string_view text, int encoding);

// The Unicode character of a code in the encoding, for fonts that look glyphs up by Unicode:
// Shift_JIS double-byte codes and half-width katakana (0xA1-0xDF) through CP932, other codes as
// they are.
char32_t codeToUnicode(uint16_t code, int encoding);

}  // namespace velorin
