#pragma once
// CUISlider: a free-standing widget of the stage: a track picture with a knob picture that the player
// drags along it with the left mouse button, horizontally or vertically. The knob's position stands
// for an integer between a minimum and a maximum, handed to the on-slide function at every change
// while dragging.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "display/display_object.h"
#include "display/layer.h"
#include "graphics/graphics_renderer.h"
#include "graphics/image_loaders.h"

namespace velorin {

class CUISlider : public CDisplayObject {
public:
    using PropertyMap = std::map<std::string, std::any>;
    using SlideFunction = std::function<void(int)>;

    // Makes the track and knob layers with the renderer.
    CUISlider(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CImageLoaders> loaders);
    ~CUISlider() override = default;

    // A deep copy shares the two layers.
    std::shared_ptr<IDisplayObject> clone(bool deep) const override;
    // Mouse handling and dragging.
    void onUpdate(const CMatrix2D& world, float alpha, int frameFlags) override;
    // The track, then the knob.
    void onDraw(const CMatrix2D& world, float alpha, int frameFlags) override;

    // Takes "width" or "height" (int: which one is present sets the direction), "x", "y", "var_min",
    // "var_max", "var_now" (int), "background_path", "controller_path" (text) and "onslide"
    // (SlideFunction). True on failure: a key missing or of another type, a picture that does not
    // load, or an empty range or track, which would leave nothing to slide over.
    virtual bool setProperty(const PropertyMap& properties);

    bool isVertical() const { return vertical_; }
    bool isDragging() const { return dragging_; }
    const std::shared_ptr<CLayer>& getBackgroundLayer() const { return background_; }
    const std::shared_ptr<CLayer>& getControllerLayer() const { return controller_; }

private:
    // A picture file into a new surface given to the layer; false when it does not load.
    bool loadPicture(CLayer& layer, const std::string& file);

    std::shared_ptr<IGraphicsRenderer> renderer_;
    std::shared_ptr<CImageLoaders> loaders_;
    bool vertical_ = false;
    std::shared_ptr<CLayer> background_;
    std::shared_ptr<CLayer> controller_;
    int travel_ = 0;
    int minimum_ = 0;
    int range_ = 0;
    SlideFunction onSlide_;
    bool dragging_ = false;
    float lastPosition_ = 0.0f;
};

}  // namespace velorin
