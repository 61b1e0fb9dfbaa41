#pragma once
// The text-style tags: "font" (apply and push on the current message layer's font stack), "/font"
// (pop), "fontinit" (back to the default style) and "fontdefault" (change the default). The module
// owns the default style and the font stack of every message layer.
#include <deque>
#include <map>
#include <string>

#include "script/tag_context.h"
#include "text/font_property.h"

namespace velorin {

class CFontTags : public ITagModule {
public:
    using CFontStack = std::deque<CFontProperty>;

    explicit CFontTags(ITagContext& context);

    void registerTags(CTagTable& table) override;
    void onBoot(bool reset) override;

    void tagFontdefault(CScriptBlock& tag, bool replay);
    void tagFont(CScriptBlock& tag, bool replay);
    void tagEndFont(CScriptBlock& tag, bool replay);
    void tagFontinit(CScriptBlock& tag, bool replay);

    // A message layer selected for the first time starts with the default style; true when the
    // layer was new.
    bool startLayer(const std::string& name);

    // Makes style the current message layer's style.
    void applyToLayer(const CFontProperty& style);

    CFontProperty defaultStyle;
    std::map<std::string, CFontStack> fontStacks;

private:

    ITagContext& context_;
};

}  // namespace velorin
