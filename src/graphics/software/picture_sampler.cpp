#include "graphics/software/picture_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "graphics/layer_mode.h"
#include "graphics/software/blend_kernels.h"
#include "graphics/software/sample_kernels.h"

namespace velorin {

namespace {

using Source = CPictureSampler::Source;

// Float to 16.16 fixed point, truncated toward zero, held off the ends of the range so that a wild
// matrix cannot overflow the stepping.
int64_t toFixed(double value) {
    constexpr double kLimit = 4.0e15;
    const double scaled = std::clamp(value * 65536.0, -kLimit, kLimit);
    return std::isnan(scaled) ? 0 : int64_t(scaled);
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

// Writes count samples that read nothing of the picture.
inline void fillBlank(uint8_t* out, size_t count, uint32_t blank) {
    if (blank == 0) {
        std::memset(out, 0, count * 4);
        return;
    }
    for (size_t i = 0; i < count; ++i) std::memcpy(out + i * 4, &blank, 4);
}

// The pixel at 16.16 position (x, y) and its neighbours to the right and below are inside.
inline bool hasNeighbours(const Source& src, int64_t x, int64_t y) {
    const int64_t sx = x >> 16;
    const int64_t sy = y >> 16;
    return sx >= src.left && sx < src.right && sy >= src.top && sy < src.bottom;
}

// The vector sampler fetches the source lines that the row this many rows further on will read:
// along a turned picture's slanted lines no hardware prefetcher sees them coming.
constexpr int64_t kAheadRows = 16;

// One row from the 16.16 source position (x, y) on. The template arguments take every test that is
// the same for the whole picture out of the pixel loop.
template <bool kFiltered, bool kSourceRgb, bool kMasked, bool kOutRgb>
void sampleRow(uint8_t* out, int count, int64_t x, int64_t y, const Source& src) {
    for (int column = 0; column < count; ++column, x += src.columnStepX, y += src.columnStepY, out += 4) {
        if constexpr (kFiltered && !kMasked) {
            if (src.vector && column + 8 <= count && hasNeighbours(src, x, y)) {
                // Inside a picture below 32768 pixels the positions fit 32 bits.
                // The level is read at each run, so that tests can switch it between samplers.
                const auto run = blend_detail::simdLevel() >= blend_detail::SimdLevel::Avx512
                                     ? blend_detail::bilinearRunAvx512
                                     : blend_detail::bilinearRunAvx2;
                const int done = run(out, count - column, src.rows[0], src.pitch, int32_t(x), int32_t(y),
                                     int32_t(src.columnStepX), int32_t(src.columnStepY),
                                     {src.left, src.top, src.right, src.bottom, kAheadRows * src.rowStepX,
                                      kAheadRows * src.rowStepY},
                                     kSourceRgb || kOutRgb);
                x += done * src.columnStepX;
                y += done * src.columnStepY;
                column += done;
                out += size_t(done) * 4;
                if (column == count) break;
            }
        }
        const int64_t sx = x >> 16;
        const int64_t sy = y >> 16;
        if (sx < src.left || sx > src.right || sy < src.top || sy > src.bottom) {
            std::memcpy(out, &src.blank, 4);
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

template <bool kFiltered, bool kSourceRgb, bool kMasked>
CPictureSampler::RowFn pickRow(bool outRgb) {
    return outRgb ? sampleRow<kFiltered, kSourceRgb, kMasked, true>
                  : sampleRow<kFiltered, kSourceRgb, kMasked, false>;
}

template <bool kFiltered, bool kSourceRgb>
CPictureSampler::RowFn pickRow(bool masked, bool outRgb) {
    return masked ? pickRow<kFiltered, kSourceRgb, true>(outRgb)
                  : pickRow<kFiltered, kSourceRgb, false>(outRgb);
}

CPictureSampler::RowFn pickRow(bool filtered, bool sourceRgb, bool masked, bool outRgb) {
    if (filtered) {
        return sourceRgb ? pickRow<true, true>(masked, outRgb) : pickRow<true, false>(masked, outRgb);
    }
    return sourceRgb ? pickRow<false, true>(masked, outRgb) : pickRow<false, false>(masked, outRgb);
}

// The sample at 16.16 position (x, y) reads the picture: outside it a row holds blank samples.
inline bool reads(const Source& src, int64_t x, int64_t y) {
    const int64_t sx = x >> 16;
    const int64_t sy = y >> 16;
    return sx >= src.left && sx <= src.right && sy >= src.top && sy <= src.bottom;
}

// The columns [begin, end) of a row of count samples from (x, y) that read the picture; the
// others are blank. Positions move along a line, so those columns are one run. The run is worked
// out in floating point and then moved until the samples at its ends say it is right, so rounding
// can cost a step or two but never a wrong byte.
std::pair<int, int> readingRun(const Source& src, int count, int64_t x, int64_t y) {
    double lower = 0.0;
    double upper = double(count) - 1.0;
    const auto narrow = [&](int64_t start, int64_t step, int64_t low, int64_t high) {
        // low <= start + i step <= high, in 16.16 units.
        if (step == 0) {
            if (start < low || start > high) upper = -1.0;
            return;
        }
        const double a = double(low - start) / double(step);
        const double b = double(high - start) / double(step);
        lower = std::max(lower, std::min(a, b));
        upper = std::min(upper, std::max(a, b));
    };
    narrow(x, src.columnStepX, src.left * 65536, src.right * 65536 + 65535);
    narrow(y, src.columnStepY, src.top * 65536, src.bottom * 65536 + 65535);
    const auto at = [&](int column) {
        return reads(src, x + column * src.columnStepX, y + column * src.columnStepY);
    };
    int begin = lower > upper ? count : int(std::clamp(std::ceil(lower), 0.0, double(count)));
    while (begin > 0 && at(begin - 1)) --begin;
    while (begin < count && !at(begin)) ++begin;
    int end = lower > upper ? begin : int(std::clamp(std::floor(upper) + 1.0, 0.0, double(count)));
    end = std::max(end, begin);
    while (end < count && at(end)) ++end;
    while (end > begin && !at(end - 1)) --end;
    return {begin, end};
}

}  // namespace

uint32_t CPictureSampler::blankOf(const CPictureDraw& picture) {
    return picture.layerMode == LAYER_MODE_COLOR_KEY ? picture.colorKey & 0x00FFFFFFu : 0;
}

CPictureSampler::CPictureSampler(const CPictureDraw& picture, ISurface* mask, const CRect& dest,
                                 float originX, float originY, ISurface::PIXEL_BITS outKind)
    : surface_(picture.surface.get()),
      mask_(mask),
      width_(dest.getWidth()),
      height_(dest.getHeight()),
      outKind_(outKind) {
    ISurface& surface = *surface_;
    const CMatrix2D& m = picture.world;
    const CRect& clip = picture.clip;
    const bool clipped = clip.getWidth() != 0 && clip.getHeight() != 0;
    const bool filtered = m.hasLinearTransform() && picture.filter;

    // Source bounds, inclusive; a clip that reaches past the surface is held to it.
    int boundLeft = 0, boundTop = 0;
    int boundRight = surface.getWidth() - 1, boundBottom = surface.getHeight() - 1;
    if (clipped) {
        boundLeft = std::max(boundLeft, clip.getLeft());
        boundTop = std::max(boundTop, clip.getTop());
        boundRight = std::min(boundRight, clip.getRight());
        boundBottom = std::min(boundBottom, clip.getBottom());
    }

    const CMatrix2D inverse(m, true);
    float sx0, sy0;
    inverse.transformPoint(originX, originY, sx0, sy0);
    if (clipped) {
        sx0 += float(clip.getLeft());
        sy0 += float(clip.getTop());
    }
    rowX_ = toFixed(sx0);
    rowY_ = toFixed(sy0);
    source_.rowStepX = toFixed(inverse.b);
    source_.rowStepY = toFixed(inverse.d);

    surface.lock();
    if (mask_) mask_->lock();
    Source& src = source_;
    src.left = boundLeft;
    src.top = boundTop;
    src.right = boundRight;
    src.bottom = boundBottom;
    src.columnStepX = toFixed(inverse.a);
    src.columnStepY = toFixed(inverse.c);
    src.blank = blankOf(picture);
    // Rows are fetched once here rather than at every pixel.
    bool readable = boundTop <= boundBottom;
    bool evenRows = readable;
    src.rows.assign(size_t(std::max(boundBottom + 1, 0)), nullptr);
    if (mask_) src.maskRows.assign(src.rows.size(), nullptr);
    const auto address = [&src](int row) {
        return intptr_t(reinterpret_cast<uintptr_t>(src.rows[size_t(row)]));
    };
    for (int row = 0; readable && row <= boundBottom; ++row) {
        src.rows[size_t(row)] = surface.getLine(row);
        if (mask_) src.maskRows[size_t(row)] = mask_->getLine(row);
        readable = src.rows[size_t(row)] && (!mask_ || src.maskRows[size_t(row)]);
        if (readable && row > 1)
            evenRows = evenRows && address(row) - address(row - 1) == address(1) - address(0);
    }
    if (!readable) {
        // No pixels to read: the rows show nothing, as a picture outside its bounds does.
        src.top = 1;
        src.bottom = 0;
    } else if (evenRows && boundBottom > 0 && filtered && !mask_ &&
               blend_detail::simdLevel() >= blend_detail::SimdLevel::Avx2 && surface.getWidth() < 32768) {
        // The vector sampler works in 32 bits: every 16.16 position inside a picture below 32768
        // pixels fits, and so must every byte offset from the first row.
        const intptr_t pitch = address(1) - address(0);
        if (pitch >= surface.getWidth() * 4 && boundBottom < 32768 &&
            int64_t(boundBottom + 1) * pitch < (int64_t(1) << 31)) {
            src.pitch = int(pitch);
            src.vector = true;
        }
    }
    rowFn_ = pickRow(filtered, surface.getPixelBits() == ISurface::PIXEL_BITS_24, mask_ != nullptr,
                     outKind == ISurface::PIXEL_BITS_24);
}

CPictureSampler::~CPictureSampler() {
    if (mask_) mask_->unlock();
    surface_->unlock();
}

void CPictureSampler::sampleRows(uint8_t* out, ptrdiff_t pitch, int first, int count) const {
    // A turned picture is read along slanted lines: a whole row touches hundreds of source rows,
    // which are out of the cache again by the next row. Going across the rows in narrow columns
    // reads each source line for all of them while it is at hand. Integer steps add up exactly, so
    // a pixel's position (and so its bytes) is the same however it is reached. A picture that is
    // only scaled reads one pair of source lines a row, from left to right: whole rows keep those
    // reads in order, where the processor's own prefetching follows them, and narrow columns would
    // break them up.
    const int kColumns = source_.columnStepY == 0 ? width_ : 64;
    // The corners of a turned picture's bounding box read nothing: each row's run of samples that
    // read the picture is found once, and what lies outside it is filled with blank samples at once.
    std::vector<std::pair<int, int>> runs(size_t(std::max(count, 0)));
    for (int index = 0; index < count; ++index) {
        const int row = first + index;
        runs[size_t(index)] = readingRun(source_, width_, rowX_ + int64_t(row) * source_.rowStepX,
                                         rowY_ + int64_t(row) * source_.rowStepY);
    }
    for (int column = 0; column < width_; column += kColumns) {
        const int columns = std::min(kColumns, width_ - column);
        int64_t x = rowX_ + int64_t(first) * source_.rowStepX;
        int64_t y = rowY_ + int64_t(first) * source_.rowStepY;
        uint8_t* row = out;
        for (int index = 0; index < count;
             ++index, x += source_.rowStepX, y += source_.rowStepY, row += pitch) {
            const int begin = std::clamp(runs[size_t(index)].first, column, column + columns);
            const int end = std::clamp(runs[size_t(index)].second, begin, column + columns);
            fillBlank(row + ptrdiff_t(column) * 4, size_t(begin - column), source_.blank);
            if (end > begin) {
                rowFn_(row + ptrdiff_t(begin) * 4, end - begin, x + begin * source_.columnStepX,
                       y + begin * source_.columnStepY, source_);
            }
            fillBlank(row + ptrdiff_t(end) * 4, size_t(column + columns - end), source_.blank);
        }
    }
}

}  // namespace velorin
