#pragma once
// The text-style tags: "font" (apply and push on the current message layer's font stack), "/font"
// (pop), "fontinit" (back to the default style) and "fontdefault" (change the default). The module
// owns the default style and the font stack of every message layer, and records each layer's stack
// as its page started, from which a load rebuilds the pages.
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "save/scene_port.h"
#include "script/tag_context.h"
#include "text/font_property.h"

namespace velorin {

class CFontTags : public ITagModule, public ISceneOwner {
public:
    using CFontStack = std::deque<CFontProperty>;
    using CStackRecords = std::map<std::string, CFontStack>;

    explicit CFontTags(ITagContext& context);

    void registerTags(CTagTable& table) override;
    // Also empties the records.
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
    // The layer's stack as it is now becomes its page's start in the records.
    void recordStack(const std::string& layer);
    // The layer's stack as its page started, or null when none is recorded.
    const CFontStack* findStackRecord(const std::string& layer) const;
    const CStackRecords& getStackRecords() const { return stackRecords_; }

    // A line about a face the fonts could not draw as asked, in front of it the tag that named the
    // face last (or, for a face no tag of this run named, the running script's place).
    void logFace(int level, const std::string& face, const std::string& text);

    // ---- a scene save's part: the default style and the recorded stacks ----
    const CFontProperty& getDefaultStyle() const { return defaultStyle_; }
    std::string_view getSceneOwner() const override { return "fonts"; }
    void transferScene(CSceneFields& fields) override;
    // A stream without the default style keeps the boot's.
    std::unique_ptr<ISceneStage> stageScene() override;
    // A load's rebuild: every layer's stack becomes the one its page started with.
    void restoreStacks() { fontStacks_ = stackRecords_; }

private:
    class CStaged;
    // Where a face was named: the tag, its attribute and its script.
    struct CFacePlace {
        std::string file;
        CScriptBlock tag;
        std::string key;
    };
    // Keeps where the tag's faces are named, for the fonts' lines when its text is drawn.
    void noteFaces(const CScriptBlock& tag);

    ITagContext& context_;
    CFontProperty defaultStyle_;
    CStackRecords fontStacks_;
    CStackRecords stackRecords_;
    // The style is always there to save while the module exists.
    bool hasDefaultStyle_ = true;
    std::map<std::string, CFacePlace> facePlaces_;
};

}  // namespace velorin
