#pragma once
// Character-set conversion at the OS boundary and for the text functions.
// Charset names are iconv names ("CP932", "EUC-JP", "ISO-2022-JP", "UTF-8", "UTF-16LE").
#include <string>

#include "platform/outcome.h"

namespace velorin::platform {

// Converts `in` from one charset to another. A failure (an unknown charset or a byte sequence that
// does not convert) leaves in `out` what converted before the fault.
[[nodiscard]] Outcome convertCharset(const std::string& in, const char* from, const char* to,
                                     std::string& out);

// Like convertCharset, but never fails on bad input: every byte sequence that does not
// convert becomes `replacement` (already in the target charset) and conversion goes on.
std::string convertCharsetLenient(const std::string& in, const char* from, const char* to,
                                  const std::string& replacement);

// The iconv name of an engine charset kind: 0 Shift_JIS ("CP932"), 1 EUC-JP, 2 UTF-8.
const char* charsetName(int kind);

// The game's charset kind, used when engine texts cross to the OS (paths, console, stderr).
// Shift_JIS (0) until the engine learns the game's charset.
int gameCharset();
void setGameCharset(int kind);

// A text in the game's charset as UTF-8 for a person to read; bytes that do not convert
// become U+FFFD.
std::string gameToUtf8(const std::string& text);
// UTF-8 (the engine's own source texts, OS names) into the game's charset; characters
// that have no equivalent become "?".
std::string utf8ToGame(const std::string& text);

}  // namespace velorin::platform
