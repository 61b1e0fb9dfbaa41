#pragma once
// The engine core's screen: the stage of the display module behind the core's stage interface.
// Message layers are the text module's text layers.
#include <memory>
#include <string>

#include "display/stage.h"
#include "script/services/stage_services.h"

namespace velorin {

class CMainWindow;

class CRealStage : public IStage {
public:
    // `window` may be null: the stage then draws into no window and presents nothing.
    explicit CRealStage(CMainWindow* window);
    // The same over a window handle; the core's tests and tools use it.
    explicit CRealStage(platform::HWND window);

    void update() override { stage_->update(); }
    void draw() override { stage_->draw(); }
    bool isSoftwareRenderer() const override { return stage_->isSoftwareRenderer(); }
    void setCharset(int charset) override { stage_->charset = charset; }
    void resetLayers() override { stage_->resetLayers(); }
    void applyScreenSize() override { stage_->applyScreenSize(); }
    float getScreenScale() const override { return stage_->screenScale; }
    float getScreenOffsetX() const override { return stage_->screenOffsetX; }
    float getScreenOffsetY() const override { return stage_->screenOffsetY; }
    int getTransitionMode() const override { return stage_->transitionMode; }
    void setTransitionMode(int mode) override { stage_->transitionMode = mode; }
    void setTransitionLayerAlpha(int alpha) override { stage_->transitionLayer->setAlpha(alpha); }
    void flip() override { stage_->flip(); }
    bool isMoviePlaying() override { return stage_->movie->isPlaying(); }
    void stopMovie() override { stage_->movie->stop(); }
    void suspendDrag(bool suspend) override { stage_->rootLayer->suspendDrag(suspend); }
    std::shared_ptr<IStageLayer> findLayer(const std::string& path) override;
    // The wait glyph follows the text, which the text module lays out: until it lands there is no
    // text end to follow.
    bool attachWaitGlyph(const std::string&) override { return false; }
    bool detachWaitGlyph(const std::string&) override { return false; }
    IMessageLayer* getCurrentMessageLayer() override;
    IMessageLayer* getMessageLayer(const std::string& name) override;
    void setOverlayImage(const std::string& file) override;
    void clearOverlay() override { stage_->overlayLayer.reset(); }

    CStage& getStage() { return *stage_; }

private:
    std::unique_ptr<CStage> stage_;
};

}  // namespace velorin
