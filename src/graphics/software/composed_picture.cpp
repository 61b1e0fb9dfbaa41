#include "graphics/software/composed_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/software/blend_kernels.h"

namespace velorin {

namespace {

// Float to 16.16 fixed point, truncated toward zero, held off the ends of the range so that a wild
// matrix cannot overflow the stepping.
int64_t toFixed(double value) {
    constexpr double kLimit = 4.0e15;
    const double scaled = std::clamp(value * 65536.0, -kLimit, kLimit);
    return std::isnan(scaled) ? 0 : int64_t(scaled);
}

// Held to a range whose rectangles cannot overflow their width.
int floorToInt(float value) {
    const double f = std::floor(double(value));
    if (std::isnan(f)) return 0;
    return int(std::clamp(f, -5.0e8, 5.0e8));
}

// The bilinear weights of one sample, from the fractions of its 16.16 position. No weight is above
// 256, so a weighted byte is below 65536 and two of them fit one 32-bit word side by side.
struct Weights {
    uint32_t w00, w10, w01, w11;
    Weights(int fx, int fy)
        : w00(uint32_t((((255 - fx) * (256 - fy)) >> 8) + 1)),
          w10(uint32_t(((fx * (256 - fy)) >> 8) + 1)),
          w01(uint32_t((((255 - fx) * (fy + 1)) >> 8) + 1)),
          w11(uint32_t(((fx * (fy + 1)) >> 8) + 1)) {}
    int apply(int p00, int p10, int p01, int p11) const {
        return int(((uint32_t(p00) * w00) >> 8) + ((uint32_t(p10) * w10) >> 8) +
                   ((uint32_t(p01) * w01) >> 8) + ((uint32_t(p11) * w11) >> 8));
    }
    // apply on the bytes 0 and 2 of four pixels at once (bytes 1 and 3 after shifting them down), each
    // sum in its own 16-bit half: every product shifted by 8 stays within its half.
    uint32_t applyPair(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11) const {
        constexpr uint32_t kLow = 0x00FF00FFu;
        return (((p00 & kLow) * w00 >> 8) & kLow) + (((p10 & kLow) * w10 >> 8) & kLow) +
               (((p01 & kLow) * w01 >> 8) & kLow) + (((p11 & kLow) * w11 >> 8) & kLow);
    }
};

inline uint32_t loadPixel(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// What one composition reads: the rows of the picture (and of the mask) fetched once, the
// inclusive source bounds, and the 16.16 steps of the inverse matrix.
struct ComposeSource {
    std::vector<const uint8_t*> rows;
    std::vector<const uint8_t*> maskRows;  // empty without a mask
    int64_t left, top, right, bottom;
    int64_t columnStepX, columnStepY;
    // Set when the rows lie evenly in one block and the vector sampler runs here: pixels whose whole
    // 2 x 2 neighbourhood is inside the bounds are then sampled eight at a time.
    bool vector = false;
    int pitch = 0;

    // The pixel at 16.16 position (x, y) and its neighbours to the right and below are inside.
    bool hasNeighbours(int64_t x, int64_t y) const {
        const int64_t sx = x >> 16;
        const int64_t sy = y >> 16;
        return sx >= left && sx < right && sy >= top && sy < bottom;
    }
};

// One row of the composed copy from the 16.16 source position (x, y) on. The template arguments
// take every test that is the same for the whole copy out of the pixel loop.
template <bool kFiltered, bool kSourceRgb, bool kMasked, bool kOutRgb>
void composeRow(uint8_t* out, int count, int64_t x, int64_t y, const ComposeSource& src) {
    for (int column = 0; column < count; ++column, x += src.columnStepX, y += src.columnStepY, out += 4) {
        if constexpr (kFiltered && !kMasked) {
            // Positions move along a line, so when both ends of a run of eight have their
            // neighbourhood inside, every position between them has too.
            while (src.vector && column + 8 <= count && src.hasNeighbours(x, y) &&
                   src.hasNeighbours(x + 7 * src.columnStepX, y + 7 * src.columnStepY)) {
                // Both ends lie inside a picture below 32768 pixels, so the positions and the seven
                // steps between them fit 32 bits.
                blend_detail::bilinearBlock8Avx2(out, src.rows[0], src.pitch, int32_t(x), int32_t(y),
                                                 int32_t(src.columnStepX), int32_t(src.columnStepY),
                                                 kSourceRgb, kOutRgb);
                x += 8 * src.columnStepX;
                y += 8 * src.columnStepY;
                column += 8;
                out += 32;
            }
            if (column == count) break;
        }
        const int64_t sx = x >> 16;
        const int64_t sy = y >> 16;
        if (sx < src.left || sx > src.right || sy < src.top || sy > src.bottom) {
            std::memset(out, 0, 4);
            continue;
        }
        const uint8_t* p00 = src.rows[size_t(sy)] + sx * 4;
        uint32_t colour;
        int alpha;
        if (kFiltered && sx + 1 <= src.right && sy + 1 <= src.bottom) {
            const Weights weights(int((x >> 8) & 255), int((y >> 8) & 255));
            const uint8_t* p01 = src.rows[size_t(sy) + 1] + sx * 4;
            const uint32_t a = loadPixel(p00), b = loadPixel(p00 + 4), c = loadPixel(p01),
                           d = loadPixel(p01 + 4);
            const uint32_t even = weights.applyPair(a, b, c, d);
            const uint32_t odd = weights.applyPair(a >> 8, b >> 8, c >> 8, d >> 8);
            // Each byte keeps the low eight bits of its sum, as a byte store would.
            colour = (even & 0x00FF00FFu) | (odd & 0xFFu) << 8;
            alpha = kSourceRgb ? 255 : int(odd >> 16);
            if constexpr (kMasked) {
                const uint8_t* m0 = src.maskRows[size_t(sy)] + sx;
                const uint8_t* m1 = src.maskRows[size_t(sy) + 1] + sx;
                alpha = (alpha * (weights.apply(m0[0], m0[1], m1[0], m1[1]) + 1)) >> 8;
            }
        } else {
            const uint32_t a = loadPixel(p00);
            colour = a & 0x00FFFFFFu;
            alpha = kSourceRgb ? 255 : int(a >> 24);
            if constexpr (kMasked) alpha = (alpha * (src.maskRows[size_t(sy)][sx] + 1)) >> 8;
        }
        const uint32_t pixel = colour | (kOutRgb ? 0xFF000000u : uint32_t(uint8_t(alpha)) << 24);
        std::memcpy(out, &pixel, 4);
    }
}

using ComposeRowFn = void (*)(uint8_t*, int, int64_t, int64_t, const ComposeSource&);

template <bool kFiltered, bool kSourceRgb, bool kMasked>
ComposeRowFn pickComposeRow(bool outRgb) {
    return outRgb ? composeRow<kFiltered, kSourceRgb, kMasked, true>
                  : composeRow<kFiltered, kSourceRgb, kMasked, false>;
}

template <bool kFiltered, bool kSourceRgb>
ComposeRowFn pickComposeRow(bool masked, bool outRgb) {
    return masked ? pickComposeRow<kFiltered, kSourceRgb, true>(outRgb)
                  : pickComposeRow<kFiltered, kSourceRgb, false>(outRgb);
}

ComposeRowFn pickComposeRow(bool filtered, bool sourceRgb, bool masked, bool outRgb) {
    if (filtered) {
        return sourceRgb ? pickComposeRow<true, true>(masked, outRgb)
                         : pickComposeRow<true, false>(masked, outRgb);
    }
    return sourceRgb ? pickComposeRow<false, true>(masked, outRgb)
                     : pickComposeRow<false, false>(masked, outRgb);
}

}  // namespace

std::shared_ptr<IPictureCache> CComposedPicture::clone() const {
    auto copy = std::make_shared<CComposedPicture>();
    copy->image_ = image_;
    copy->destRect_ = destRect_;
    copy->matrixChanged_ = matrixChanged_;
    copy->partial_ = partial_;
    return copy;
}

CComposedPicture& CComposedPicture::of(std::shared_ptr<IPictureCache>& cache) {
    if (auto* own = dynamic_cast<CComposedPicture*>(cache.get())) return *own;
    auto made = std::make_shared<CComposedPicture>();
    cache = made;
    return *made;
}

void CComposedPicture::update(const CPictureDraw& picture, const ISurface& target) {
    if (picture.changes & PICTURE_CHANGED_SURFACE) image_.reset();
    if (picture.changes & (PICTURE_CHANGED_SURFACE | PICTURE_CHANGED_MASK)) rampStale_ = true;
    if (picture.changes & PICTURE_CHANGED_MATRIX) matrixChanged_ = true;
    updateMaskRamp(picture);
    compose(picture, target);
}

void CComposedPicture::updateMaskRamp(const CPictureDraw& picture) {
    ISurface* const mask = picture.mask.get();
    if (!mask || picture.maskVague < 0) return;
    if (!ramp_) {
        ramp_ = std::make_shared<CSurface>();
        rampStale_ = true;
    }
    const int width = mask->getWidth();
    const int height = mask->getHeight();
    if (ramp_->getWidth() != width || ramp_->getHeight() != height ||
        ramp_->getPixelBits() != ISurface::PIXEL_BITS_8) {
        if (ramp_->create(width, height, ISurface::PIXEL_BITS_8, 0)) return;
        rampStale_ = true;
    }
    if (!rampStale_) return;

    // The ramp depends on the mask value only, so it is worked out once per value.
    const int64_t lo = int64_t(picture.maskLevel) - picture.maskVague;
    const int64_t hi = int64_t(picture.maskLevel) + picture.maskVague;
    const float step = 256.0f / (2.0f * float(picture.maskVague));
    uint8_t table[256];
    for (int m = 0; m < 256; ++m) {
        if (m <= lo) {
            table[m] = 255;
        } else if (m < hi) {
            const float value = std::floor(float(hi - m) * step);
            table[m] = uint8_t(std::clamp(value, 0.0f, 255.0f));
        } else {
            table[m] = 0;
        }
    }
    mask->lock();
    ramp_->lock();
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = mask->getLine(y);
        uint8_t* out = ramp_->getLine(y);
        if (!in || !out) break;
        for (int x = 0; x < width; ++x) out[x] = table[in[x]];
    }
    mask->unlock();
    ramp_->unlock();
    rampStale_ = false;
}

void CComposedPicture::compose(const CPictureDraw& picture, const ISurface& target) {
    const std::shared_ptr<ISurface>& surface = picture.surface;
    if (!surface) return;
    const bool contentChanged = (picture.changes & PICTURE_CHANGED_CONTENT) != 0;
    if (!matrixChanged_ && !contentChanged) return;
    // The sampling below works on four-byte pixels; an 8-bit image is never drawn.
    if (surface->getBytesPerPixel() != 4) {
        image_.reset();
        return;
    }

    const CMatrix2D& m = picture.world;
    const CRect& clip = picture.clip;
    const bool clipped = clip.getWidth() != 0 && clip.getHeight() != 0;
    const int w = clipped ? clip.getWidth() : surface->getWidth();
    const int h = clipped ? clip.getHeight() : surface->getHeight();
    matrixChanged_ = false;
    if (w <= 0 || h <= 0) {
        image_.reset();
        destRect_ = CRect();
        return;
    }
    const float xs[4] = {0.5f, float(w) - 0.5f, 0.5f, float(w) - 0.5f};
    const float ys[4] = {0.5f, 0.5f, float(h) - 0.5f, float(h) - 0.5f};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        float px, py;
        m.transformPoint(xs[i], ys[i], px, py);
        minX = i ? std::min(minX, px) : px;
        minY = i ? std::min(minY, py) : py;
        maxX = i ? std::max(maxX, px) : px;
        maxY = i ? std::max(maxY, py) : py;
    }
    // Floored rather than truncated, so that a layer at x = -1 starts at -1 and not at 0.
    destRect_ = CRect(floorToInt(minX), floorToInt(minY), floorToInt(maxX), floorToInt(maxY), false);

