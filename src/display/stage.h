#pragma once
// CStage: the screen of one engine core. It owns the renderer and the chain that turns file names
// into pictures (pack file factory, image loaders, surface cache), the root of the layer tree, the
// message layers by name, the free-standing UI objects, the full-window movie and the last
// screenshot. It maps the stage (the game's logical screen, the settings' width x height) onto the
// window's client area with one uniform scale, centred between bars or cut at the sides, and runs
// the two per-frame passes: update from the engine's frame update, draw from the window's draw.
//
// The engine core sees it through IStage; the layer tags, the transition tags and the text tags
// work on the public fields directly.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "display/display_object.h"
#include "display/layer.h"
#include "display/stage_port.h"
#include "display/velorin_layer.h"
#include "display/wait_glyph.h"
#include "foundation/engine_settings.h"
#include "foundation/file_factory.h"
#include "foundation/matrix2d.h"
#include "graphics/graphics_renderer.h"
#include "graphics/image_loaders.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "platform/window/window.h"

namespace velorin {

class CStage;
class CTweenRegistry;

// The full-window movie as the stage sees it. The sound and video module supplies the real one.
class IStageMovie {
public:
    virtual ~IStageMovie() = default;
    virtual bool isPlaying() = 0;
    // Starts a movie file (an engine path) at a volume in permille; true when it cannot be played.
    virtual bool play(const std::string& path, int volume) = 0;
    virtual void stop() = 0;
    // The window's client size changed: the picture follows it.
    virtual void fitToWindow() = 0;
    // While playing, once per frame: the movie moves on (update) and shows itself (draw), in place
    // of the stage's passes.
    virtual void update() {}
    virtual void draw() {}
};

// What the stage reaches through modules built above it: message layers (text), the movie (video)
// and the mouse mapping (input). Each may be left empty; the stage then uses a stand-in that shows
// nothing, or maps nothing.
struct CStageParts {
    // A new, empty message layer reading its text in stage.charset, with fonts opened through the
    // stage's file factory and image loaders.
    std::function<std::shared_ptr<IDisplayObject>(CStage& stage)> makeMessageLayer;
    // The full-window movie, drawing through the stage's renderer into its window.
    std::function<std::shared_ptr<IStageMovie>(CStage& stage)> makeMovie;
    // How the input maps a client point back onto the stage: stage point = (client point - offset)
    // x scale.
    std::function<void(float scale, float offsetX, float offsetY)> mapInput;
};

class CStage : public IStage {
public:
    enum TRANSITION_MODE : int {
        TRANSITION_NONE = 0,
        TRANSITION_CROSSFADE = 1,
        TRANSITION_RULE = 2,
    };

    struct CMessageLayerEntry {
        std::shared_ptr<IDisplayObject> layer;
        // The layer hangs in the layer tree (which then updates and draws it) rather than above it.
        bool inTree = false;
    };

    // Chooses and starts the renderer on the window (null: a renderer without a back buffer, for
    // engines that run without a window), takes the stage size, the side settings and the cache
    // size from settings, and makes the default message layer "". tweens (which must outlive the
    // stage) runs the tweens started on message layers.
    CStage(platform::HWND window, const CEngineSettings& settings, CTweenRegistry& tweens,
           CStageParts parts = {});
    // Stops the tweens started on message layers.
    ~CStage() override;
    CStage(const CStage&) = delete;
    CStage& operator=(const CStage&) = delete;

    // The layer update pass; does nothing while a transition runs. A playing full-window movie
    // moves on here too.
    void update() override;
    // The draw pass; while a full-window movie plays, it draws itself and the stage nothing. While
    // nothing of the window can be seen (minimised), no frame is drawn or presented; time, sound and
    // scripts go on in the update pass, and the first draw pass once the window shows again draws the
    // picture as it is then.
    void draw() override;
    // Ends a transition and makes the edited pages of the layer tree the shown ones.
    void flip() override;
    // Recomputes the scale, the offsets, the bars and the input's mapping from the renderer's size
    // and the stage size.
    virtual void layout();
    // The window's client size changed.
    void applyScreenSize() override;
    // Selects the message layer of that name, making it when missing. mode > 0 puts it into the
    // layer tree under its name, mode < 0 takes it out (the stage then draws it above the tree),
    // 0 leaves its place.
    virtual void createLayer(const std::string& name, int mode);
    // Deletes the layer at the dotted path with everything under it; names (when given) receives
    // the full dotted name of every layer removed, in no particular order.
    virtual void deleteLayers(const std::string& path, std::vector<std::string>* names = nullptr);
    // A boot's fresh screen: a new empty layer tree; the message layers' tweens stopped and the
    // message layers and UI objects forgotten; the message layers "backlog" and "" made anew, ""
    // current. A wait glyph held out of the old tree is forgotten with it.
    void resetLayers() override;
    // The rule picture (8 bits per pixel) of a rule transition: one of the screen's size becomes the
    // rule surface itself; any other is repeated over a rule surface of the screen's size. False
    // when there is no rule surface to show (no screen size, or no memory).
    virtual bool setRule(const std::shared_ptr<CSurface>& rule);
    // Keeps a copy of the back buffer (window size, bars included). While the window is out of sight
    // the picture is drawn first, so that the copy is the one a player would see now.
    virtual void takeScreenshot();
    // The last screenshot without the bars, scaled to width x height; empty when none was taken or
    // the size is not positive.
    virtual std::shared_ptr<CSurface> captureScreen(int width, int height);

