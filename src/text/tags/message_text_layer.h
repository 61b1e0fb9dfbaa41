#pragma once
// The message layer as the engine core sees it: a text layer with links that also answers the core's
// message layer interface (tweens, text completion, links, measures). The stage makes one per
// message-layer name; the text tags reach it through the core's current message layer.
#include <memory>

#include "display/stage_port.h"
#include "text/linkable_text_layer.h"
#include "text/tween_info.h"

namespace velorin {

class CStage;

class CMessageTextLayer : public CLinkableTextLayer, public IMessageLayer {
public:
    using CLinkableTextLayer::CLinkableTextLayer;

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
    void setLinksCovered(bool covered) override {
        if (covered) {
            coverLinks();
        } else {
            uncoverLinks();
        }
    }
    int getMaxLineWidth() override { return CTextLayer::getMaxLineWidth(); }
    int getTextHeight() override { return CTextLayer::getTextHeight(); }
    void placeWaitGlyph(const std::shared_ptr<IDisplayObject>& glyph) override {
        CTextLayer::placeWaitGlyph(glyph);
    }
};

// A new message layer of the stage: fonts from the game data, pre-rendered files and the system,
// text read in the stage's character set.
std::shared_ptr<CMessageTextLayer> makeMessageTextLayer(CStage& stage);

// The text layer behind the core's message layer interface, or null.
CTextLayer* asTextLayer(IMessageLayer* layer);
// The same layer with its links, or null.
CLinkableTextLayer* asLinkableLayer(IMessageLayer* layer);

}  // namespace velorin