    if (!partial_ && !contentChanged && image_) return;
    partial_ = false;

    const bool linear = m.hasLinearTransform();
    if (!linear && !clipped && !picture.mask) {
        image_ = surface;
        return;
    }
    const bool filtered = linear && picture.filter;

    const int lastColumn = target.getWidth() - 1;
    const int lastRow = target.getHeight() - 1;
    if (destRect_.getRight() < 0 || destRect_.getBottom() < 0 || destRect_.getLeft() > lastColumn ||
        destRect_.getTop() > lastRow) {
        partial_ = true;
        return;
    }
    minX = std::max(minX, 0.0f);
    minY = std::max(minY, 0.0f);
    if (destRect_.getLeft() < 0) {
        destRect_.setLeft(0);
        partial_ = true;
    }
    if (destRect_.getTop() < 0) {
        destRect_.setTop(0);
        partial_ = true;
    }
    if (destRect_.getRight() > lastColumn) {
        destRect_.setRight(lastColumn);
        partial_ = true;
    }
    if (destRect_.getBottom() > lastRow) {
        destRect_.setBottom(lastRow);
        partial_ = true;
    }

    const bool sourceRgb = surface->getPixelBits() == ISurface::PIXEL_BITS_24;
    const bool clipOutside =
        clipped && (clip.getLeft() < 0 || clip.getTop() < 0 || clip.getRight() >= surface->getWidth() ||
                    clip.getBottom() >= surface->getHeight());
    // A masked copy carries alpha; a copy of a picture without alpha needs it too where part of the
    // copy lies outside the picture (the corners of a turned picture's bounding box, a clip that
    // reaches past it), which must stay transparent.
    const ISurface::PIXEL_BITS kind = (picture.mask || (sourceRgb && (linear || clipOutside)))
                                          ? ISurface::PIXEL_BITS_32
                                          : surface->getPixelBits();
    auto copy = std::make_shared<CSurface>();
    if (copy->create(destRect_.getWidth(), destRect_.getHeight(), kind, 0)) {
        image_.reset();
        return;
    }
    image_ = copy;

