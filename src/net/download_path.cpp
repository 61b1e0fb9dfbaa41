/*
 * Refuses names that leave the save folder, or joins the name to the folder with a backslash.
 */
#include "net/download_path.h"

#include "foundation/file_name.h"

namespace velorin {

bool resolveDownloadPath(const std::string& saveDirectory, const std::string& name, std::string& path) {
    if (!isConfinedRelativePath(name)) return true;
    path = saveDirectory.empty() ? name : saveDirectory + "\\" + name;
    return false;
}

}  // namespace velorin
