#pragma once
// The "var" tag. With "data" it assigns a text; otherwise its "system" attribute names an operation
// (script/tags/var_operations.h) that writes its result into the variables named by "name".
#include "script/tag_context.h"

namespace velorin {

class CStage;

class CVarTag : public ITagModule {
public:
    // `stage` may be null (a screen without a layer tree): the screen and layer queries then answer
    // from the settings or not at all.
    CVarTag(ITagContext& context, CStage* stage) : context_(context), stage_(stage) {}

    void registerTags(CTagTable& table) override;
    void tagVar(CScriptBlock& tag, bool replay);

    // What the operations work on.
    ITagContext& context() { return context_; }
    CStage* stage() { return stage_; }
    CVelorinVariables& variables() { return context_.getVariables(); }

private:
    ITagContext& context_;
    CStage* const stage_;
};

}  // namespace velorin