    // Source bounds, inclusive; a clip that reaches past the surface is held to it.
    int boundLeft = 0, boundTop = 0;
    int boundRight = surface->getWidth() - 1, boundBottom = surface->getHeight() - 1;
    if (clipped) {
        boundLeft = std::max(boundLeft, clip.getLeft());
        boundTop = std::max(boundTop, clip.getTop());
        boundRight = std::min(boundRight, clip.getRight());
        boundBottom = std::min(boundBottom, clip.getBottom());
    }

    const CMatrix2D inverse(m, true);
    float sx0, sy0;
    inverse.transformPoint(minX, minY, sx0, sy0);
    if (clipped) {
        sx0 += float(clip.getLeft());
        sy0 += float(clip.getTop());
    }
    int64_t rowX = toFixed(sx0);
    int64_t rowY = toFixed(sy0);
    const int64_t rowStepX = toFixed(inverse.b);
    const int64_t rowStepY = toFixed(inverse.d);

    ISurface* maskSource = nullptr;
    if (ISurface* const mask = picture.mask.get()) {
        const bool rampReady = picture.maskVague >= 0 && ramp_ && ramp_->getWidth() == mask->getWidth() &&
                               ramp_->getHeight() == mask->getHeight() &&
                               ramp_->getPixelBits() == ISurface::PIXEL_BITS_8;
        maskSource = rampReady ? ramp_.get() : mask;
    }

