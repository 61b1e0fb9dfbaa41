/*
 * Declares a stage that keeps only the state the core reads back: the charset, the transition mode
 * and alpha, the renderer flag and two named message layers. Layer lookups, wait glyphs, movies
 * and overlays do nothing or answer false or null.
 */
#pragma once
// The stage used until the display subsystem lands: no layers, one message layer whose text is always
// complete, and a black frame presented to the window on every draw.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/services/stage_services.h"

namespace velorin {

class CMainWindow;

// Never runs a tween, so every wait on its tweens ends at once.
class CMinimalMessageLayer : public IMessageLayer {
public:
    void startTweens(const CTweenList&, bool) override {}
    void stopTweens() override {}
    void resetTweens() override {}
    bool areTweensDone() override { return true; }
    bool areClearTweensDone() override { return true; }
    void enableLinks() override {}
    void disableLinks() override {}
};

// Holds no stage layers, so findLayer always answers null.
class CMinimalStage : public IStage {
public:
    // `window` may be null: nothing is then presented.
    explicit CMinimalStage(CMainWindow* window);

    void update() override {}
    void draw() override;
    bool isSoftwareRenderer() const override { return softwareRenderer_; }
    void setCharset(int charset) override { charset_ = charset; }
    void resetLayers() override;
    void applyScreenSize() override {}
    float getScreenScale() const override { return 1.0f; }
    float getScreenOffsetX() const override { return 0.0f; }
    float getScreenOffsetY() const override { return 0.0f; }
    int getTransitionMode() const override { return transitionMode_; }
    void setTransitionMode(int mode) override { transitionMode_ = mode; }
    void setTransitionLayerAlpha(int alpha) override { transitionAlpha_ = alpha; }
    // Presenting a transition only returns the mode to 0.
    void flip() override { transitionMode_ = 0; }
    bool isMoviePlaying() override { return false; }
    void stopMovie() override {}
    void suspendDrag(bool) override {}
    std::shared_ptr<IStageLayer> findLayer(const std::string&) override { return nullptr; }
    bool attachWaitGlyph(const std::string&) override { return false; }
    bool detachWaitGlyph(const std::string&) override { return false; }
    IMessageLayer* getCurrentMessageLayer() override { return current_; }
    IMessageLayer* getMessageLayer(const std::string& name) override;
    void setOverlayImage(const std::string&) override {}
    void clearOverlay() override {}

    // Not part of IStage: they read back what setCharset and setTransitionLayerAlpha stored.
    int getCharset() const { return charset_; }
    int getTransitionLayerAlpha() const { return transitionAlpha_; }

private:
    // May be null; draw then presents nothing.
    CMainWindow* window_;
    bool softwareRenderer_;
    int charset_ = 0;
    int transitionMode_ = 0;
    // Starts at 255 until setTransitionLayerAlpha changes it.
    int transitionAlpha_ = 255;
    // Keyed by layer name; resetLayers always fills in "backlog" and the unnamed layer "".
    std::map<std::string, std::unique_ptr<CMinimalMessageLayer>> messageLayers_;
    // Points into messageLayers_, which owns the layer; it is the unnamed one after each
    // resetLayers.
    CMinimalMessageLayer* current_ = nullptr;
    // Reused by each draw, which refills it to the current client size.
    std::vector<uint32_t> frame_;
};

}  // namespace velorin
