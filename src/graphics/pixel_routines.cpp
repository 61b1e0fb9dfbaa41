#include "graphics/pixel_routines.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velorin {

namespace {

// Float to int, truncated toward zero and held inside the int range (a plain conversion of a value
// outside it is undefined).
int truncToInt(float v) {
    if (!(v > -2147483648.0f)) return std::isnan(v) ? 0 : INT32_MIN;
    if (v >= 2147483648.0f) return INT32_MAX;
    return int(v);
}

inline int lerp(int a, int b, int f) { return a + (((b - a) * f) >> 8); }

}  // namespace

void tileSurface(ISurface& dst, ISurface& src) {
    const int dstWidth = dst.getWidth();
    const int dstBpp = dst.getBytesPerPixel();
    const int dstHeight = dst.getHeight();
    const int srcWidth = src.getWidth();
    const int srcBpp = src.getBytesPerPixel();
    const int srcHeight = src.getHeight();
    dst.lock();
    src.lock();
    const size_t rowBytes = size_t(dstWidth) * size_t(dstBpp);
    const size_t spanBytes = size_t(srcWidth) * size_t(srcBpp);
    if (spanBytes > 0 && srcHeight > 0 && src.getLine(0)) {
        int r = 0;
        for (int y = 0; y < dstHeight; ++y) {
            uint8_t* d = dst.getLine(y);
            const uint8_t* s = src.getLine(r);
            if (!d) break;
            for (size_t done = 0; done < rowBytes;) {
                const size_t n = std::min(spanBytes, rowBytes - done);
                std::memcpy(d + done, s, n);
                done += n;
            }
            r = r + 1 == srcHeight ? 0 : r + 1;
        }
    }
    dst.unlock();
    src.unlock();
}

void scaleSurfaceBilinear(float sx, float sy, float sw, float sh, float dx, float dy, int dw, int dh,
                          ISurface& src, ISurface& dst) {
    if (!(sw > 0) || !(sh > 0) || dw <= 0 || dh <= 0) return;
    // Beyond 2^24 a float no longer holds every integer, and a halving step could fail to reduce
    // the factor; no surface is that large anyway.
    if (sw > 16777216.0f || sh > 16777216.0f) return;
    if (dw / sw < 0.5f || dh / sh < 0.5f) {
        const int hw = truncToInt(std::ceil(sw / 2.0f));
        const int hh = truncToInt(std::ceil(sh / 2.0f));
        CSurface half;
        if (half.create(hw, hh, src.getPixelBits(), 0)) return;
        scaleSurfaceBilinear(sx, sy, sw, sh, 0, 0, hw, hh, src, half);
        scaleSurfaceBilinear(0, 0, float(hw), float(hh), dx, dy, dw, dh, half, dst);
        return;
    }

    const int bpp = src.getBytesPerPixel();
    if (bpp != dst.getBytesPerPixel()) return;
    const int srcWidth = src.getWidth();
    const int srcHeight = src.getHeight();
    const int dstWidth = dst.getWidth();
    const int dstHeight = dst.getHeight();
    if (srcWidth <= 0 || srcHeight <= 0) return;

    // 16.16 positions, scaled by 65535 rather than 65536 so that the last destination pixel
    // samples just inside the source's last pixel.
    const int stepX = truncToInt(sw * 65535.0f / float(dw));
    const int stepY = truncToInt(sh * 65535.0f / float(dh));
    const int startX = truncToInt(float(stepX) * dx + sx * 65535.0f);
    const int startY = truncToInt(float(stepY) * dy + sy * 65535.0f);
    // Floored, not truncated: a rectangle starting at -0.5 begins in column -1, so that edges left
    // of or above the surface move as steadily as those inside it.
    const int firstColumn = truncToInt(std::floor(dx));
    const int firstRow = truncToInt(std::floor(dy));
    // An Rgb destination's fourth byte always reads as opaque; keep it written that way.
    const bool opaqueFourth = dst.getPixelBits() == ISurface::PIXEL_BITS_24;

    dst.lock();
    src.lock();
    int64_t posY = startY;
    for (int row = 0; row < dh; ++row, posY += stepY) {
        const int64_t dstY = int64_t(firstRow) + row;
        if (dstY < 0 || dstY >= dstHeight) continue;
        uint8_t* out = dst.getLine(int(dstY));
        if (!out) break;
        const int y0 = int(std::clamp<int64_t>(posY >> 16, 0, srcHeight - 1));
        const int y1 = int(std::clamp<int64_t>((posY >> 16) + 1, 0, srcHeight - 1));
        const int fy = int((posY >> 8) & 255);
        const uint8_t* line0 = src.getLine(y0);
        const uint8_t* line1 = src.getLine(y1);
        if (!line0 || !line1) break;
        int64_t posX = startX;
        for (int col = 0; col < dw; ++col, posX += stepX) {
            const int64_t dstX = int64_t(firstColumn) + col;
            if (dstX < 0 || dstX >= dstWidth) continue;
            const int x0 = int(std::clamp<int64_t>(posX >> 16, 0, srcWidth - 1));
            const int x1 = int(std::clamp<int64_t>((posX >> 16) + 1, 0, srcWidth - 1));
            const int fx = int((posX >> 8) & 255);
            uint8_t* o = out + dstX * bpp;
            for (int c = 0; c < bpp; ++c) {
                const int top = lerp(line0[x0 * bpp + c], line0[x1 * bpp + c], fx);
                const int bottom = lerp(line1[x0 * bpp + c], line1[x1 * bpp + c], fx);
                o[c] = uint8_t(lerp(top, bottom, fy));
            }
            if (opaqueFourth) o[3] = 0xFF;
        }
    }
    dst.unlock();
    src.unlock();
}

PolygonF makeTransformedRectPolygon(const IRect& rect, const CMatrix2D& m) {
    float xs[4], ys[4];
    m.transformCorners(rect, xs, ys);
    PolygonF polygon;
    for (int i = 0; i < 5; ++i) polygon.outer().emplace_back(xs[i % 4], ys[i % 4]);
    return polygon;
}

}  // namespace velorin