    surface->lock();
    image_->lock();
    if (maskSource) maskSource->lock();
    ComposeSource source{{},         {},          boundLeft,          boundTop,
                         boundRight, boundBottom, toFixed(inverse.a), toFixed(inverse.c)};
    // Rows are fetched once here rather than at every pixel.
    bool readable = boundTop <= boundBottom;
    bool evenRows = readable;
    source.rows.assign(size_t(std::max(boundBottom + 1, 0)), nullptr);
    if (maskSource) source.maskRows.assign(source.rows.size(), nullptr);
    const auto address = [&source](int row) {
        return intptr_t(reinterpret_cast<uintptr_t>(source.rows[size_t(row)]));
    };
    for (int row = 0; readable && row <= boundBottom; ++row) {
        source.rows[size_t(row)] = surface->getLine(row);
        if (maskSource) source.maskRows[size_t(row)] = maskSource->getLine(row);
        readable = source.rows[size_t(row)] && (!maskSource || source.maskRows[size_t(row)]);
        if (readable && row > 1)
            evenRows = evenRows && address(row) - address(row - 1) == address(1) - address(0);
    }
    if (!readable) {
        // No pixels to read: the copy shows nothing, as a copy of a picture outside its bounds does.
        source.top = 1;
        source.bottom = 0;
    } else if (evenRows && boundBottom > 0 && filtered && !maskSource &&
               blend_detail::simdLevel() >= blend_detail::SimdLevel::Avx2 && surface->getWidth() < 32768) {
        // The vector sampler works in 32 bits: every 16.16 position inside a picture below 32768
        // pixels fits, and so must every byte offset from the first row.
        const intptr_t pitch = address(1) - address(0);
        if (pitch >= surface->getWidth() * 4 && boundBottom < 32768 &&
            int64_t(boundBottom + 1) * pitch < (int64_t(1) << 31)) {
            source.pitch = int(pitch);
            source.vector = true;
        }
    }
    const ComposeRowFn composeRowFn =
        pickComposeRow(filtered, sourceRgb, maskSource != nullptr, kind == ISurface::PIXEL_BITS_24);
    for (int row = 0; row < destRect_.getHeight(); ++row, rowX += rowStepX, rowY += rowStepY) {
        uint8_t* out = image_->getLine(row);
        if (!out) break;
        composeRowFn(out, destRect_.getWidth(), rowX, rowY, source);
    }
    if (maskSource) maskSource->unlock();
    image_->unlock();
    surface->unlock();
}

}  // namespace velorin
