#pragma once
// The message layer as the engine core sees it: a text layer that also answers the core's message
// layer interface (tweens, text completion, links, measures). The stage makes one per message-layer
// name; the text tags reach it through the core's current message layer.
#include <memory>

#include "script/services/stage_services.h"
#include "text/tween_info.h"
#include "text/text_layer.h"

namespace velorin {

class CStage;

class CMessageTextLayer : public CTextLayer, public IMessageLayer {
public:
    using CTextLayer::CTextLayer;

    std::shared_ptr<IDisplayObject> clone(bool deep) const override;

    using CTextLayer::startTweens;
    void startTweens(const CTweenList& list, bool onlyNew) override;
    void stopTweens() override { CTextLayer::stopTweens(); }
    void resetTweens() override { CTextLayer::resetTweens(); }
    // The layer's const queries stay visible beside the core's.
    using CTextLayer::areClearTweensDone;
    using CTextLayer::areTweensDone;
    using CTextLayer::getMaxLineWidth;
    using CTextLayer::getTextHeight;
    bool areTweensDone() override { return CTextLayer::areTweensDone(); }
    bool areClearTweensDone() override { return CTextLayer::areClearTweensDone(); }
    // Links belong to the linkable layer; a plain page has none to switch.
    void enableLinks() override {}
    void disableLinks() override {}
    int getMaxLineWidth() override { return CTextLayer::getMaxLineWidth(); }
    int getTextHeight() override { return CTextLayer::getTextHeight(); }
};

// A new message layer of the stage: fonts from the game data, pre-rendered files and the system,
// text read in the stage's character set.
std::shared_ptr<CMessageTextLayer> makeMessageTextLayer(CStage& stage);

// The text layer behind the core's message layer interface, or null.
CTextLayer* asTextLayer(IMessageLayer* layer);

}  // namespace velorin
