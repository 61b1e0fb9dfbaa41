#pragma once
// 2 x 3 single-precision affine matrix: x' = a x + b y + tx, y' = c x + d y + ty.
// translate, scale and rotate multiply on the right, so the operation applied last acts first on a
// point. Entries that rounding leaves within float epsilon of zero are snapped to exactly zero after
// each of those operations, so that a quarter turn is a clean axis swap and the software path can
// recognise a pure translation.
#include "foundation/rect.h"

namespace velorin {

// An axis-aligned float box; min and max are the extremes of what it encloses.
struct CFloatBox {
    float minX = 0;
    float minY = 0;
    float maxX = 0;
    float maxY = 0;
};

class CMatrix2D {
public:
    // Magnitude below which an entry counts as zero, and the tolerance of equality (2^-23).
    static constexpr float kEpsilon = 1.1920929e-7f;

    CMatrix2D() = default;
    CMatrix2D(const CMatrix2D&) = default;
    // A copy, inverted when invert is true.
    CMatrix2D(const CMatrix2D& other, bool invert);
    CMatrix2D& operator=(const CMatrix2D&) = default;
    virtual ~CMatrix2D() = default;

    void setIdentity();
    void assign(const CMatrix2D& other) { *this = other; }

    void translate(float x, float y);
    void scale(float sx, float sy);
    void rotate(float radians);
    // Leaves a singular matrix unchanged.
    void invert();
    void snapToZero();

    void transformPoint(float x, float y, float& outX, float& outY) const;
    // The rectangle's corners (left, top), (right, top), (right, bottom), (left, bottom), right and
    // bottom inclusive as CRect keeps them, mapped through this matrix.
    void transformCorners(const IRect& rect, float xs[4], float ys[4]) const;
    // The smallest box enclosing the rectangle's four mapped corners (transformCorners).
    CFloatBox transformBounds(const IRect& rect) const;

    // True unless the linear part is exactly the identity.
    bool hasLinearTransform() const;
    bool operator==(const CMatrix2D& other) const { return equals(other, false); }
    bool operator!=(const CMatrix2D& other) const { return !equals(other, false); }
    // Entry-wise within kEpsilon; linearOnly compares a, b, c and d only.
    bool equals(const CMatrix2D& other, bool linearOnly) const;

    float a = 1;
    float b = 0;
    float tx = 0;
    float c = 0;
    float d = 1;
    float ty = 0;
};

}  // namespace velorin
