#pragma once
// Helper programs are started by an absolute path that this finds, never by a search the system makes:
// a search takes an empty or relative PATH entry as the working folder, which is the game's.
#include <string>

namespace velorin::platform {

// The absolute OS path of the program `name` (a file name, no '/') in the first PATH entry that holds
// it as an executable regular file; "" when none does. Only absolute entries count, and none that
// leads into the working folder: the game folder holds files that a save may have written. Without
// PATH, the system's default search path is taken.
std::string findProgramOnPath(const std::string& name);

}  // namespace velorin::platform
