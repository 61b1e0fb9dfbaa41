#pragma once
// What other tags need of the layer tags: layers taken out of the tree as "lydel" takes them. The
// layer tags implement it; a tag finds it among the tag modules (null when they are not installed).
#include "script/language/script_block.h"

namespace velorin {

class ILayerRemoval {
public:
    virtual ~ILayerRemoval() = default;

    // Deletes the layers at the tag's "id" and, unless `replay`, their save records; in debug mode
    // the log then traces what the surface cache still holds.
    virtual void deleteLayers(const CScriptBlock& tag, bool replay) = 0;
};

}  // namespace velorin
