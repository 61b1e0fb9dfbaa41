#pragma once
// Integer point and size vocabulary. The interfaces exist so that display objects can be read as
// rectangles (IRect) by code that only needs their placement.

namespace velorin {

class IPoint {
public:
    virtual ~IPoint() = default;
    virtual int getX() const = 0;
    virtual int getY() const = 0;
};

class ISize {
public:
    virtual ~ISize() = default;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
};

class CPoint : public IPoint {
public:
    CPoint() = default;
    CPoint(int x, int y) : x(x), y(y) {}
    CPoint(const CPoint&) = default;
    CPoint& operator=(const CPoint&) = default;

    int getX() const override { return x; }
    int getY() const override { return y; }
    virtual void setX(int value) { x = value; }
    virtual void setY(int value) { y = value; }

    bool operator==(const CPoint& other) const { return x == other.x && y == other.y; }

    int x = 0;
    int y = 0;
};

}  // namespace velorin
