#pragma once
// The last-write time of a file in the save directory as text, so that a save screen can show when
// a slot was written.
#include <ctime>
#include <string>

namespace velorin {

class CVelorinVariables;

// Fills a date format: "yyyy" (or else "yy", two digits), "MM" (or else "M"), "dd" (or else "d"),
// "hh" (or else "h", 0 to 23), "mm" (or else "m"), "ss" (or else "s"). The pairs are replaced in that
// order, each in the text the earlier ones left; the long token of a pair is padded to two digits, and
// the short one is replaced only when the long one occurs nowhere in the text. Tokens are
// case-sensitive; matches that begin on the trail byte of a two-byte character are skipped.
std::string formatDateTime(const std::string& format, const std::tm& time);

// Reads the last-write time of `file`, relative to the save directory ("SaveDataPath"), and stores
// it in `store` under `name`, formatted (the empty format means "yyyy/MM/dd hh:mm:ss"), as a text
// restored rather than assigned (no change detection, no dirty flag). The file guard judges the name
// (foundation/file_guard.h): a relative one is a file of the save folder, an absolute one names the
// save folder's own path. True when the file's time cannot be read; the variable is then left alone,
// and `refused` (when given) holds the guard's reason when it refused the name, else null.
[[nodiscard]] bool formatFileTime(CVelorinVariables& store, const std::string& name, const std::string& file,
                                  const std::string& format, const char** refused = nullptr);

}  // namespace velorin
