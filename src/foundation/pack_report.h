#pragma once
// Where the packs tell a maker what they found while reading an index (a level and one line). The
// engine installs its log here; what is said before it does waits, a few lines at most, and goes
// out when it comes.
#include <functional>
#include <string>

namespace velorin {

using PackReport = std::function<void(int level, const std::string& line)>;

// Sends the packs' lines to `report` from now on, `owner` being who installed it.
void installPackReport(const void* owner, PackReport report);
// Takes the report away again, when `owner` is still the one that installed it.
void removePackReport(const void* owner);
// Says a line: to the installed report, or kept until one is installed.
void reportFromPacks(int level, const std::string& line);

}  // namespace velorin
