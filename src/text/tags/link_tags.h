#pragma once
// The link tags: "link" opens a run of text on the current message layer that the player can click
// (its attributes say where the script goes then: "file"/"label", or a "handler" tag), "/link" ends
// it, "linkreset"/"linkenable" and "linkdisable" switch every link of the layer on or off. A click
// switches them all off by itself.
#include "script/tag_context.h"

namespace velorin {

class CLinkTags : public ITagModule {
public:
    explicit CLinkTags(ITagContext& context);

    void registerTags(CTagTable& table) override;

    void tagLink(CScriptBlock& tag, bool replay);
    void tagEndLink(CScriptBlock& tag, bool replay);
    void tagLinkenable(CScriptBlock& tag, bool replay);
    void tagLinkdisable(CScriptBlock& tag, bool replay);

private:
    ITagContext& context_;
};

}  // namespace velorin
