#pragma once
// How the tags that make layers ("lyc", "anime", "video") put them into the tree: one place that
// tells the game's author when a path runs through a layer that holds no children, where nothing is
// stored.
#include <memory>

#include "script/tag_context.h"

namespace velorin {

class CStage;
class CVelorinLayer;

// Stores `layer` under the tag's "id" in the stage's tree, as the layer tree does (missing
// containers on the way are made). When a part of the path is a picture or another layer without
// children, nothing is stored and the log says so at level 1.
void storeTagLayer(ITagContext& context, CStage& stage, const CScriptBlock& tag,
                   const std::shared_ptr<CVelorinLayer>& layer);

}  // namespace velorin
