#pragma once
// CStageLayer: one node of the layer tree as the engine core handles it: opacity, visibility,
// position, the tweens it remembers, and whether it plays a movie.
#include <memory>
#include <utility>

#include "display/stage_port.h"
#include "display/velorin_layer.h"

namespace velorin {

class CStageLayer : public IStageLayer {
public:
    explicit CStageLayer(std::shared_ptr<CVelorinLayer> layer) : layer_(std::move(layer)) {}

    int getAlpha() const override { return layer_->getAlpha(); }
    void setAlpha(int alpha) override { layer_->setAlpha(alpha); }
    int getAlphaSetting() const override { return layer_->getRememberedAlpha(); }
    void setVisible(bool visible) override { layer_->setVisible(visible); }
    void setX(int x) override { layer_->setX(x); }
    void setY(int y) override { layer_->setY(y); }
    void finishTweens() override { layer_->finishTweens(); }
    void addTween(int id) override { layer_->addTween(id); }
    bool isMediaPlaying() override { return layer_->isMediaPlaying(); }

private:
    std::shared_ptr<CVelorinLayer> layer_;
};

}  // namespace velorin
