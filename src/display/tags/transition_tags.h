#pragma once
// The tag that brings the edited pages onto the screen ("trans"): at once, by a cross-fade, or
// through a rule picture whose grey levels decide where the new picture shows first. The stage draws
// the transition; the engine core runs its tween and ends it.
#include "script/tag_context.h"

namespace velorin {

class CStage;

class CTransitionTags : public ITagModule {
public:
    // `stage` may be null (a screen without a layer tree): the tag then only flips.
    CTransitionTags(ITagContext& context, CStage* stage) : context_(context), stage_(stage) {}

    void registerTags(CTagTable& table) override;

    void tagTrans(CScriptBlock& tag, bool replay);

private:
    // Loads the rule picture and starts the rule transition; false (after logging why) when the
    // picture cannot serve.
    bool startRuleTransition(const CScriptBlock& tag, uint32_t time);

    ITagContext& context_;
    CStage* stage_;
};

}  // namespace velorin
