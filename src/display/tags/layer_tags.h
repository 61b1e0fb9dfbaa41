#pragma once
// The tags that build the layer tree ("lyc", "lydel", "animedel", "lydrag", "flip") and set layer
// properties ("lyprop"), on the stage's layer tree.
#include "display/tags/layer_removal.h"
#include "script/tag_context.h"

namespace velorin {

class CStage;

class CLayerTags : public ITagModule, public ILayerRemoval {
public:
    // `stage` may be null (a screen without a layer tree): the tags then find and make no layer.
    CLayerTags(ITagContext& context, CStage* stage) : context_(context), stage_(stage) {}

    void registerTags(CTagTable& table) override;

    void tagLyc(CScriptBlock& tag, bool replay);
    void tagLydel(CScriptBlock& tag, bool replay);
    void tagLydrag(CScriptBlock& tag, bool replay);
    void tagFlip(CScriptBlock& tag, bool replay);
    void tagLyprop(CScriptBlock& tag, bool replay);

    void deleteLayers(const CScriptBlock& tag, bool replay) override;

private:
    ITagContext& context_;
    CStage* stage_;
};

}  // namespace velorin
