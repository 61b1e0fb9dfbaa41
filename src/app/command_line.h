#pragma once
// Splits the program's command line into switches and plain words.
#include <map>
#include <string>

namespace velorin {

// Fills `out` from `commandLine` (the text after the program's name). A word that begins with
// "/" or "-" is a switch stored under the rest of the word; its value is the next word unless
// that is another switch. Plain words are stored under "0", "1", ... Values may be quoted with
// '"' or '\''. A later entry with the same key replaces the earlier one.
void parseCommandLine(const std::string& commandLine, std::map<std::string, std::string>& out);

}  // namespace velorin
