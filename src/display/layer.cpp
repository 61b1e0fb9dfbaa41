#include "display/layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "display/layer_blend.h"
#include "display/layer_input.h"
#include "graphics/blend.h"
#include "graphics/blend_kernels.h"

namespace velorin {

namespace {

ILayerInput* gLayerInput = nullptr;

bool validEventType(int type) { return type >= 0 && type < ILayer::kEventTypeCount; }

// Opacity as the pixel routines take it: the pass's float opacity rounded half up.
int toOpacity(float alpha) { return int(std::floor(alpha + 0.5f)); }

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

ILayerInput* ILayerInput::getInstance() { return gLayerInput; }

void ILayerInput::setInstance(ILayerInput* input) { gLayerInput = input; }

CLayer::CLayer(std::shared_ptr<IGraphicsRenderer> renderer) : renderer_(std::move(renderer)) {}

std::shared_ptr<CLayer> CLayer::create(const std::shared_ptr<IGraphicsRenderer>& renderer) {
    return std::make_shared<CLayer>(renderer);
}

int CLayer::getWidth() const {
    if (!surface_) return 0;
    return isClipped() ? clip_.getWidth() : surface_->getWidth();
}

int CLayer::getHeight() const {
    if (!surface_) return 0;
    return isClipped() ? clip_.getHeight() : surface_->getHeight();
}

int CLayer::getRight() const { return surface_ ? x_ + getWidth() - 1 : 0; }

int CLayer::getBottom() const { return surface_ ? y_ + getHeight() - 1 : 0; }

std::shared_ptr<IDisplayObject> CLayer::clone(bool deep) const {
    auto copy = std::make_shared<CLayer>(renderer_);
    if (deep) copy->copyFrom(*this);
    return copy;
}

void CLayer::setVisible(bool value) {
    // The update pass keeps hover current only while the layer reacts to the mouse, so a layer
    // that shows again with a rollout handler refreshes it here.
    if (value && !visible_ && handlers_[EVENT_ROLLOUT]) hover_ = hitTest();
    CDisplayObject::setVisible(value);
}

void CLayer::getMaskThreshold(int& vague, int& level) const {
    vague = maskVague_;
    level = maskLevel_;
}

ILayer::EventHandler CLayer::getEventHandler(int type) const {
    return validEventType(type) ? handlers_[type] : EventHandler();
}

bool CLayer::isEventEnabled(int type) const { return validEventType(type) && eventEnabled_[type]; }

void CLayer::setSurface(const std::shared_ptr<ISurface>& surface) {
    dirtyFlags_ |= DIRTY_CONTENT;
    if (layerMode_ == LAYER_MODE_COLOR_KEY) dirtyFlags_ |= DIRTY_COLOR_KEY;
    surface_ = surface;
    mask_.reset();
    composed_.reset();
    maskRampStale_ = true;
}

void CLayer::setMask(const std::shared_ptr<ISurface>& mask) {
    if (!mask) {
        dirtyFlags_ |= DIRTY_CONTENT;
        mask_.reset();
        return;
    }
    if (!surface_) return;
    const ISurface::PIXEL_BITS kind = surface_->getPixelBits();
    if (kind != ISurface::PIXEL_BITS_24 && kind != ISurface::PIXEL_BITS_32) return;
    if (mask->getPixelBits() != ISurface::PIXEL_BITS_8 || mask->getWidth() != surface_->getWidth() ||
        mask->getHeight() != surface_->getHeight()) {
        return;
    }
    dirtyFlags_ |= DIRTY_CONTENT;
    mask_ = mask;
    // Set again even when it is the same surface: its pixels may have been reloaded.
    maskRampStale_ = true;
}

void CLayer::setColorKey(uint32_t color) {
    if (colorKey_ == color) return;
    colorKey_ = color;
    dirtyFlags_ |= DIRTY_COLOR_KEY;
}

void CLayer::setMaskThreshold(int vague, int level) {
    if (maskVague_ == vague && maskLevel_ == level) return;
    maskVague_ = vague;
    maskLevel_ = level;
    dirtyFlags_ |= DIRTY_CONTENT;
    maskRampStale_ = true;
}

void CLayer::setDragArea(const IRect& area) {
    dragArea_ = CRect(area.getX(), area.getY(), area.getRight(), area.getBottom(), false);
}

void CLayer::setEventHandler(int type, EventHandler handler) {
    if (!validEventType(type)) return;
    // A layer without handlers has not been hit-tested since it lost its last one; rollout needs to
    // know whether the mouse is over it now.
    if (type == EVENT_ROLLOUT && visible_ && !draggable_ && !hasAnyHandler()) hover_ = hitTest();
    handlers_[type] = std::move(handler);
}

void CLayer::setEventEnabled(int type, bool enabled) {
    if (validEventType(type)) eventEnabled_[type] = enabled;
}

void CLayer::beginDrag() {
    if (!draggable_) return;
    if (hasEnabledHandler(EVENT_DRAGIN)) fire(EVENT_DRAGIN);
    ILayerInput* input = ILayerInput::getInstance();
    if (!input) return;
    dragStartPoint_ = input->getMousePoint();
    dragStartPosition_ = CPoint(x_, y_);
}

bool CLayer::hasEnabledHandler(int type) const { return handlers_[type] && eventEnabled_[type]; }

bool CLayer::hasAnyHandler() const {
    return std::any_of(std::begin(handlers_), std::end(handlers_),
                       [](const EventHandler& h) { return bool(h); });
}

void CLayer::fire(int type) const {
    const EventHandler handler = handlers_[type];
    if (handler) handler();
}

bool CLayer::hitTest() {
    ILayerInput* input = ILayerInput::getInstance();
    if (!input || !surface_) return false;
    const CPoint p = input->getRawMousePoint();
    float fu, fv;
    inverseWorldMatrix_.transformPoint(float(p.x) + 0.5f, float(p.y) + 0.5f, fu, fv);
    // Compared as floats first: a far-away point must not overflow the conversion.
    if (!(fu >= 0.0f && fv >= 0.0f && fu < float(getWidth()) && fv < float(getHeight()))) return false;
    int u = int(fu);
    int v = int(fv);
    if (isClipped()) {
        u += clip_.getX();
        v += clip_.getY();
    }
    // A clip may reach past the surface; there is nothing to hit there.
    if (u < 0 || v < 0 || u >= surface_->getWidth() || v >= surface_->getHeight()) return false;
    surface_->lock();
    uint32_t pixel = surface_->getPixel(CPoint(u, v));
    surface_->unlock();
    if (surface_->getPixelBits() == ISurface::PIXEL_BITS_24) pixel |= 0xFF000000u;
    return (pixel >> 24) >= uint32_t(clickableThreshold_);
}

void CLayer::updateWorldMatrix() {
    CDisplayObject::updateWorldMatrix();
    inverseWorldMatrix_ = CMatrix2D(worldMatrix_, true);
    matrixChanged_ = true;
}

void CLayer::onUpdate(const CMatrix2D&, float, int) {
    if (!draggable_ && !hasEnabledHandler(EVENT_CLICK) && !hasEnabledHandler(EVENT_ROLLOVER) &&
        !hasEnabledHandler(EVENT_ROLLOUT)) {
        return;
    }
    ILayerInput* input = ILayerInput::getInstance();
    if (!input) return;
    const bool hit = hitTest();
    if (hit && !draggable_ && hasEnabledHandler(EVENT_CLICK) && input->isDecide(1)) fire(EVENT_CLICK);
    if (hit && !hover_ && hasEnabledHandler(EVENT_ROLLOVER)) fire(EVENT_ROLLOVER);
    if (!hit && hover_ && hasEnabledHandler(EVENT_ROLLOUT)) fire(EVENT_ROLLOUT);
    if (draggable_) {
        if (dragStartPoint_.x != -1 || dragStartPoint_.y != -1) {
            const CPoint q = input->getMousePoint();
            int nx = dragStartPosition_.x + (q.x - dragStartPoint_.x);
            int ny = dragStartPosition_.y + (q.y - dragStartPoint_.y);
            const CRect& area = dragArea_;
            if (area.getLeft() != 0 || area.getTop() != 0 || area.getRight() != 0 || area.getBottom() != 0) {
                // Right and bottom win when the area is inverted.
                nx = std::min(std::max(nx, area.getLeft()), area.getRight());
                ny = std::min(std::max(ny, area.getTop()), area.getBottom());
            }
            setX(nx);
            setY(ny);
            if (input->isDown(1)) {
                if (hasEnabledHandler(EVENT_DRAG)) fire(EVENT_DRAG);
            } else {
                if (hasEnabledHandler(EVENT_DRAGOUT)) fire(EVENT_DRAGOUT);
                dragStartPoint_ = CPoint(-1, -1);
            }
        } else if (hit && input->isDownEdge(1)) {
            beginDrag();
        }
    }
    hover_ = hit;
}

void CLayer::updateMaskAlpha() {
    if (!mask_ || maskVague_ < 0) return;
    if (!maskRamp_) {
        maskRamp_ = renderer_ ? std::shared_ptr<ISurface>(renderer_->createSurface()) : nullptr;
        if (!maskRamp_) maskRamp_ = std::make_shared<CSurface>();
        maskRampStale_ = true;
    }
    const int width = mask_->getWidth();
    const int height = mask_->getHeight();
    if (maskRamp_->getWidth() != width || maskRamp_->getHeight() != height ||
        maskRamp_->getPixelBits() != ISurface::PIXEL_BITS_8) {
        if (maskRamp_->create(width, height, ISurface::PIXEL_BITS_8, 0)) return;
        maskRampStale_ = true;
    }
    if (!maskRampStale_) return;

    // The ramp depends on the mask value only, so it is worked out once per value.
    const int64_t lo = int64_t(maskLevel_) - maskVague_;
    const int64_t hi = int64_t(maskLevel_) + maskVague_;
    const float step = 256.0f / (2.0f * float(maskVague_));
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
    mask_->lock();
    maskRamp_->lock();
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = mask_->getLine(y);
        uint8_t* out = maskRamp_->getLine(y);
        if (!in || !out) break;
        for (int x = 0; x < width; ++x) out[x] = table[in[x]];
    }
    mask_->unlock();
    maskRamp_->unlock();
    maskRampStale_ = false;
}

void CLayer::compose(const CMatrix2D& m, int frameFlags, bool filter) {
    if (!surface_ || xScale_ <= 0 || yScale_ <= 0 || !visible_) return;
    if (!matrixChanged_ && !(frameFlags & DIRTY_CONTENT)) return;
    // The sampling below works on four-byte pixels; an 8-bit image is never drawn.
    if (surface_->getBytesPerPixel() != 4) {
        composed_.reset();
        return;
    }

    const int w = getWidth();
    const int h = getHeight();
    matrixChanged_ = false;
    if (w <= 0 || h <= 0) {
        composed_.reset();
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

    if (!partialComposition_ && !(frameFlags & DIRTY_CONTENT) && composed_) return;
    partialComposition_ = false;

    const bool linear = m.hasLinearTransform();
    const bool clipped = isClipped();
    if (!linear && !clipped && !mask_) {
        composed_ = surface_;
        return;
    }
    const bool filtered = linear && filter;

    ISurface* target = renderer_ ? renderer_->getRenderTarget() : nullptr;
    if (!target) return;
    const int lastColumn = target->getWidth() - 1;
    const int lastRow = target->getHeight() - 1;
    if (destRect_.getRight() < 0 || destRect_.getBottom() < 0 || destRect_.getLeft() > lastColumn ||
        destRect_.getTop() > lastRow) {
        partialComposition_ = true;
        return;
    }
    minX = std::max(minX, 0.0f);
    minY = std::max(minY, 0.0f);
    if (destRect_.getLeft() < 0) {
        destRect_.setLeft(0);
        partialComposition_ = true;
    }
    if (destRect_.getTop() < 0) {
        destRect_.setTop(0);
        partialComposition_ = true;
    }
    if (destRect_.getRight() > lastColumn) {
        destRect_.setRight(lastColumn);
        partialComposition_ = true;
    }
    if (destRect_.getBottom() > lastRow) {
        destRect_.setBottom(lastRow);
        partialComposition_ = true;
    }

    const bool sourceRgb = surface_->getPixelBits() == ISurface::PIXEL_BITS_24;
    const bool clipOutside =
        clipped && (clip_.getLeft() < 0 || clip_.getTop() < 0 || clip_.getRight() >= surface_->getWidth() ||
                    clip_.getBottom() >= surface_->getHeight());
    // A masked copy carries alpha; a copy of a picture without alpha needs it too where part of the
    // copy lies outside the picture (the corners of a turned picture's bounding box, a clip that
    // reaches past it), which must stay transparent.
    const ISurface::PIXEL_BITS kind = (mask_ || (sourceRgb && (linear || clipOutside)))
                                          ? ISurface::PIXEL_BITS_32
                                          : surface_->getPixelBits();
    auto copy = std::make_shared<CSurface>();
    if (copy->create(destRect_.getWidth(), destRect_.getHeight(), kind, 0)) {
        composed_.reset();
        return;
    }
    composed_ = copy;

    // Source bounds, inclusive; a clip that reaches past the surface is held to it.
    int boundLeft = 0, boundTop = 0;
    int boundRight = surface_->getWidth() - 1, boundBottom = surface_->getHeight() - 1;
    if (clipped) {
        boundLeft = std::max(boundLeft, clip_.getLeft());
        boundTop = std::max(boundTop, clip_.getTop());
        boundRight = std::min(boundRight, clip_.getRight());
        boundBottom = std::min(boundBottom, clip_.getBottom());
    }

    const CMatrix2D inverse(m, true);
    float sx0, sy0;
    inverse.transformPoint(minX, minY, sx0, sy0);
    if (clipped) {
        sx0 += float(clip_.getLeft());
        sy0 += float(clip_.getTop());
    }
    int64_t rowX = toFixed(sx0);
    int64_t rowY = toFixed(sy0);
    const int64_t rowStepX = toFixed(inverse.b);
    const int64_t rowStepY = toFixed(inverse.d);

    ISurface* maskSource = nullptr;
    if (mask_) {
        const bool rampReady = maskVague_ >= 0 && maskRamp_ && maskRamp_->getWidth() == mask_->getWidth() &&
                               maskRamp_->getHeight() == mask_->getHeight() &&
                               maskRamp_->getPixelBits() == ISurface::PIXEL_BITS_8;
        maskSource = rampReady ? maskRamp_.get() : mask_.get();
    }

    surface_->lock();
    composed_->lock();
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
        source.rows[size_t(row)] = surface_->getLine(row);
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
               blend_detail::simdLevel() >= blend_detail::SimdLevel::Avx2 && surface_->getWidth() < 32768) {
        // The vector sampler works in 32 bits: every 16.16 position inside a picture below 32768
        // pixels fits, and so must every byte offset from the first row.
        const intptr_t pitch = address(1) - address(0);
        if (pitch >= surface_->getWidth() * 4 && boundBottom < 32768 &&
            int64_t(boundBottom + 1) * pitch < (int64_t(1) << 31)) {
            source.pitch = int(pitch);
            source.vector = true;
        }
    }
    const ComposeRowFn composeRowFn =
        pickComposeRow(filtered, sourceRgb, maskSource != nullptr, kind == ISurface::PIXEL_BITS_24);
    for (int row = 0; row < destRect_.getHeight(); ++row, rowX += rowStepX, rowY += rowStepY) {
        uint8_t* out = composed_->getLine(row);
        if (!out) break;
        composeRowFn(out, destRect_.getWidth(), rowX, rowY, source);
    }
    if (maskSource) maskSource->unlock();
    composed_->unlock();
    surface_->unlock();
}

void CLayer::onDraw(const CMatrix2D& world, float alpha, int frameFlags) {
    if (!surface_) return;
    updateMaskAlpha();
    compose(world, frameFlags, true);
    if (!composed_ || !renderer_) return;
    ISurface* target = renderer_->getRenderTarget();
    if (!target) return;
    // The composed image's own size, in case a move left the rectangle a pixel off it.
    const CRect dest(destRect_.getX(), destRect_.getY(), composed_->getWidth(), composed_->getHeight());
    const CRect all(0, 0, target->getWidth(), target->getHeight());
    const CBlitRegion region(dest, all);
    if (!region.valid) return;

    if (renderer_->isSoftwareCompose() == 1) {
        // The rearmost layer of an intermediate surface replaces what is there: a plain copy when
        // that draws the same thing as blending, else a blend onto a cleared surface.
        renderer_->setSoftwareCompose(2);
        const bool copies = layerMode_ == LAYER_MODE_NORMAL && toOpacity(alpha) == 255;
        const bool covers = dest.getLeft() <= 0 && dest.getTop() <= 0 && dest.getRight() >= all.getRight() &&
                            dest.getBottom() >= all.getBottom();
        if (!copies || !covers) {
            target->lock();
            target->clear();
            target->unlock();
        }
        if (copies) {
            blendNormalRgbToRgb(*target, *composed_, region);
            return;
        }
    }
    blendInto(*target, region, alpha);
}

void CLayer::blendInto(ISurface& target, const CBlitRegion& region, float alpha) {
    blendLayerImage(target, *composed_, region, layerMode_, toOpacity(alpha), colorKey_);
}

void CLayer::copyFrom(const CLayer& other) {
    CDisplayObject::copyFrom(other);
    renderer_ = other.renderer_;
    surface_ = other.surface_;
    mask_ = other.mask_;
    maskRamp_.reset();
    maskRampStale_ = true;
    colorKey_ = other.colorKey_;
    maskVague_ = other.maskVague_;
    maskLevel_ = other.maskLevel_;
    clickableThreshold_ = other.clickableThreshold_;
    draggable_ = other.draggable_;
    dragArea_ = other.dragArea_;
    for (int i = 0; i < kEventTypeCount; ++i) {
        handlers_[i] = other.handlers_[i];
        eventEnabled_[i] = other.eventEnabled_[i];
    }
    hover_ = other.hover_;
    dragStartPoint_ = other.dragStartPoint_;
    dragStartPosition_ = other.dragStartPosition_;
    inverseWorldMatrix_ = other.inverseWorldMatrix_;
    destRect_ = other.destRect_;
    composed_ = other.composed_;
    matrixChanged_ = other.matrixChanged_;
    partialComposition_ = other.partialComposition_;
}

}  // namespace velorin
