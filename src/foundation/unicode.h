#pragma once
// Conversions between the game's byte texts and UTF-16 (glyph codes, font lookups).
// Bytes that do not convert become U+FFFD (or "?" in a byte charset) and conversion goes on.
#include <cstddef>
#include <string>

namespace velorin {

// Shift_JIS (code page 932) bytes as UTF-16.
std::u16string sjisToUtf16(const std::string& text);
// UTF-8 bytes as UTF-16.
std::u16string utf8ToUtf16(const std::string& text);
// Bytes of a character-set kind (0 Shift_JIS, 1 EUC-JP, 2 UTF-8) as UTF-16.
std::u16string charsetToUtf16(const std::string& text, int kind);

std::string utf16ToSjis(const std::u16string& text);
std::string utf16ToUtf8(const std::u16string& text);
std::string utf16ToCharset(const std::u16string& text, int kind);

// True when the bytes look like UTF-8 text: a byte-order mark, or valid UTF-8 with at least one
// multibyte sequence. Plain ASCII is not taken for UTF-8 (it reads the same either way).
bool looksLikeUtf8(const char* text, std::size_t length);

}  // namespace velorin
