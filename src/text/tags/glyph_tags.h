#pragma once
// The "glyph" tag: which layers of the tree serve as the current message layer's click-wait glyph
// and page-end glyph, their offsets, and whether they follow the end of the text. The settings live
// in the core's message state, which shows and hides the glyphs at click waits.
#include "script/tag_context.h"

namespace velorin {

class CGlyphTags : public ITagModule {
public:
    explicit CGlyphTags(ITagContext& context) : context_(context) {}

    void registerTags(CTagTable& table) override;

    void tagGlyph(CScriptBlock& tag, bool replay);

private:
    // A named glyph layer waits hidden until a click wait shows it.
    void hideLayer(const std::string& path);

    ITagContext& context_;
};

}  // namespace velorin
