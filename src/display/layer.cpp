/*
 * Implements the image layer, which holds a surface, an optional 8-bit mask, a colour key and mask
 * thresholds for the renderer, and also handles mouse events and dragging. Setters record dirty
 * flags and PICTURE_CHANGED_ bits. Pixel versions are compared with those seen at the last draw,
 * and onDraw hands all of this to the renderer and then clears it. onUpdate hit-tests the mouse
 * through the inverse matrix that updateWorldMatrix keeps current, fires handlers and moves a
 * dragged layer. All layers share one input instance and one press-taken flag at file scope.
 */
#include "display/layer.h"

#include <algorithm>

#include "display/layer_input.h"

namespace velorin {

namespace {

// Null until setInstance is called; every method here that needs input returns early while it is
// null.
ILayerInput* gLayerInput = nullptr;
// Set by a click or a drag start in onUpdate and cleared only through forgetTakenPress.
bool gPressTaken = false;

// Guards the public entry points; hasEnabledHandler and fire index the arrays unchecked and are
// only called with the event constants.
bool validEventType(int type) { return type >= 0 && type < ILayer::kEventTypeCount; }

}  // namespace

ILayerInput* ILayerInput::getInstance() { return gLayerInput; }

void ILayerInput::setInstance(ILayerInput* input) { gLayerInput = input; }

bool CLayer::isPressTaken() { return gPressTaken; }

void CLayer::forgetTakenPress() { gPressTaken = false; }

CLayer::CLayer(std::shared_ptr<IGraphicsRenderer> renderer) : renderer_(std::move(renderer)) {}

std::shared_ptr<CLayer> CLayer::create(const std::shared_ptr<IGraphicsRenderer>& renderer) {
    return std::make_shared<CLayer>(renderer);
}

int CLayer::getWidth() const {
    if (!surface_) return 0;
    return isClipped() ? clip_.getWidth() : surface_->getWidth();
}

int CLayer::getHeight() const {
    if (!surface_) return 0;
    return isClipped() ? clip_.getHeight() : surface_->getHeight();
}

// Inclusive edges: x = 10 with width 100 gives a right edge of 109.
int CLayer::getRight() const { return surface_ ? x_ + getWidth() - 1 : 0; }

int CLayer::getBottom() const { return surface_ ? y_ + getHeight() - 1 : 0; }

// A shallow clone shares only the renderer and keeps default settings; a deep one copies every
// field through copyFrom.
std::shared_ptr<IDisplayObject> CLayer::clone(bool deep) const {
    auto copy = std::make_shared<CLayer>(renderer_);
    if (deep) copy->copyFrom(*this);
    return copy;
}

void CLayer::setVisible(bool value) {
    // The update pass keeps hover current only while the layer reacts to the mouse, so a layer
    // that shows again with a rollout handler refreshes it here.
    if (value && !visible_ && handlers_[EVENT_ROLLOUT]) hover_ = hitTest();
    CDisplayObject::setVisible(value);
}

int CLayer::getDirtyFlags() const {
    return CDisplayObject::getDirtyFlags() | (writtenPixels() ? DIRTY_CONTENT : 0);
}

// A version that differs from the one recorded by onDraw means pixels were written since; the
// versions are compared only for inequality.
int CLayer::writtenPixels() const {
    int changes = 0;
    if (surface_ && surface_->getPixelVersion() != drawnSurfaceVersion_) changes |= PICTURE_CHANGED_CONTENT;
    if (mask_ && mask_->getPixelVersion() != drawnMaskVersion_) changes |= PICTURE_CHANGED_MASK;
    return changes;
}

void CLayer::getMaskThreshold(int& vague, int& level) const {
    vague = maskVague_;
    level = maskLevel_;
}

ILayer::EventHandler CLayer::getEventHandler(int type) const {
    return validEventType(type) ? handlers_[type] : EventHandler();
}

bool CLayer::isEventEnabled(int type) const { return validEventType(type) && eventEnabled_[type]; }

// The mask is dropped because setMask only accepts one of the surface's size. In colour-key mode
// the new pixels also need keying again.
void CLayer::setSurface(const std::shared_ptr<ISurface>& surface) {
    dirtyFlags_ |= DIRTY_CONTENT;
    if (layerMode_ == LAYER_MODE_COLOR_KEY) dirtyFlags_ |= DIRTY_COLOR_KEY;
    surface_ = surface;
    mask_.reset();
    pictureChanges_ |= PICTURE_CHANGED_SURFACE;
}

// Null always clears the mask. Otherwise the mask is taken only for a 24- or 32-bit surface and an
// 8-bit mask of the same size, say 640 by 480 for both. Any other mask is ignored and the previous
// one stays.
void CLayer::setMask(const std::shared_ptr<ISurface>& mask) {
    if (!mask) {
        dirtyFlags_ |= DIRTY_CONTENT;
        mask_.reset();
        return;
    }
    if (!surface_) return;
    const ISurface::PIXEL_BITS kind = surface_->getPixelBits();
    if (kind != ISurface::PIXEL_BITS_24 && kind != ISurface::PIXEL_BITS_32) return;
    if (mask->getPixelBits() != ISurface::PIXEL_BITS_8 || mask->getWidth() != surface_->getWidth() ||
        mask->getHeight() != surface_->getHeight()) {
        return;
    }
    dirtyFlags_ |= DIRTY_CONTENT;
    mask_ = mask;
    // Set again even when it is the same surface: its pixels may have been reloaded.
    pictureChanges_ |= PICTURE_CHANGED_MASK;
}

void CLayer::setColorKey(uint32_t color) {
    // An unchanged key returns early so the layer is not marked dirty.
    if (colorKey_ == color) return;
    colorKey_ = color;
    dirtyFlags_ |= DIRTY_COLOR_KEY;
}

void CLayer::setMaskThreshold(int vague, int level) {
    if (maskVague_ == vague && maskLevel_ == level) return;
    maskVague_ = vague;
    maskLevel_ = level;
    dirtyFlags_ |= DIRTY_CONTENT;
    pictureChanges_ |= PICTURE_CHANGED_MASK;
}

void CLayer::setDragArea(const IRect& area) {
    // Stored by its edges; onUpdate clamps the dragged layer's position to them.
    dragArea_ = CRect(area.getX(), area.getY(), area.getRight(), area.getBottom(), false);
}

void CLayer::setEventHandler(int type, EventHandler handler) {
    if (!validEventType(type)) return;
    // A layer without handlers has not been hit-tested since it lost its last one; rollout needs to
    // know whether the mouse is over it now.
    if (type == EVENT_ROLLOUT && visible_ && !draggable_ && !hasAnyHandler()) hover_ = hitTest();
    handlers_[type] = std::move(handler);
}

void CLayer::setEventEnabled(int type, bool enabled) {
    if (validEventType(type)) eventEnabled_[type] = enabled;
}

void CLayer::beginDrag() {
    if (!draggable_) return;
    // dragin fires before the input is checked. dragStartPoint_ leaving (-1, -1) is what onUpdate
    // takes as a drag under way.
    if (hasEnabledHandler(EVENT_DRAGIN)) fire(EVENT_DRAGIN);
    ILayerInput* input = ILayerInput::getInstance();
    if (!input) return;
    dragStartPoint_ = input->getMousePoint();
    dragStartPosition_ = CPoint(x_, y_);
}

bool CLayer::hasEnabledHandler(int type) const { return handlers_[type] && eventEnabled_[type]; }

bool CLayer::hasAnyHandler() const {
    return std::any_of(std::begin(handlers_), std::end(handlers_),
                       [](const EventHandler& h) { return bool(h); });
}

void CLayer::fire(int type) const {
    const EventHandler handler = handlers_[type];
    if (handler) handler();
}

bool CLayer::hitTest() {
    ILayerInput* input = ILayerInput::getInstance();
    if (!input || !surface_) return false;
    const CPoint p = input->getRawMousePoint();
    float fu, fv;
    // Maps the pixel centre into layer space: mouse (3, 4) is sampled at (3.5, 4.5) before the
    // inverse transform.
    inverseWorldMatrix_.transformPoint(float(p.x) + 0.5f, float(p.y) + 0.5f, fu, fv);
    // Compared as floats first: a far-away point must not overflow the conversion.
    if (!(fu >= 0.0f && fv >= 0.0f && fu < float(getWidth()) && fv < float(getHeight()))) return false;
    int u = int(fu);
    int v = int(fv);
    if (isClipped()) {
        u += clip_.getX();
        v += clip_.getY();
    }
    // A clip may reach past the surface; there is nothing to hit there.
    if (u < 0 || v < 0 || u >= surface_->getWidth() || v >= surface_->getHeight()) return false;
    surface_->lock();
    uint32_t pixel = surface_->getPixel(CPoint(u, v));
    surface_->unlock();
    // A 24-bit surface carries no alpha, so its pixels count as fully opaque; with threshold 0 any
    // pixel inside the bounds hits.
    if (surface_->getPixelBits() == ISurface::PIXEL_BITS_24) pixel |= 0xFF000000u;
    return (pixel >> 24) >= uint32_t(clickableThreshold_);
}

void CLayer::updateWorldMatrix() {
    CDisplayObject::updateWorldMatrix();
    // Recomputed on every world-matrix change so that hitTest maps the mouse with the current
    // transform; the renderer is also told that the matrix moved.
    inverseWorldMatrix_ = CMatrix2D(worldMatrix_, true);
    pictureChanges_ |= PICTURE_CHANGED_MATRIX;
}

void CLayer::onUpdate(const CMatrix2D&, float, int) {
    // A layer that is neither draggable nor listening for click, rollover or rollout does no hit
    // test and leaves hover_ as it was.
    if (!draggable_ && !hasEnabledHandler(EVENT_CLICK) && !hasEnabledHandler(EVENT_ROLLOVER) &&
        !hasEnabledHandler(EVENT_ROLLOUT)) {
        return;
    }
    ILayerInput* input = ILayerInput::getInstance();
    if (!input) return;
    const bool hit = hitTest();
    // Draggable layers do not fire click; the press goes to the drag instead.
    if (hit && !draggable_ && hasEnabledHandler(EVENT_CLICK) && input->isDecide(1)) {
        gPressTaken = true;
        fire(EVENT_CLICK);
    }
    // Rollover and rollout fire when the hit result differs from the previous pass's hover_, which
    // is updated at the end.
    if (hit && !hover_ && hasEnabledHandler(EVENT_ROLLOVER)) fire(EVENT_ROLLOVER);
    if (!hit && hover_ && hasEnabledHandler(EVENT_ROLLOUT)) fire(EVENT_ROLLOUT);
    if (draggable_) {
        if (dragStartPoint_.x != -1 || dragStartPoint_.y != -1) {
            const CPoint q = input->getMousePoint();
            // The new position is the start position plus the mouse's travel: start (100, 50) with
            // the mouse moved from (200, 200) to (230, 190) gives (130, 40).
            int nx = dragStartPosition_.x + (q.x - dragStartPoint_.x);
            int ny = dragStartPosition_.y + (q.y - dragStartPoint_.y);
            const CRect& area = dragArea_;
            if (area.getLeft() != 0 || area.getTop() != 0 || area.getRight() != 0 || area.getBottom() != 0) {
                // Right and bottom win when the area is inverted.
                nx = std::min(std::max(nx, area.getLeft()), area.getRight());
                ny = std::min(std::max(ny, area.getTop()), area.getBottom());
            }
            setX(nx);
            setY(ny);
            // The layer keeps moving while button 1 is down, whether or not the mouse is over it;
            // on release dragout fires and the drag state resets.
            if (input->isDown(1)) {
                if (hasEnabledHandler(EVENT_DRAG)) fire(EVENT_DRAG);
            } else {
                if (hasEnabledHandler(EVENT_DRAGOUT)) fire(EVENT_DRAGOUT);
                dragStartPoint_ = CPoint(-1, -1);
            }
        } else if (hit && input->isDownEdge(1)) {
            gPressTaken = true;
            beginDrag();
        }
    }
    hover_ = hit;
}

void CLayer::onDraw(const CMatrix2D& world, float alpha, int frameFlags) {
    if (!surface_ || !renderer_) return;
    CPictureDraw picture;
    picture.surface = surface_;
    picture.world = world;
    picture.clip = clip_;
    picture.mask = mask_;
    picture.maskVague = maskVague_;
    picture.maskLevel = maskLevel_;
    picture.layerMode = layerMode_;
    picture.opacity = alpha;
    picture.colorKey = colorKey_;
    // The renderer gets the pending bits, any pixels written since the last draw, and the content
    // bit when the frame flags carry it.
    picture.changes =
        pictureChanges_ | writtenPixels() | ((frameFlags & DIRTY_CONTENT) ? PICTURE_CHANGED_CONTENT : 0);
    // Pending bits are cleared and the versions recorded before drawing, so writtenPixels and
    // getDirtyFlags report nothing until the next write or setter.
    pictureChanges_ = 0;
    drawnSurfaceVersion_ = surface_->getPixelVersion();
    drawnMaskVersion_ = mask_ ? mask_->getPixelVersion() : 0;
    renderer_->drawPicture(picture, pictureCache_);
}

void CLayer::copyFrom(const CLayer& other) {
    CDisplayObject::copyFrom(other);
    renderer_ = other.renderer_;
    surface_ = other.surface_;
    mask_ = other.mask_;
    colorKey_ = other.colorKey_;
    maskVague_ = other.maskVague_;
    maskLevel_ = other.maskLevel_;
    clickableThreshold_ = other.clickableThreshold_;
    draggable_ = other.draggable_;
    dragArea_ = other.dragArea_;
    for (int i = 0; i < kEventTypeCount; ++i) {
        handlers_[i] = other.handlers_[i];
        eventEnabled_[i] = other.eventEnabled_[i];
    }
    hover_ = other.hover_;
    dragStartPoint_ = other.dragStartPoint_;
    dragStartPosition_ = other.dragStartPosition_;
    inverseWorldMatrix_ = other.inverseWorldMatrix_;
    // The copy gets its own clone of the cache rather than the same pointer; an empty cache stays
    // empty.
    pictureCache_ = other.pictureCache_ ? other.pictureCache_->clone() : nullptr;
    pictureChanges_ = other.pictureChanges_;
    drawnSurfaceVersion_ = other.drawnSurfaceVersion_;
    drawnMaskVersion_ = other.drawnMaskVersion_;
}

}  // namespace velorin
