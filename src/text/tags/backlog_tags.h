#pragma once
// The backlog's tags: "backlog" (whether and how the player may open the page view, what it hides
// and shows), "backloglayer" (the scrolling view in the layer tree, its state read into variables,
// its margins) and "writebacklog" (recording of finished pages on or off). The module also hands
// each page that "rp" ends to the backlog. None of its tags is recorded. It owns the backlog's part
// of a scene save: its two settings and the recorded pages.
#include <memory>
#include <string>

#include "save/scene_port.h"
#include "script/tag_context.h"

namespace velorin {

class CStage;

// Whether finished pages go to the backlog, and with their fonts.
struct CBacklogSettings {
    bool backlogRecording = true;
    bool backlogIncludeFonts = true;

    void transfer(CSceneFields& fields) {
        fields.field("backlogRecording", backlogRecording);
        fields.field("backlogIncludeFonts", backlogIncludeFonts);
    }
};

class CBacklogTags : public ITagModule, public ISceneOwner {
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

    // ---- a scene save's part (backlog_scene.cpp) ----
    std::string_view getSceneOwner() const override { return "backlog"; }
    // The settings, and the pages when the backlog keeps them.
    void transferScene(CSceneFields& fields) override;
    // The pages are read into a backlog made for the load; the commit gives the message state a
    // fresh backlog with those pages (a save without them loads with an empty one).
    std::unique_ptr<ISceneStage> stageScene() override;
    const CBacklogSettings& getSettings() const { return settings_; }

private:
    // Puts the scrolling view into the layer tree under the backlog layer name, or takes it out.
    void bindView(bool bind);

    class CStaged;

    ITagContext& context_;
    CStage* stage_;
    CBacklogSettings settings_;
};

}  // namespace velorin
