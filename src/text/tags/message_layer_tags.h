#pragma once
// Message layer selection ("chgmsg", "/chgmsg") and the per-layer tween lists ("scetween") that the
// page clear, the window's show and hide ("scein", "sceout") and the backlog run. The in, show and
// hide lists live in the core's message state, which its waits and modes read; the module keeps
// the rest.
#include <map>
#include <string>
#include <vector>

#include "save/manager/message_layer_scene.h"
#include "text/tween_info.h"
#include "script/tag_context.h"
#include "text/message_state.h"

namespace velorin {

class CStage;

class CMessageLayerTags : public ITagModule, public IMessageLayerScene, public IMessageStateOwner {
public:
    // `stage` may be null (a screen without message layers): only the names then change.
    CMessageLayerTags(ITagContext& context, CStage* stage);

    void registerTags(CTagTable& table) override;
    void onBoot(bool reset) override;
    CMessageState& getMessageState() override { return messages_; }

    void tagChgmsg(CScriptBlock& tag, bool replay);
    void tagEndChgmsg(CScriptBlock& tag, bool replay);
    void tagScetween(CScriptBlock& tag, bool replay);
    void tagScein(CScriptBlock& tag, bool replay);
    void tagSceout(CScriptBlock& tag, bool replay);

    // A scene save's part (message_layer_scene.cpp).
    void captureScene(CSceneState& state) const override;
    void restoreScene(const CSceneState& state, const CSaveRecords& records) override;
    void selectLayer(const std::string& name) override;
    void settleWindow(bool shown) override;

    // The list a page clear of the layer plays on the old page.
    const CTweenList& outTweens(const std::string& layer) const;

private:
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
    // The layers "/chgmsg" goes back to, the last on top; and each layer's out-tween list.
    std::vector<std::string> nameStack_;
    std::map<std::string, CTweenList> outTweenLists_;
};

}  // namespace velorin
