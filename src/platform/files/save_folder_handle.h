#pragma once
// Files of a folder reached relative to a handle of it, so that the kernel keeps every step inside:
// openat2 with RESOLVE_BENEATH where the kernel has it, else one component at a time with O_NOFOLLOW
// (a link is then never followed at all). The handle of a folder is opened once and kept: its path is
// not resolved again for later calls. It is opened anew only when the game changes where saves go
// (forgetKeptFolder), and when the folder it holds was deleted (a player cleared the saves), and
// then only at the same place, through no link.
#include <sys/types.h>

#include <string>

namespace velorin::platform::detail {

// The save folder named by `osPath` (absolute, or relative to the current directory; links on the
// way are followed this once), opened for reading as a directory and kept: the first call for that
// spelling resolves and opens it, later ones give the same handle without looking at the path again.
// The path it was opened at (absolute, no links) in `real`. -1 when it cannot be opened.
int keptFolder(const std::string& osPath, std::string& real);
// Forgets the folder kept for that spelling, so that the next keptFolder opens it again: the game
// changed where saves go.
void forgetKeptFolder(const std::string& osPath);
// The kept handle of the folder by the path it was opened at (as keptFolder gives it; a folder never
// kept is opened and kept now). -1 with errno ESTALE when that path no longer reaches the folder the
// handle holds: it was swapped for a link or another folder since, and nothing is written there. A
// kept folder that was deleted (no name leads to it any more) is opened again at that path, made
// there when it is missing, provided no link lies on the way.
int folderHandle(const std::string& folder);
// Opens `relative` ('/' separators, no ".." level) below the folder handle `dir` with open flags and
// a creation mode, never leaving the folder. -1 with errno on failure (EXDEV or ELOOP for a link that
// leads out, or for any link on the component walk).
int openBeneath(int dir, const std::string& relative, int flags, mode_t mode = 0);
// Opens the folder that holds `relative` below `dir` and gives the last component in `last`; -1 with
// errno on failure. With `create`, missing folders on the way are made (mode 0777 less the umask).
int openParentBeneath(int dir, const std::string& relative, std::string& last, bool create = false);

// Test seam: true makes every call take the component walk, as on a kernel without openat2.
void walkComponentsOnly(bool on);
// True when the last call of openBeneath used openat2.
bool lastOpenUsedOpenat2();

}  // namespace velorin::platform::detail
