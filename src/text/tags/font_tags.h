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

    // The layer's stack of styles, or null for a layer never selected.
    const CFontStack* findStack(const std::string& layer) const;
    // The layer's stack as it is now becomes its page's start in the save records.
    void recordStack(const std::string& layer);

    // ---- a scene save's part (saved and loaded with the message layers) ----
    const CFontProperty& getDefaultStyle() const { return defaultStyle_; }
    // A load: the saved default style (null keeps the boot's) and every layer's stack as its page
    // started.
    void restore(const CFontProperty* defaultStyle, const std::map<std::string, CFontStack>& stacks);

private:
    ITagContext& context_;
    CFontProperty defaultStyle_;
    std::map<std::string, CFontStack> fontStacks_;
};

}  // namespace velorin
