#pragma once
// The save directory: the one folder that files named by scripts, saves and peers are written in. It
// is opened once and kept (save_folder_handle.h); such files are written only through the file
// guard's paths (guarded_path.h), which reach it by that handle, never by a path resolved again.
#include <string>

namespace velorin::platform {

// Makes the directory (engine form) the save directory, and removes the temporary files that a run
// killed while writing left in it and its folders (the engine's own temporary names only, of
// processes no longer running). An empty path keeps no folder.
// The folder is opened and kept at once (saveFolderPath), opened again even when it was kept before:
// this is where the game changes where saves go.
void setSaveDirectory(const std::string& enginePath);

// The save folder (engine form; "" is the current directory) as the absolute OS path, without links,
// that it was opened at. The first call for a spelling, or setSaveDirectory, resolves the folder and
// keeps a handle of it; later calls give the same path and never resolve it again, and every file of
// it is reached through that handle (save_folder_handle.h), which refuses to write once the path
// leads elsewhere. "" when the folder cannot be opened (it is not there).
std::string saveFolderPath(const std::string& enginePath);

}  // namespace velorin::platform
