#pragma once
// The tag that builds frame animations in the layer tree ("anime": "init" makes the animation with
// its first frame, "add" adds a frame at a time, "end" sets the end of the cycle). "animedel"
// deletes one as "lydel" deletes any layer, with the layer tags.
#include "script/tag_context.h"

namespace velorin {

class CStage;

class CAnimeTags : public ITagModule {
public:
    // `stage` may be null (a screen without a layer tree): the tag then makes nothing.
    CAnimeTags(ITagContext& context, CStage* stage) : context_(context), stage_(stage) {}

    void registerTags(CTagTable& table) override;

    void tagAnime(CScriptBlock& tag, bool replay);

private:
    // Removes the layer at the tag's "id" as "lydel" does (its records too, unless replaying).
    void deleteLayer(CScriptBlock& tag, bool replay);

    ITagContext& context_;
    CStage* stage_;
};

}  // namespace velorin
