#pragma once
// Message layer selection ("chgmsg", "/chgmsg") and the per-layer tween lists ("scetween") that the
// page clear, the window's show and hide ("scein", "sceout") and the backlog run. The in, show and
// hide lists live in the core's message state, which its waits and modes read; the module keeps
// the rest. It owns the message layers' part of a scene save and rebuilds their pages on a load.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "save/scene_port.h"
#include "script/tag_context.h"
#include "text/message_state.h"
#include "text/tween_info.h"

namespace velorin {

class CStage;

// The module's own saved fields; the defaults are a boot's.
struct CMessageLayerSaved {
    // The layers "/chgmsg" goes back to, the last on top; and each layer's out-tween list.
    std::deque<std::string> messageLayerStack;
    std::map<std::string, CTweenList> textOutTweens;
    // The message layers that live in the layer tree: taken from the stage when saving, made again
    // when loading.
    std::vector<std::string> layeredMessageLayers;
    // The pages that have a link switched off (a click, "linkdisable"): each link of the page in
    // order, 1 on and 0 off. Taken from the stage when saving, given back to the rebuilt pages when
    // loading; a save without one (every link on, or written before links kept their state) brings
    // every link back on.
    std::map<std::string, std::vector<int32_t>> linkStates;
    bool hasLinkStates = false;

    void transfer(CSceneFields& fields) {
        fields.field("messageLayerStack", messageLayerStack);
        fields.field("textOutTweens", textOutTweens);
        fields.field("layeredMessageLayers", layeredMessageLayers);
        fields.optional("linkStates", hasLinkStates, linkStates);
    }
};

class CMessageLayerTags : public ITagModule, public ISceneOwner, public IMessageStateOwner {
public:
    // `stage` may be null (a screen without message layers): only the names then change.
    CMessageLayerTags(ITagContext& context, CStage* stage);
    // The stage's fonts stop telling the log, which goes with the core.
    ~CMessageLayerTags() override;

    void registerTags(CTagTable& table) override;
    void onBoot(bool reset) override;
    CMessageState& getMessageState() override { return messages_; }

    void tagChgmsg(CScriptBlock& tag, bool replay);
    void tagEndChgmsg(CScriptBlock& tag, bool replay);
    void tagScetween(CScriptBlock& tag, bool replay);
    void tagScein(CScriptBlock& tag, bool replay);
    void tagSceout(CScriptBlock& tag, bool replay);

    // ---- a scene save's part (message_layer_scene.cpp) ----
    std::string_view getSceneOwner() const override { return "messageLayers"; }
    // The message state's saved fields and the module's own.
    void transferScene(CSceneFields& fields) override;
    std::unique_ptr<ISceneStage> stageScene() override;
    // Makes the layered layers, gives each layer its recorded font stack, replays the page-start
    // rules and every page, then selects the saved current layer again.
    void rebuildScene() override;
    // Hides the click-wait glyphs' layers, which the replayed layer records may have shown.
    void finishScene() override;

    // The list a page clear of the layer plays on the old page.
    const CTweenList& outTweens(const std::string& layer) const;

private:
    class CStaged;

    // Makes name the current message layer (made apart from the layer tree when it is new) and
    // "s.current_message_layer" its name; nothing is recorded or logged.
    void selectLayer(const std::string& name);
    // The current layer's window after its page was replayed: shown plays its show tweens, hidden
    // finishes its hide tweens at once.
    void settleWindow(bool shown);
    // The link states of the pages a save will rebuild, from the stage.
    void takeLinkStates();
    // Gives the rebuilt pages their saved link states; a state list that does not fit its page is
    // refused with one line and leaves that page's links on.
    void restoreLinkStates();
    // The list "type" names for the current message layer, or null for an unknown type.
    CTweenList* findList(const std::string& type, bool& out);
    // Makes name the current message layer with the placement request (0 keep, 1 tree, -1 apart).
    void select(const CScriptBlock& tag, const std::string& name, int placement);
    // A name no message layer has yet.
    std::string freshName();
    void runWindowTweens(CScriptBlock& tag, bool replay, bool show);

    ITagContext& context_;
    CStage* stage_;
    CMessageState messages_;
    uint32_t nameCounter_ = 0;
    CMessageLayerSaved saved_;
};

}  // namespace velorin
