// CLayerTags: the layer records in a scene save, and the layer tree rebuilt from them after a load.
#include "display/tags/layer_tags.h"
#include "script/guard/saved_tags.h"

namespace velorin {

void CLayerTags::onBoot(bool) { scene_.records.clear(); }

std::unique_ptr<ISceneStage> CLayerTags::stageScene() {
    return std::make_unique<CStagedScene<CLayerSceneState>>(scene_);
}

void CLayerTags::rebuildScene() {
    // The tags that make layers come first for every layer, so that a parent's recorded property
    // or tween never runs before a child made after it exists. The records are copied: a replayed
    // tag may not change the lists being walked.
    const CLayerTagRecords::RecordMap layers = scene_.records.getRecords();
    for (const bool creating : {true, false}) {
        for (const auto& [path, tags] : layers) {
            for (const CScriptBlock& tag : tags) {
                const bool makesLayer = tag.getName() == "lyc" || tag.getName() == "anime";
                if (makesLayer == creating)
                    replaySavedTag(context_, tag, isLayerRecordTag(tag.getName()), "layer");
            }
        }
    }
}

}  // namespace velorin
