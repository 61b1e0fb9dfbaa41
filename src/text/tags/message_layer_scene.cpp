// CMessageLayerTags: its part of a scene save and of the load that rebuilds the message layers.
#include "display/stage.h"
#include "save/manager/save_records.h"
#include "save/manager/scene_state.h"
#include "text/message_state.h"
#include "script/velorin_variables.h"
#include "text/tags/font_tags.h"
#include "text/tags/message_layer_tags.h"
#include "text/tags/message_text_layer.h"
#include "text/tags/text_tag_support.h"
#include "text/text_layer.h"

namespace velorin {

void CMessageLayerTags::captureScene(CSceneState& state) const {
    state.messageLayerStack.assign(nameStack_.begin(), nameStack_.end());
    state.textOutTweens = outTweenLists_;
    if (const CFontTags* fonts = context_.findModule<CFontTags>()) {
        state.defaultStyle = fonts->getDefaultStyle();
        state.hasDefaultStyle = true;
    }
    state.layeredMessageLayers.clear();
    if (stage_) {
        for (const auto& [name, entry] : stage_->messageLayers)
            if (entry.inTree) state.layeredMessageLayers.push_back(name);
    }
}

void CMessageLayerTags::restoreScene(const CSceneState& state, const CSaveRecords& records) {
    nameStack_.assign(state.messageLayerStack.begin(), state.messageLayerStack.end());
    outTweenLists_ = state.textOutTweens;
    if (stage_) {
        for (const std::string& name : state.layeredMessageLayers) stage_->createLayer(name, 1);
    }
    CFontTags* fonts = context_.findModule<CFontTags>();
    if (!fonts) return;
    fonts->restore(state.hasDefaultStyle ? &state.defaultStyle : nullptr, records.fontStackRecords);
    for (const auto& [name, stack] : records.fontStackRecords) {
        if (stack.empty() || !stage_) continue;
        stage_->createLayer(name, 0);
        fonts->applyToLayer(stack.back());
    }
}

void CMessageLayerTags::selectLayer(const std::string& name) {
    if (stage_) stage_->createLayer(name, 0);
    messages_.currentMessageLayer = name;
    context_.getVariables().setString("s.current_message_layer", name);
}

void CMessageLayerTags::settleWindow(bool shown) {
    CTextLayer* layer = currentTextLayer(context_);
    if (!layer) return;
    layer->startTweens(messages_.coverTweens(!shown), false);
    // A window whose page ended hidden comes back hidden, without playing its way out again.
    if (!shown) layer->stopTweens();
}

}  // namespace velorin
