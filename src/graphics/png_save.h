#pragma once
// A picture written into the save folder under a name a script gives (a layer's image, a
// screenshot): one path for both, so that both judge the name, encode and replace the file alike.
#include <memory>
#include <string>

#include "graphics/surface.h"

namespace velorin {

enum class PngSaveResult {
    WRITTEN,
    // The file guard refused the name (`why` says why); nothing was written.
    REFUSED,
    // The surface could not be encoded.
    NOT_ENCODED,
    // The file could not be written (`why` says why); the old file stays.
    NOT_WRITTEN,
};

struct PngSave {
    // The name written: the script's, with ".png" when it has none.
    std::string name;
    // The file written, as an engine path (set when WRITTEN).
    std::string path;
    std::string why;
};

// Encodes the surface (locked while it is read) as a PNG and replaces the file `file` of the save
// folder with it, whole, after the file guard has judged the name; missing folders below the save
// folder are made.
PngSaveResult savePngToSaveFolder(const std::string& file, const std::shared_ptr<ISurface>& surface,
                                  PngSave& out);

}  // namespace velorin
