#pragma once
// Internal to platform/files: the listings of folders that names in other letters are matched
// against (fs.h). A listing answers what the folder holds now, whichever process changed it: a
// folder on a local file system is watched (the kernel tells each name added, renamed or removed,
// and the listing is mended by it, so a lookup reads the folder only once); any other folder is
// checked by its change stamp at each use and read again when it changed.
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace velorin::platform::detail {

// The names in one directory, by their ASCII-lower-cased form; names that differ only in case stay
// together, sorted, so the choice among them is repeatable.
using Listing = std::unordered_map<std::string, std::vector<std::string>>;

std::string asciiLower(const std::string& s);

// The listing of the directory at an OS path ("" for the current directory); empty for anything
// that is no directory or cannot be read. Valid until the next call of this header's functions.
const Listing& listingOf(const std::string& dir);

// The clock that file times are taken from, now.
struct timespec fileClock();
// Whether a file or folder whose status `st` was taken after `now` (fileClock) last changed before the
// clock tick of `now`, so that any later change moves its stamp. Within that tick a second change
// could leave the stamp as it is, and what was read of it is not to be trusted later. A file system
// that keeps whole seconds (FAT keeps two) gets two seconds.
bool settledAt(const struct timespec& now, const struct stat& st);

// Counts a change that no listing shows (fileSystemChanges), such as a new current directory.
void countChange();

}  // namespace velorin::platform::detail
