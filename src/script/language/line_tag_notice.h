#pragma once
// The note on standard error about a line read as a line tag that does nothing. A line that begins
// with a Latin letter is a line tag, so a line of plain text easily becomes one and vanishes; the
// engine log tells only in debug mode, so this note is written whatever the debug mode.
#include <cstdint>
#include <string>

namespace velorin {

// The note, in UTF-8, for the line tag `name` on `line` of `file` (both in the game's character
// set). `dropped`: "tag.ini" names none of its values, so the line made no block; otherwise no
// tag and no macro has its name.
std::string describeUnusedLineTag(const std::string& file, int32_t line, const std::string& name,
                                  bool dropped);

// Writes that note to standard error, prefixed "velorin: ".
void noteUnusedLineTag(const std::string& file, int32_t line, const std::string& name, bool dropped);

}  // namespace velorin
