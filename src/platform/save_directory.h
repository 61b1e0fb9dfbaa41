#pragma once
// The save directory: the one folder that files named by scripts and peers are written in. Writes,
// renames and deletes of paths inside it never go through a symbolic link (a linked folder, or a
// link in place of the file written) that leads out of it.
#include <string>

namespace velorin::platform {

// Makes the directory (engine form) the save directory, and removes the temporary files that a run
// killed while writing left in it and its folders (the engine's own temporary names only, of
// processes no longer running). An empty path lifts the confinement.
// The folder is opened and kept at once (saveFolderPath), opened again even when it was kept before:
// this is where the game changes where saves go.
void setSaveDirectory(const std::string& enginePath);

// The save folder (engine form; "" is the current directory) as the absolute OS path, without links,
// that it was opened at. The first call for a spelling, or setSaveDirectory, resolves the folder and
// keeps a handle of it; later calls give the same path and never resolve it again, and every file of
// it is reached through that handle (save_folder_handle.h), which refuses to write once the path
// leads elsewhere. "" when the folder cannot be opened (it is not there).
std::string saveFolderPath(const std::string& enginePath);

namespace detail {

// True when a change of the OS path must be refused: it lies inside the save directory, but what it
// reaches through a symbolic link lies outside. `throughLast`: the last component is followed too
// (an open for writing); a rename, delete or directory creation acts on the last component itself.
// Says why on stderr when it refuses.
bool leavesSaveDirectory(const std::string& osPath, bool throughLast);

}  // namespace detail

}  // namespace velorin::platform
