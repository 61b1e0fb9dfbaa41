#pragma once
// What other tags need of the layer tags' save records: the per-layer-path tags that rebuild the
// layer tree after a load. The layer tags own them (they write and read them with a scene save and
// empty them at every boot); a tag that makes or changes a layer records itself here unless it runs
// as a replay.
#include "script/guard/layer_tag_records.h"
#include "script/tag_context.h"

namespace velorin {

class ILayerRecords {
public:
    virtual ~ILayerRecords() = default;

    virtual CLayerTagRecords& getLayerRecords() = 0;
};

// The records of the installed layer tags; null when they are not installed.
inline CLayerTagRecords* findLayerRecords(const ITagContext& context) {
    ILayerRecords* owner = context.findModule<ILayerRecords>();
    return owner ? &owner->getLayerRecords() : nullptr;
}

}  // namespace velorin
