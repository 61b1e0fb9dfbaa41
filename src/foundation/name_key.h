#pragma once
// The one form in which file and script names are compared, shared by the file guard and the game's
// script set. It works character by character in the game's character set, as the file system takes
// the name: a Shift_JIS trail byte is never taken for a separator ('\' is 0x5C) nor for a letter to
// fold ('A'..'Z' are trail bytes too), so two names that differ in one character never compare equal;
// an ASCII byte that can be no trail byte (any in UTF-8, any after an EUC-JP lead) stands alone, so a
// letter folds and a separator splits wherever it stands; and in the code the OS gives each character
// back in, so two codes of one character (ED40 and FA5C in Shift_JIS) are one name, as they are one
// file.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

// The length of the character of a file name that starts at `at`: a lead byte with the trail bytes of
// its charset that actually follow it, at most as many as it announces (in UTF-8 the continuation
// bytes 0x80..0xBF, in EUC-JP 0xA1..0xFE, in Shift_JIS 0x40..0x7E and 0x80..0xFC); every other byte
// is a character of its own. Unlike the text scan (foundation/text.h isLeadByte), a stray UTF-8 lead
// byte such as 0xFF never swallows the letters, dots and separators after it.
size_t nameCharacterLength(std::string_view name, size_t at, int charset);

// `name` with ASCII letters in lower case, '/' as '\', and lexically normal: no empty or "." levels
// anywhere (so no doubled, leading "." or trailing separator), a leading separator kept. A multibyte
// character is taken to Unicode and back (kept as it is when it does not convert). `charset` is an engine
// charset kind (foundation/text.h).
std::string nameKey(std::string_view name, int charset);
// The same in the game's character set.
std::string nameKey(std::string_view name);

// The levels of `name` as written, split at each '\' or '/' that is a character of its own (never at
// a trail byte): "a//b" gives "a", "" and "b", and a name with no separator gives itself. Nothing is
// folded: a level is compared by nameKey.
std::vector<std::string> nameLevels(std::string_view name, int charset);
// The same in the game's character set.
std::vector<std::string> nameLevels(std::string_view name);

}  // namespace velorin
