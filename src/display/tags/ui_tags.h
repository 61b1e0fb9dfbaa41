#pragma once
// The tags that place free-standing widgets on the stage ("slider") and take them away ("uidel").
#include "script/tag_context.h"

namespace velorin {

class CStage;

class CUiTags : public ITagModule {
public:
    // `stage` may be null (a screen without a layer tree): no widget is then made.
    CUiTags(ITagContext& context, CStage* stage) : context_(context), stage_(stage) {}

    void registerTags(CTagTable& table) override;

    void tagSlider(CScriptBlock& tag, bool replay);
    void tagUidel(CScriptBlock& tag, bool replay);

private:
    ITagContext& context_;
    CStage* stage_;
};

}  // namespace velorin
