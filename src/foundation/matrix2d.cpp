/*
 * Keeps a 2x3 affine matrix whose operations compose by right multiplication, so each new
 * translate, scale or rotate acts on a point before the ones already held. After each compose or
 * invert, snapToZero clears entries within kEpsilon of zero. transformPoint is the one mapping
 * that transformCorners and transformBounds build on.
 */
#include "foundation/matrix2d.h"

#include <algorithm>
#include <cmath>

namespace velorin {

namespace {

// The comparison is strict, so a difference of exactly kEpsilon counts as unequal.
bool near(float x, float y) { return std::fabs(x - y) < CMatrix2D::kEpsilon; }

void snap(float& v) {
    if (std::fabs(v) < CMatrix2D::kEpsilon) v = 0.0f;
}

}  // namespace

CMatrix2D::CMatrix2D(const CMatrix2D& other, bool invert) : CMatrix2D(other) {
    if (invert) this->invert();
}

void CMatrix2D::setIdentity() { *this = CMatrix2D(); }

void CMatrix2D::translate(float x, float y) {
    // The offset goes through the current linear part: after scale(2, 2), translate(3, 0) adds 6
    // to tx, not 3.
    tx = tx + a * x + b * y;
    ty = ty + c * x + d * y;
    snapToZero();
}

void CMatrix2D::scale(float sx, float sy) {
    a = a * sx;
    c = c * sx;
    b = b * sy;
    d = d * sy;
    snapToZero();
}

void CMatrix2D::rotate(float radians) {
    const float co = std::cos(radians);
    const float si = std::sin(radians);
    // Right-multiplies by the rotation [co -si; si co]; the new values are held apart so that each
    // is computed from the old a, b, c and d.
    const float na = a * co + b * si;
    const float nb = b * co - a * si;
    const float nc = c * co + d * si;
    const float nd = d * co - c * si;
    a = na;
    b = nb;
    c = nc;
    d = nd;
    snapToZero();
}

void CMatrix2D::invert() {
    const float det = a * d - b * c;
    // Only an exactly zero determinant is refused; a tiny nonzero one still inverts, to very large
    // entries.
    if (det == 0.0f) return;
    const float i = 1.0f / det;
    const float ntx = (b * ty - d * tx) * i;
    const float nty = (c * tx - a * ty) * i;
    const float na = d * i;
    const float nb = -b * i;
    const float nc = -c * i;
    const float nd = a * i;
    a = na;
    b = nb;
    c = nc;
    d = nd;
    tx = ntx;
    ty = nty;
    snapToZero();
}

void CMatrix2D::snapToZero() {
    snap(a);
    snap(b);
    snap(tx);
    snap(c);
    snap(d);
    snap(ty);
}

void CMatrix2D::transformPoint(float x, float y, float& outX, float& outY) const {
    outX = a * x + b * y + tx;
    outY = c * x + d * y + ty;
}

void CMatrix2D::transformCorners(const IRect& rect, float xs[4], float ys[4]) const {
    const float left = float(rect.getX());
    const float top = float(rect.getY());
    const float right = float(rect.getRight());
    const float bottom = float(rect.getBottom());
    transformPoint(left, top, xs[0], ys[0]);
    transformPoint(right, top, xs[1], ys[1]);
    transformPoint(right, bottom, xs[2], ys[2]);
    transformPoint(left, bottom, xs[3], ys[3]);
}

CFloatBox CMatrix2D::transformBounds(const IRect& rect) const {
    float xs[4], ys[4];
    transformCorners(rect, xs, ys);
    return {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
            *std::max_element(ys, ys + 4)};
}

// Exact comparison, unlike equals, so a linear part only near the identity still counts as a
// transform; snapToZero clears entries near zero, not entries near one.
bool CMatrix2D::hasLinearTransform() const { return a != 1.0f || b != 0.0f || c != 0.0f || d != 1.0f; }

bool CMatrix2D::equals(const CMatrix2D& other, bool linearOnly) const {
    if (!near(a, other.a) || !near(b, other.b) || !near(c, other.c) || !near(d, other.d)) return false;
    return linearOnly || (near(tx, other.tx) && near(ty, other.ty));
}

}  // namespace velorin
