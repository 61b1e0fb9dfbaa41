#pragma once
// Image layers. ILayer is what the layer tree, the layer tags and the event tags see of a layer
// that shows pixels: its surface, an 8-bit mask, a colour key, mouse events and dragging. CLayer
// hands its picture with all its settings to the renderer that made it, which draws it into its
// current target and keeps what it derived from the picture in the layer's picture cache.
#include <cstdint>
#include <functional>
#include <memory>

#include "display/display_object.h"
#include "foundation/geometry.h"
#include "graphics/graphics_renderer.h"
#include "graphics/surface.h"

namespace velorin {

class ILayerInput;

class ILayer : public virtual IDisplayObject {
public:
    // Numbered as the event tags name them: click, rollover, rollout, dragin, drag, dragout.
    enum EVENT_TYPE : int {
        EVENT_CLICK = 0,
        EVENT_ROLLOVER = 1,
        EVENT_ROLLOUT = 2,
        EVENT_DRAGIN = 3,
        EVENT_DRAG = 4,
        EVENT_DRAGOUT = 5,
    };
    static constexpr int kEventTypeCount = 6;
    using EventHandler = std::function<void()>;

    ~ILayer() override = default;

    virtual std::shared_ptr<ISurface> getSurface() const = 0;
    virtual std::shared_ptr<ISurface> getMask() const = 0;
    // 0xRRGGBB, compared with the low 24 bits of each pixel in layer mode 3.
    virtual uint32_t getColorKey() const = 0;
    // Layers that are not image layers leave both outputs untouched.
    virtual void getMaskThreshold(int& vague, int& level) const = 0;
    virtual int getClickableThreshold() const = 0;
    virtual bool isDraggable() const = 0;
    virtual CRect getDragArea() const = 0;
    // Empty for a type outside the six.
    virtual EventHandler getEventHandler(int type) const = 0;
    // False for a type outside the six.
    virtual bool isEventEnabled(int type) const = 0;

    virtual void setSurface(const std::shared_ptr<ISurface>& surface) = 0;
    virtual void setMask(const std::shared_ptr<ISurface>& mask) = 0;
    virtual void setColorKey(uint32_t color) = 0;
    // vague < 0 uses the mask values as they are; otherwise mask values up to level - vague show
    // fully, from level + vague on not at all, with a linear ramp between.
    virtual void setMaskThreshold(int vague, int level) = 0;
    virtual void setClickableThreshold(int threshold) = 0;
    virtual void setDraggable(bool draggable) = 0;
    // An area of all zero edges does not limit dragging.
    virtual void setDragArea(const IRect& area) = 0;
    virtual void setEventHandler(int type, EventHandler handler) = 0;
    virtual void setEventEnabled(int type, bool enabled) = 0;
    virtual void beginDrag() = 0;
};

class CLayer : public ILayer, public CDisplayObject {
public:
    explicit CLayer(std::shared_ptr<IGraphicsRenderer> renderer);
    ~CLayer() override = default;

    // The software renderer's layer factory.
    static std::shared_ptr<CLayer> create(const std::shared_ptr<IGraphicsRenderer>& renderer);

    // Whether a layer took the left button's press in the stage's pass under way (its click
    // handler ran, or its drag began): the sliders, which the stage updates last, leave that press
    // alone. The stage forgets it as each pass begins.
    static bool isPressTaken();
    static void forgetTakenPress();

    // The clip's size when the layer is clipped, else the surface's; 0 without a surface.
    int getWidth() const override;
    int getHeight() const override;
    int getRight() const override;
    int getBottom() const override;
    std::shared_ptr<IDisplayObject> clone(bool deep) const override;
    void setVisible(bool value) override;
    // Also the content bit while pixels were written into the surface or mask since the layer last
    // drew them, whoever was told: a container drawn offscreen must draw such a layer again.
    int getDirtyFlags() const override;

    std::shared_ptr<ISurface> getSurface() const override { return surface_; }
    std::shared_ptr<ISurface> getMask() const override { return mask_; }
    uint32_t getColorKey() const override { return colorKey_; }
    void getMaskThreshold(int& vague, int& level) const override;
    int getClickableThreshold() const override { return clickableThreshold_; }
    bool isDraggable() const override { return draggable_; }
    CRect getDragArea() const override { return dragArea_; }
    EventHandler getEventHandler(int type) const override;
    bool isEventEnabled(int type) const override;

    void setSurface(const std::shared_ptr<ISurface>& surface) override;
    void setMask(const std::shared_ptr<ISurface>& mask) override;
    void setColorKey(uint32_t color) override;
    void setMaskThreshold(int vague, int level) override;
    void setClickableThreshold(int threshold) override { clickableThreshold_ = threshold; }
    void setDraggable(bool draggable) override { draggable_ = draggable; }
    void setDragArea(const IRect& area) override;
    void setEventHandler(int type, EventHandler handler) override;
    void setEventEnabled(int type, bool enabled) override;
    void beginDrag() override;

    // What the renderer keeps of the picture between draws; empty before the first.
    const std::shared_ptr<IPictureCache>& getPictureCache() const { return pictureCache_; }
    void setRolloutHandler(EventHandler handler) { setEventHandler(EVENT_ROLLOUT, std::move(handler)); }
    // True when the mouse is over a pixel of the layer whose alpha reaches the clickable threshold.
    bool hitTest();
    const CMatrix2D& getInverseWorldMatrix() const { return inverseWorldMatrix_; }
    // Drag state: (-1, -1) while no drag is in progress.
    const CPoint& getDragStartPoint() const { return dragStartPoint_; }
    bool isHovered() const { return hover_; }

    // Every field, the display properties included; the copy shares the surface and the mask, and
    // has copies of the handlers and of the picture cache.
    void copyFrom(const CLayer& other);

    void updateWorldMatrix() override;
    void onUpdate(const CMatrix2D& world, float alpha, int frameFlags) override;
    void onDraw(const CMatrix2D& world, float alpha, int frameFlags) override;

protected:
    bool isClipped() const { return clip_.getWidth() != 0 && clip_.getHeight() != 0; }
    bool hasEnabledHandler(int type) const;
    bool hasAnyHandler() const;
    // Runs a copy of the handler, so that a handler that replaces itself is not destroyed while it
    // runs.
    void fire(int type) const;

    std::shared_ptr<IGraphicsRenderer> renderer_;
    std::shared_ptr<ISurface> surface_;
    std::shared_ptr<ISurface> mask_;
    uint32_t colorKey_ = 0;
    int maskVague_ = -1;
    int maskLevel_ = 0;
    int clickableThreshold_ = 0;
    bool draggable_ = false;
    CRect dragArea_;
    EventHandler handlers_[kEventTypeCount];
    bool eventEnabled_[kEventTypeCount] = {true, true, true, true, true, true};
    bool hover_ = false;
    CPoint dragStartPoint_{-1, -1};
    CPoint dragStartPosition_{0, 0};
    CMatrix2D inverseWorldMatrix_;
    std::shared_ptr<IPictureCache> pictureCache_;
    // PICTURE_CHANGED_ bits not yet handed to the renderer.
    int pictureChanges_ = 0;
    // The pixel versions of the surface and the mask at the last draw.
    uint32_t drawnSurfaceVersion_ = 0;
    uint32_t drawnMaskVersion_ = 0;

private:
    // PICTURE_CHANGED_ bits for pixels written since the last draw.
    int writtenPixels() const;
};

}  // namespace velorin
