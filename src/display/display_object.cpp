#include "display/display_object.h"

namespace velorin {

namespace {

// Pi as the single-precision value the rotation has always used, so that angles give the same
// matrices (and the same composed pixels) everywhere.
constexpr double kPi = 3.1415927f;

// Stores a changed value and raises its bits; an equal value changes nothing.
template <typename T>
void change(T& field, T value, int& dirtyFlags, int bits) {
    if (field == value) return;
    field = value;
    dirtyFlags |= bits;
}

}  // namespace

std::shared_ptr<IDisplayObject> CDisplayObject::clone(bool deep) const {
    auto copy = std::make_shared<CDisplayObject>();
    if (deep) copy->copyFrom(*this);
    return copy;
}

void CDisplayObject::update(const CMatrix2D& parent, float parentAlpha) {
    render(parent, parentAlpha, false);
}

void CDisplayObject::draw(const CMatrix2D& parent, float parentAlpha) { render(parent, parentAlpha, true); }

void CDisplayObject::setX(int value) { change(x_, value, dirtyFlags_, DIRTY_MATRIX); }

void CDisplayObject::setY(int value) { change(y_, value, dirtyFlags_, DIRTY_MATRIX); }

// Opacity is combined at every pass, so a change needs no bit.
void CDisplayObject::setAlpha(int value) { alpha_ = value; }

void CDisplayObject::setAnchorX(int value) { change(anchorX_, value, dirtyFlags_, DIRTY_MATRIX); }

void CDisplayObject::setAnchorY(int value) { change(anchorY_, value, dirtyFlags_, DIRTY_MATRIX); }

void CDisplayObject::setXScale(int value) {
    change(xScale_, value, dirtyFlags_, DIRTY_MATRIX | DIRTY_CONTENT);
}

void CDisplayObject::setYScale(int value) {
    change(yScale_, value, dirtyFlags_, DIRTY_MATRIX | DIRTY_CONTENT);
}

void CDisplayObject::setRotate(int degrees) {
    change(rotate_, degrees % 360, dirtyFlags_, DIRTY_MATRIX | DIRTY_CONTENT);
}

void CDisplayObject::setReverseX(bool value) {
    change(reverseX_, value, dirtyFlags_, DIRTY_MATRIX | DIRTY_CONTENT);
}

void CDisplayObject::setReverseY(bool value) {
    change(reverseY_, value, dirtyFlags_, DIRTY_MATRIX | DIRTY_CONTENT);
}

void CDisplayObject::setClip(const IRect& clip) {
    if (clip_.equals(clip)) return;
    dirtyFlags_ |= DIRTY_CONTENT;
    clip_.setRect(clip);
}

void CDisplayObject::setLayerMode(int mode) {
    if (layerMode_ == mode) return;
    if (mode == LAYER_MODE_COLOR_KEY) dirtyFlags_ |= DIRTY_COLOR_KEY;
    layerMode_ = mode;
}

void CDisplayObject::setVisible(bool value) { visible_ = value; }

void CDisplayObject::addDirtyFlags(int bits) { dirtyFlags_ |= bits; }

void CDisplayObject::collectBounds(PolygonList& list, const CMatrix2D& m, bool mIsWorld) {
    const int w = getWidth();
    const int h = getHeight();
    if (w <= 0 || h <= 0) return;
    CMatrix2D transform(m);
    if (!mIsWorld) applyLocalTransform(transform);
    const float right = float(w - 1);
    const float bottom = float(h - 1);
    const float corners[5][2] = {{0, 0}, {right, 0}, {right, bottom}, {0, bottom}, {0, 0}};
    PolygonF outline;
    for (const auto& corner : corners) {
        float px, py;
        transform.transformPoint(corner[0], corner[1], px, py);
        outline.outer().push_back(PointF(px, py));
    }
    list.push_back(std::move(outline));
}

void CDisplayObject::applyLocalTransform(CMatrix2D& m) const {
    m.translate(float(x_), float(y_));
    m.translate(float(anchorX_), float(anchorY_));
    m.rotate(float(rotate_ / 180.0 * kPi));
    m.scale(float(xScale_ / 65536.0), float(yScale_ / 65536.0));
    if (reverseX_) m.scale(-1.0f, 1.0f);
    if (reverseY_) m.scale(1.0f, -1.0f);
    m.translate(float(-double(anchorX_)), float(-double(anchorY_)));
}

void CDisplayObject::render(const CMatrix2D& parent, float parentAlpha, bool drawPass) {
    // A collapsed object has no area: it neither draws nor reacts, and it keeps the parent matrix it
    // saw last, so that the first pass after it reopens notices what changed meanwhile.
    if (xScale_ <= 0 || yScale_ <= 0) return;

    int frameFlags = dirtyFlags_;
    if (parent != parentMatrix_) {
        frameFlags |= DIRTY_MATRIX;
        // Kept until drawn: the update pass usually sees the parent turn or scale first, and the
        // draw pass that follows must still rebuild what the object shows.
        if (!parent.equals(parentMatrix_, true)) reshapedByParent_ = true;
        parentMatrix_ = parent;
    }
    if (reshapedByParent_) frameFlags |= DIRTY_CONTENT;
    if (frameFlags & DIRTY_MATRIX) updateWorldMatrix();
    if (!visible_) return;

    const float alpha = float(alpha_) * parentAlpha / 255.0f;
    if (!drawPass) {
        onUpdate(worldMatrix_, alpha, frameFlags);
        return;
    }
    // A fully transparent object is not drawn and keeps its content bit for when it shows again.
    if (alpha >= kMinDrawAlpha) {
        onDraw(worldMatrix_, alpha, frameFlags);
        dirtyFlags_ &= ~DIRTY_CONTENT;
        reshapedByParent_ = false;
    }
}

void CDisplayObject::updateWorldMatrix() {
    worldMatrix_ = parentMatrix_;
    applyLocalTransform(worldMatrix_);
    dirtyFlags_ &= ~DIRTY_MATRIX;
}

void CDisplayObject::onUpdate(const CMatrix2D&, float, int) {}

void CDisplayObject::onDraw(const CMatrix2D&, float, int) {}

void CDisplayObject::copyFrom(const CDisplayObject& other) {
    x_ = other.x_;
    y_ = other.y_;
    alpha_ = other.alpha_;
    anchorX_ = other.anchorX_;
    anchorY_ = other.anchorY_;
    xScale_ = other.xScale_;
    yScale_ = other.yScale_;
    rotate_ = other.rotate_;
    reverseX_ = other.reverseX_;
    reverseY_ = other.reverseY_;
    clip_ = other.clip_;
    layerMode_ = other.layerMode_;
    visible_ = other.visible_;
    dirtyFlags_ = other.dirtyFlags_;
    reshapedByParent_ = other.reshapedByParent_;
    worldMatrix_ = other.worldMatrix_;
    parentMatrix_ = other.parentMatrix_;
}

}  // namespace velorin
