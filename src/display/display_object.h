#pragma once
// Display objects: everything the engine draws (image layers, container pages, animation layers,
// sliders, and the lines, blocks and characters of message layers). IDisplayObject is how the layer
// tree, the tweens and the property tags read and change placement, opacity, clip, blend mode and
// visibility; CDisplayObject keeps those properties, turns them into a world matrix, hands opacity
// down the tree, tracks what changed in dirty bits and calls one hook per pass.
#include <memory>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/polygon.h"
#include "graphics/layer_mode.h"

namespace velorin {

// Outlines collected from a subtree, one closed ring per object.
using PolygonList = std::vector<PolygonF>;

// Dirty bits. The matrix bit alone means the object only moved; the content bit means its shape on
// screen changed and what it draws must be rebuilt; the colour-key bit is read by the hardware
// renderer's layers, which rebuild their keyed texture.
enum : int {
    DIRTY_MATRIX = 1,
    DIRTY_CONTENT = 2,
    DIRTY_COLOR_KEY = 4,
};

// Opacity a pass must exceed for anything to be drawn.
constexpr float kMinDrawAlpha = 1.1920929e-7f;

// The position is the IPoint part; getWidth and getHeight come from ISize. A virtual base of every
// concrete display object, so that an object that is both an image layer and a CDisplayObject has
// exactly one of it.
class IDisplayObject : public IRect {
public:
    ~IDisplayObject() override = default;

    int getX() const override = 0;
    int getY() const override = 0;
    int getRight() const override = 0;
    int getBottom() const override = 0;
    // A new object of the same class: with deep, a copy of every property; otherwise defaults.
    virtual std::shared_ptr<IDisplayObject> clone(bool deep) const = 0;
    // The two passes of a frame, given the parent's world matrix and its opacity (0.0 to 255.0).
    virtual void update(const CMatrix2D& parent, float parentAlpha) = 0;
    virtual void draw(const CMatrix2D& parent, float parentAlpha) = 0;

    virtual int getAlpha() const = 0;
    virtual int getAnchorX() const = 0;
    virtual int getAnchorY() const = 0;
    // Scales in 16.16 fixed point (0x10000 is 100 %).
    virtual int getXScale() const = 0;
    virtual int getYScale() const = 0;
    // Degrees, -359 to 359.
    virtual int getRotate() const = 0;
    virtual bool getReverseX() const = 0;
    virtual bool getReverseY() const = 0;
    // The part of the object's own image that is shown; a width or height of 0 means no clip.
    virtual const CRect& getClip() const = 0;
    virtual int getLayerMode() const = 0;
    virtual bool isVisible() const = 0;
    virtual int getDirtyFlags() const = 0;

    // Setters store any value; a setter given the current value changes nothing and raises no bit.
    virtual void setX(int value) = 0;
    virtual void setY(int value) = 0;
    virtual void setAlpha(int value) = 0;
    virtual void setAnchorX(int value) = 0;
    virtual void setAnchorY(int value) = 0;
    virtual void setXScale(int value) = 0;
    virtual void setYScale(int value) = 0;
    // Takes the remainder by 360 with the sign of the value (-450 stores -90).
    virtual void setRotate(int degrees) = 0;
    virtual void setReverseX(bool value) = 0;
    virtual void setReverseY(bool value) = 0;
    virtual void setClip(const IRect& clip) = 0;
    virtual void setLayerMode(int mode) = 0;
    virtual void setVisible(bool value) = 0;
    virtual void addDirtyFlags(int bits) = 0;
    // Appends the object's outline transformed by m (by m times the local transform unless m is
    // already the object's world matrix). Objects without size add nothing.
    virtual void collectBounds(PolygonList& list, const CMatrix2D& m, bool mIsWorld) = 0;
};

class CDisplayObject : public virtual IDisplayObject {
public:
    CDisplayObject() = default;
    CDisplayObject(const CDisplayObject&) = delete;
    CDisplayObject& operator=(const CDisplayObject&) = delete;
    ~CDisplayObject() override = default;

