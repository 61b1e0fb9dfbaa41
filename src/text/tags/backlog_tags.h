#pragma once
// The backlog's tags: "backlog" (whether and how the player may open the page view, what it hides
// and shows), "backloglayer" (the scrolling view in the layer tree, its state read into variables,
// its margins) and "writebacklog" (recording of finished pages on or off). The module also hands
// each page that "rp" ends to the backlog. None of its tags is recorded.
#include <string>

#include "save/manager/backlog_scene.h"
#include "script/tag_context.h"

namespace velorin {

class CStage;

class CBacklogTags : public ITagModule, public IBacklogScene {
public:
    // `stage` may be null (a screen without message layers): the scrolling view is then never
    // shown and no message layer is made.
    CBacklogTags(ITagContext& context, CStage* stage);

    void registerTags(CTagTable& table) override;
    // Recording and fonts on.
    void onBoot(bool reset) override;

    void tagBacklog(CScriptBlock& tag, bool replay);
    void tagBackloglayer(CScriptBlock& tag, bool replay);
    void tagWritebacklog(CScriptBlock& tag, bool replay);

    // The page break rp ends the page of the message layer `layer`: the page goes to the backlog
    // while pages are recorded, or as rp's own "backlog" says. Call before the page's records are
    // emptied.
    void recordPage(const CScriptBlock& rp, const std::string& layer);

    void captureBacklog(CSceneState& state) const override;
    void restoreBacklog(const CSceneState& state) override;

private:
    // Puts the scrolling view into the layer tree under the backlog layer name, or takes it out.
    void bindView(bool bind);

    ITagContext& context_;
    CStage* stage_;
    // Whether finished pages go to the backlog, and with their fonts.
    bool recording_ = true;
    bool includeFonts_ = true;
};

}  // namespace velorin
