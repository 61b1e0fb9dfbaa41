#pragma once
// The engine core's screen: the stage of the display module behind the core's stage interface.
// Message layers are the text module's text layers.
#include <memory>
#include <string>

#include "display/stage.h"
#include "display/stage_port.h"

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
    void resetLayers() override;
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
    // The layer leaves the screen's tree at once and is drawn after the last character of the
    // current message layer, at its own position relative to that point; detaching puts it back
    // into the tree under the path it was taken from.
    bool attachWaitGlyph(const std::string& path) override;
    bool detachWaitGlyph(const std::string& path) override;
    IMessageLayer* getCurrentMessageLayer() override;
    IMessageLayer* findMessageLayer(const std::string& name) override;
    void setOverlayImage(const std::string& file) override;
    void clearOverlay() override { stage_->overlayLayer.reset(); }

    CStage& getStage() { return *stage_; }

private:
    // The glyph layer out of the tree while it follows the text, where it came from, and the
    // message layer it hangs in.
    struct CHeldGlyph {
        std::shared_ptr<CLayerSet> layer;
        std::string path;
        std::weak_ptr<IDisplayObject> messageLayer;
    };

    std::unique_ptr<CStage> stage_;
    CHeldGlyph heldGlyph_;
};

}  // namespace velorin