    // A plain display object has no pixels and so no size.
    int getX() const override { return x_; }
    int getY() const override { return y_; }
    int getWidth() const override { return 0; }
    int getHeight() const override { return 0; }
    int getRight() const override { return 0; }
    int getBottom() const override { return 0; }
    std::shared_ptr<IDisplayObject> clone(bool deep) const override;
    void update(const CMatrix2D& parent, float parentAlpha) override;
    void draw(const CMatrix2D& parent, float parentAlpha) override;

    int getAlpha() const override { return alpha_; }
    int getAnchorX() const override { return anchorX_; }
    int getAnchorY() const override { return anchorY_; }
    int getXScale() const override { return xScale_; }
    int getYScale() const override { return yScale_; }
    int getRotate() const override { return rotate_; }
    bool getReverseX() const override { return reverseX_; }
    bool getReverseY() const override { return reverseY_; }
    const CRect& getClip() const override { return clip_; }
    int getLayerMode() const override { return layerMode_; }
    bool isVisible() const override { return visible_; }
    int getDirtyFlags() const override { return dirtyFlags_; }

    void setX(int value) override;
    void setY(int value) override;
    void setAlpha(int value) override;
    void setAnchorX(int value) override;
    void setAnchorY(int value) override;
    void setXScale(int value) override;
    void setYScale(int value) override;
    void setRotate(int degrees) override;
    void setReverseX(bool value) override;
    void setReverseY(bool value) override;
    void setClip(const IRect& clip) override;
    void setLayerMode(int mode) override;
    void setVisible(bool value) override;
    void addDirtyFlags(int bits) override;
    void collectBounds(PolygonList& list, const CMatrix2D& m, bool mIsWorld) override;

    // Multiplies m on the right by translate(position), translate(anchor), rotate, scale, mirror
    // and translate(-anchor): a point of the object is mirrored, scaled and rotated about its
    // anchor, then placed at its position.
    virtual void applyLocalTransform(CMatrix2D& m) const;
    // One pass over the object; drawPass selects the draw hook over the update hook.
    virtual void render(const CMatrix2D& parent, float parentAlpha, bool drawPass);
    // world = parent matrix times the local transform; clears the matrix bit.
    virtual void updateWorldMatrix();
    // Pass hooks, given the current world matrix, the object's opacity combined with its parents'
    // and the dirty bits of this frame. Containers pass them on to their children.
    virtual void onUpdate(const CMatrix2D& world, float alpha, int frameFlags);
    virtual void onDraw(const CMatrix2D& world, float alpha, int frameFlags);

    // Copies every display property, the dirty flags and both matrices; the display part of every
    // deep clone.
    void copyFrom(const CDisplayObject& other);

    const CMatrix2D& getWorldMatrix() const { return worldMatrix_; }
    const CMatrix2D& getParentMatrix() const { return parentMatrix_; }

protected:
    int x_ = 0;
    int y_ = 0;
    int alpha_ = 255;
    int anchorX_ = 0;
    int anchorY_ = 0;
    int xScale_ = 0x10000;
    int yScale_ = 0x10000;
    int rotate_ = 0;
    bool reverseX_ = false;
    bool reverseY_ = false;
    CRect clip_;
    int layerMode_ = LAYER_MODE_NORMAL;
    bool visible_ = true;
    // A new object computes its matrix in its first pass and builds its content in its first draw.
    int dirtyFlags_ = DIRTY_MATRIX | DIRTY_CONTENT;
    CMatrix2D worldMatrix_;
    CMatrix2D parentMatrix_;

private:
    // A parent turned or scaled the object since its last draw. This is the frame's news, not the
    // object's own change, so it stays out of the dirty flags: a container that keeps a picture of
    // its children reads those, and must not draw it again because its own new matrix reached them
    // (its children see that matrix in the update pass and another one in the draw).
    bool reshapedByParent_ = false;
};

}  // namespace velorin
