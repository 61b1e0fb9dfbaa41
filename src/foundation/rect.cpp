/*
 * Keeps the edges and the size of an integer rectangle in step under the inclusive rule right =
 * left + width - 1, with each setter storing one value and deriving its partner from it.
 * setIntersection and setRect read all four source edges before setting any, because the setters
 * read this rectangle's current fields.
 */
#include "foundation/rect.h"

#include <algorithm>

namespace velorin {

CRect::CRect(int x, int y, int p, int q, bool sizeGiven) : left(x), top(y) {
    if (sizeGiven) {
        width = p;
        height = q;
        // Example: (2, 3, 4, 5) with sizeGiven gives right 5, bottom 7; without it, right 4,
        // bottom 5, width 3, height 3.
        right = x + p - 1;
        bottom = y + q - 1;
    } else {
        right = p;
        bottom = q;
        width = p - x + 1;
        height = q - y + 1;
    }
}

void CRect::setLeft(int value, bool keepSize) {
    left = value;
    if (keepSize) {
        right = value + width - 1;
    } else {
        width = right - value + 1;
    }
}

void CRect::setTop(int value, bool keepSize) {
    top = value;
    if (keepSize) {
        bottom = value + height - 1;
    } else {
        height = bottom - value + 1;
    }
}

void CRect::setRight(int value, bool keepSize) {
    right = value;
    if (keepSize) {
        left = value - width + 1;
    } else {
        width = value - left + 1;
    }
}

void CRect::setBottom(int value, bool keepSize) {
    bottom = value;
    if (keepSize) {
        top = value - height + 1;
    } else {
        height = value - top + 1;
    }
}

void CRect::setWidth(int value) {
    width = value;
    right = left + value - 1;
}

void CRect::setHeight(int value) {
    height = value;
    bottom = top + value - 1;
}

void CRect::setIntersection(const IRect& r1, const IRect& r2) {
    // Read everything first: r1 or r2 may be this rectangle.
    const int l = std::max(r1.getX(), r2.getX());
    const int t = std::max(r1.getY(), r2.getY());
    const int r = std::min(r1.getRight(), r2.getRight());
    const int b = std::min(r1.getBottom(), r2.getBottom());
    setLeft(l);
    setTop(t);
    // setRight recomputes width from the left set just before, so width ends as r - l + 1;
    // disjoint spans such as l 5, r 3 give width -1.
    setRight(r);
    setBottom(b);
}

void CRect::setRect(const IRect& r) {
    const int l = r.getX();
    const int t = r.getY();
    const int rr = r.getRight();
    const int b = r.getBottom();
    setLeft(l);
    setTop(t);
    setRight(rr);
    setBottom(b);
}

bool CRect::equals(const IRect& r) const {
    return left == r.getX() && top == r.getY() && right == r.getRight() && bottom == r.getBottom();
}

}  // namespace velorin
