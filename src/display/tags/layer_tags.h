#pragma once
// The tags that build the layer tree ("lyc", "lydel", "animedel", "lydrag", "flip") and set layer
// properties ("lyprop"), on the stage's layer tree. The module owns the layer tags' save records:
// a scene save carries them, and a load replays them to rebuild the tree.
#include "display/tags/layer_records.h"
#include "display/tags/layer_removal.h"
#include "save/scene_port.h"
#include "script/tag_context.h"

namespace velorin {

class CStage;

// The layer tags' part of a scene save.
struct CLayerSceneState {
    CLayerTagRecords records;

    void transfer(CSceneFields& fields) { fields.field("layerRecords", records.getWritableRecords()); }
};

class CLayerTags : public ITagModule, public ILayerRemoval, public ILayerRecords, public ISceneOwner {
public:
    // `stage` may be null (a screen without a layer tree): the tags then find and make no layer.
    CLayerTags(ITagContext& context, CStage* stage) : context_(context), stage_(stage) {}

    void registerTags(CTagTable& table) override;
    // Every boot forgets the records: a new game starts without them, a load commits its own after.
    void onBoot(bool reset) override;

    void tagLyc(CScriptBlock& tag, bool replay);
    void tagLydel(CScriptBlock& tag, bool replay);
    void tagLydrag(CScriptBlock& tag, bool replay);
    void tagFlip(CScriptBlock& tag, bool replay);
    void tagLyprop(CScriptBlock& tag, bool replay);

    void deleteLayers(const CScriptBlock& tag, bool replay) override;

    CLayerTagRecords& getLayerRecords() override { return scene_.records; }

    std::string_view getSceneOwner() const override { return "layers"; }
    void transferScene(CSceneFields& fields) override { scene_.transfer(fields); }
    std::unique_ptr<ISceneStage> stageScene() override;
    // Replays the records: every layer is made before any recorded property or tween runs.
    void rebuildScene() override;

private:
    ITagContext& context_;
    CStage* stage_;
    CLayerSceneState scene_;
};

}  // namespace velorin
