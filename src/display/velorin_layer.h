#pragma once
// The engine's layer-tree node. Beyond CLayerSet it gives its images back to the surface cache when
// it goes, remembers the tweens that run on it, plays a frame movie into its image, can keep a
// single page (message layers), and suspends dragging below it while the engine shows something
// modal.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "display/layer_content.h"
#include "display/layer_set.h"
#include "graphics/surface_manager.h"

namespace velorin {

class CVelorinLayer : public CLayerSet {
public:
    using LayerMap = std::map<std::string, std::shared_ptr<CLayerSet>>;

    // A container: the root and the containers made along paths.
    CVelorinLayer(std::shared_ptr<IGraphicsRenderer> renderer,
                  std::shared_ptr<CSurfaceManager> surfaceManager);
    // A display-object layer; with fixedPage (message and backlog layers) it has one page that is
    // both shown and edited.
    CVelorinLayer(std::shared_ptr<IGraphicsRenderer> renderer,
                  std::shared_ptr<CSurfaceManager> surfaceManager, std::shared_ptr<IDisplayObject> object,
                  bool fixedPage = false);
    // An image layer, optionally showing a frame movie decoded into its surface.
    template <typename T, std::enable_if_t<std::is_base_of_v<ILayer, T>, int> = 0>
    CVelorinLayer(std::shared_ptr<IGraphicsRenderer> renderer,
                  std::shared_ptr<CSurfaceManager> surfaceManager, std::shared_ptr<T> layer,
                  std::shared_ptr<IMediaSource> media = nullptr)
        : CLayerSet(std::move(renderer), std::move(layer)),
          surfaceManager_(std::move(surfaceManager)),
          media_(std::move(media)) {}
    // Stops the layer's tweens and gives its images back to the surface cache.
    ~CVelorinLayer() override;

    // A new container with the same renderer and surface cache; with deep it shares this node's
    // pages and children (and leaves giving their images back to this node).
    std::shared_ptr<IDisplayObject> clone(bool deep) const override;
    void draw(const CMatrix2D& parent, float parentAlpha) override;
    void drawCurrentPage(const CMatrix2D& parent, float parentAlpha) override;
    std::shared_ptr<IDisplayObject> getWritablePage() override;
    // An animation's frames that only the page being let go still held give their images back.
    void flip() override;
    // The edited animation's frame at `time` is about to be replaced: it gives its images back
    // unless the shown page still holds it (the flip then does).
    virtual void releaseFrameAt(uint32_t time);
    // An image layer's pages; for a container every layer below it.
    void setEventEnabled(int type, bool enabled) override;

    // Adds the layer at path (and for a container everything below it) to out under its full dotted
    // name, prefix first; an empty path adds everything below this node.
    virtual void collectLayers(const std::string& path, LayerMap& out, const std::string& prefix);
    virtual void collectAllLayers(const std::string& path, LayerMap& out) { collectLayers(path, out, ""); }
    // Tween ids registered for this layer.
    virtual void addTween(int id) { tweenIds_.insert(id); }
    virtual void stopTweens();
    virtual void finishTweens();
    // True while something on the layer or below it moves by itself: an animation, a movie, a
    // registered tween.
    virtual bool isAnimating() const;
    virtual bool isMediaPlaying() const { return media_ && media_->isPlaying(); }
    // The frame movie the layer shows, or null.
    const std::shared_ptr<IMediaSource>& getMedia() const { return media_; }
    // Turns dragging off for every draggable image layer at or below this node, and back on for
    // exactly those.
    virtual void suspendDrag(bool suspend);

    // The opacity last given by a property tag, to which the layer is faded back in when shown.
    int getRememberedAlpha() const { return rememberedAlpha_; }
    void setRememberedAlpha(int alpha) { rememberedAlpha_ = alpha; }
    bool isFixedPage() const { return fixedPage_; }
    const std::set<int>& getTweenIds() const { return tweenIds_; }
    const std::shared_ptr<CSurfaceManager>& getSurfaceManager() const { return surfaceManager_; }

private:
    void advanceMedia();
    void releaseSurfaces();
    // Gives back the images of a frame layer (each distinct surface once).
    void releaseFrame(const IDisplayObject& frame);

    int rememberedAlpha_ = 255;
    std::shared_ptr<CSurfaceManager> surfaceManager_;
    std::shared_ptr<IMediaSource> media_;
    bool fixedPage_ = false;
    std::set<int> tweenIds_;
    bool dragSuspended_[2] = {false, false};
    // A deep clone shares the images of the node it copies, which gives them back itself.
    bool releasesSurfaces_ = true;
};

// What a layer tag's "id" names: a layer of the tree ("!" alone: the root), or, for "~" and a name,
// a message layer of the stage, which the tree does not hold.
struct CLayerTarget {
    std::shared_ptr<CVelorinLayer> layer;
    bool messageLayer = false;
    std::string messageLayerName;
};
CLayerTarget findLayerTarget(const std::shared_ptr<CVelorinLayer>& root, const std::string& id);

}  // namespace velorin
