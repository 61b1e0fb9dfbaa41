#pragma once
// The "unison" tag: synchronises one save file with a server inside the frame it runs in; a failure
// is logged at level 1 and stored in "s.result".
#include "script/tag_context.h"

namespace velorin {

class CUnisonTag : public ITagModule {
public:
    explicit CUnisonTag(ITagContext& context) : context_(context) {}
    void registerTags(CTagTable& table) override;
    void tagUnison(CScriptBlock& tag, bool replay);

private:
    ITagContext& context_;
};

}  // namespace velorin
