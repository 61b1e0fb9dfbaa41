#pragma once
// The tags that attach script handlers to events ("seton…" and "delon…" followed by each event name)
// and manage a layer's handler with its enable flag in one tag ("lyevent"), and the gate every layer
// event, sound end and tween end passes on its way to its handler.
#include "script/tag_context.h"

namespace velorin {

class CStage;

class CEventTags : public ITagModule {
public:
    // `stage` may be null (a screen without a layer tree): layer events then find no layer.
    CEventTags(ITagContext& context, CStage* stage);

    // The forty "seton"/"delon" names and "lyevent".
    void registerTags(CTagTable& table) override;
    // A new frame: the first click and rollover handlers of the frame may run again.
    void onFrame() override;

    // A layer event (an ILayer::EVENT_TYPE), a sound's end or a tween's end: nothing while the avoid
    // screen shows; without penetration only the first click (rollover) handler of a frame runs,
    // and the click it runs for is taken from a click wait (ITagContext::takeClick); the handler
    // runs now or in turn (ITagContext::runOrQueueHandler, which asks `stillMeant`, when
    // given, whether the layer it belongs to is still there).
    void onLayerEvent(int kind, bool penetration, const CScriptBlock& handler,
                      std::function<bool()> stillMeant);

    void tagSeton(CScriptBlock& tag, bool replay);
    void tagDelon(CScriptBlock& tag, bool replay);
    void tagLyevent(CScriptBlock& tag, bool replay);

private:
    ITagContext& context_;
    CStage* stage_;
    bool clickHandledThisFrame_ = false;
    bool rolloverHandledThisFrame_ = false;
};

}  // namespace velorin