    std::shared_ptr<IGraphicsRenderer> getRenderer() const { return renderer; }
    int getScreenWidth() const { return screenWidth; }
    int getScreenHeight() const { return screenHeight; }
    platform::HWND getWindow() const { return window; }
    // The settings asked for the software renderer; isSoftwareRenderer tells which one draws.
    bool isSoftwareRequested() const { return softwareRequested; }
    bool isSoftwareRenderer() const override { return softwareRenderer; }
    // The registered message layer of that name, or empty.
    std::shared_ptr<IDisplayObject> getMessageLayer(const std::string& name) const;

    // The rest of what the core asks of the screen, over the fields below.
    void setCharset(int code) override { charset = code; }
    float getScreenScale() const override { return screenScale; }
    float getScreenOffsetX() const override { return screenOffsetX; }
    float getScreenOffsetY() const override { return screenOffsetY; }
    int getTransitionMode() const override { return transitionMode; }
    void setTransitionMode(int mode) override { transitionMode = mode; }
    void setTransitionLayerAlpha(int alpha) override { transitionLayer->setAlpha(alpha); }
    bool isMoviePlaying() override { return movie->isPlaying(); }
    void stopMovie() override { movie->stop(); }
    void suspendDrag(bool suspend) override { rootLayer->suspendDrag(suspend); }
    std::shared_ptr<IStageLayer> findLayer(const std::string& path) override;
    // The layer leaves the screen's tree at once and is drawn after the last character of the current
    // message layer, at its own position relative to that point; detaching puts it back into the tree
    // under the path it was taken from.
    bool attachWaitGlyph(const std::string& path) override;
    bool detachWaitGlyph(const std::string& path) override;
    // The message layers that answer the core's message-layer interface; a stand-in does not.
    IMessageLayer* getCurrentMessageLayer() override;
    IMessageLayer* findMessageLayer(const std::string& name) override;
    // An image that cannot be read leaves the overlay empty: the screen still stands still.
    void setOverlayImage(const std::string& file) override;
    void clearOverlay() override { overlayLayer.reset(); }

    std::shared_ptr<CVelorinPackFileFactory> fileFactory;
    std::shared_ptr<CImageLoaders> imageLoaders;
    std::shared_ptr<CSurfaceManager> surfaceManager;
    std::shared_ptr<CVelorinLayer> rootLayer;
    // Shows the snapshot of the edited pages drawn during a transition.
    std::shared_ptr<CLayer> transitionLayer;
    std::shared_ptr<CSurface> ruleSurface;
    int transitionMode = TRANSITION_NONE;
    int ruleLevel = 0;
    int ruleVague = 32;
    bool snapshotNeeded = true;
    // The character-set code given to new message layers (0 Shift_JIS, 2 UTF-8).
    int charset = 0;
    // Where the message layers' fonts say why a face is not drawn as the script asked (a face that no
    // installed font has): the engine log, once the text tags are made. The layers keep it weakly,
    // for a layer may outlive the stage and the log.
    using TextLog = std::function<void(int level, const std::string& face, const std::string& text)>;
    std::shared_ptr<TextLog> fontLog = std::make_shared<TextLog>();
    std::map<std::string, CMessageLayerEntry> messageLayers;
    std::map<std::string, std::set<int>> messageLayerTweens;
    std::shared_ptr<IDisplayObject> currentMessageLayer;
    std::map<std::string, std::shared_ptr<IDisplayObject>> uiObjects;
    std::shared_ptr<IDisplayObject> overlayLayer;
    // Windows the engine draws over everything, bars included, in window pixels (the input dialog,
    // text fields); their owners add and remove them.
    std::vector<std::shared_ptr<IDisplayObject>> windowObjects;
    float screenScale = 1.0f;
    float screenOffsetX = 0.0f;
    float screenOffsetY = 0.0f;
    std::shared_ptr<IStageMovie> movie;
    // Identity: for drawing in window pixels (the bars) and into the snapshot.
    const CMatrix2D windowMatrix;
    // Stage to window: p x screenScale + (screenOffsetX, screenOffsetY).
    CMatrix2D screenMatrix;
    bool sideCut = false;
    std::shared_ptr<CLayer> barLayerA;
    std::shared_ptr<CLayer> barLayerB;
    std::shared_ptr<CSurface> barSurface;
    std::shared_ptr<CSurface> sidePicture;
    std::shared_ptr<CSurface> screenshot;
    int screenWidth = 0;
    int screenHeight = 0;

protected:
    void stopMessageLayerTweens();
    // Draws the edited pages into the transition layer's surface when they may have changed.
    void drawSnapshot();
    // The draw pass itself, seen or not.
    void drawFrame();
    // Sizes the bar picture (opaque black, then the side picture tiled) and places the bars. False
    // when there is no bar to show.
    bool prepareBars(int barWidth, int barHeight, int barBX, int barBY);
    void setBarsVisible(bool visible);
    // Tells the input how window pixels map back onto the stage.
    void mapInput(float scale, float offsetX, float offsetY) const;
    std::shared_ptr<IDisplayObject> makeMessageLayer();

    platform::HWND window;
    CStageParts parts;
    CTweenRegistry& tweens;
    std::shared_ptr<IGraphicsRenderer> renderer;
    bool softwareRequested = false;
    bool softwareRenderer = false;
    // Draw passes were left out since the last frame drawn, as the window was out of sight.
    bool framesHeld = false;
    // Last, so that the held glyph goes before the tree it came from.
    CWaitGlyph waitGlyph;
};

}  // namespace velorin
