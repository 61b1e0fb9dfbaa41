#pragma once
// Integer rectangle with inclusive right and bottom edges (right = left + width - 1).
#include "foundation/point.h"

namespace velorin {

class IRect : public IPoint, public ISize {
public:
    virtual int getRight() const = 0;
    virtual int getBottom() const = 0;
};

class CRect : public IRect {
public:
    // All zero: an invalid rectangle.
    CRect() = default;
    // With sizeGiven (p, q) are width and height, otherwise the inclusive right and bottom.
    CRect(int x, int y, int p, int q, bool sizeGiven = true);
    explicit CRect(const IRect& r) { setRect(r); }
    CRect(const CRect&) = default;
    CRect& operator=(const CRect&) = default;

    int getX() const override { return left; }
    int getY() const override { return top; }
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    int getRight() const override { return right; }
    int getBottom() const override { return bottom; }

    virtual int getLeft() const { return left; }
    virtual int getTop() const { return top; }
    virtual int getArea() const { return width * height; }

    // keepSize moves the opposite edge along; otherwise the size follows the moved edge.
    virtual void setLeft(int value, bool keepSize = false);
    virtual void setTop(int value, bool keepSize = false);
    virtual void setRight(int value, bool keepSize = false);
    virtual void setBottom(int value, bool keepSize = false);
    virtual void setWidth(int value);
    virtual void setHeight(int value);

    bool isValid() const { return width > 0 && height > 0; }
    // The overlap of r1 and r2; invalid (width or height <= 0) when they do not overlap.
    void setIntersection(const IRect& r1, const IRect& r2);
    void setRect(const IRect& r);
    bool equals(const IRect& r) const;

private:
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right = 0;
    int bottom = 0;
};

}  // namespace velorin
