#include "graphics/software/composed_picture.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/picture_place.h"

namespace velorin {

std::shared_ptr<IPictureCache> CComposedPicture::clone() const {
    auto copy = std::make_shared<CComposedPicture>();
    copy->image_ = image_;
    copy->destRect_ = destRect_;
    copy->matrixChanged_ = matrixChanged_;
    copy->partial_ = partial_;
    copy->moving_ = moving_;
    copy->copyMissing_ = copyMissing_;
    copy->blank_ = blank_;
    return copy;
}

CComposedPicture& CComposedPicture::of(std::shared_ptr<IPictureCache>& cache) {
    if (auto* own = dynamic_cast<CComposedPicture*>(cache.get())) return *own;
    auto made = std::make_shared<CComposedPicture>();
    cache = made;
    return *made;
}

void CComposedPicture::update(const CPictureDraw& picture, const ISurface& target, CBandPool* pool) {
    if (picture.changes & PICTURE_CHANGED_SURFACE) image_.reset();
    if (picture.changes & (PICTURE_CHANGED_SURFACE | PICTURE_CHANGED_MASK)) rampStale_ = true;
    if (picture.changes & PICTURE_CHANGED_MATRIX) matrixChanged_ = true;
    updateMaskRamp(picture);
    compose(picture, target, pool);
}

void CComposedPicture::updateMaskRamp(const CPictureDraw& picture) {
    ISurface* const mask = picture.mask.get();
    if (!mask || picture.maskVague < 0) return;
    // A ramp still held for drawing (by the renderer's pending frame) is not written over: a new
    // one is made instead.
    if (ramp_ && ramp_.use_count() > 1 &&
        (rampStale_ || ramp_->getWidth() != mask->getWidth() || ramp_->getHeight() != mask->getHeight())) {
        ramp_.reset();
    }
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

void CComposedPicture::compose(const CPictureDraw& picture, const ISurface& target, CBandPool* pool) {
    direct_ = false;
    const std::shared_ptr<ISurface>& surface = picture.surface;
    if (!surface) return;
    // A new layer mode or key changes what the copy holds outside the picture, though not the
    // picture itself.
    const bool contentChanged = (picture.changes & PICTURE_CHANGED_CONTENT) != 0 ||
                                (image_ && image_ != surface && CPictureSampler::blankOf(picture) != blank_);
    const bool stale = matrixChanged_ || contentChanged;
    // A picture drawn straight last time has no copy to show however still it stands now.
    if (!stale && !copyMissing_) {
        moving_ = false;
        return;
    }
    // The sampling below works on four-byte pixels; an 8-bit image is never drawn.
    if (surface->getBytesPerPixel() != 4) {
        image_.reset();
        copyMissing_ = false;
        return;
    }

    const CMatrix2D& m = picture.world;
    const CRect& clip = picture.clip;
    const CPicturePlace place = placePicture(picture);
    const bool clipped = place.clipped;
    matrixChanged_ = false;
    if (place.width <= 0 || place.height <= 0) {
        image_.reset();
        copyMissing_ = false;
        destRect_ = CRect();
        return;
    }
    float minX = place.minX, minY = place.minY;
    destRect_ = place.box();

    const bool changed = stale && (partial_ || contentChanged);
    if (!changed && !copyMissing_ && image_) {
        moving_ = false;
        return;
    }
    // A turned or scaled picture whose copy a new matrix made stale at the last draw too is moving:
    // a copy made now would most likely serve one frame only, so it is resampled straight into the
    // target instead.
    const bool linear = m.hasLinearTransform();
    const bool moved = changed && linear && (picture.changes & PICTURE_CHANGED_MATRIX) != 0;
    const bool drawStraight = moved && moving_;
    moving_ = moved;
    copyMissing_ = false;
    partial_ = false;

    if (!linear && !clipped && !picture.mask) {
        image_ = surface;
        return;
    }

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
    kind_ = (picture.mask || (sourceRgb && (linear || clipOutside))) ? ISurface::PIXEL_BITS_32
                                                                     : surface->getPixelBits();
    originX_ = minX;
    originY_ = minY;
    if (drawStraight) {
        // The copy's memory goes too: a moving picture would only make it again.
        image_.reset();
        direct_ = true;
        copyMissing_ = true;
        return;
    }

    // The old copy's memory is reused when nobody else shows it (a copy of the layer may).
    const bool reusable = image_ && image_ != surface && image_.use_count() == 1 &&
                          image_->getWidth() == destRect_.getWidth() &&
                          image_->getHeight() == destRect_.getHeight() && image_->getPixelBits() == kind_;
    if (!reusable) {
        auto copy = std::make_shared<CSurface>();
        if (copy->create(destRect_.getWidth(), destRect_.getHeight(), kind_, 0)) {
            image_.reset();
            return;
        }
        image_ = copy;
    }

    const CPictureSampler sampler = makeSampler(picture);
    blank_ = CPictureSampler::blankOf(picture);
    image_->lock();
    uint8_t* const first = image_->getLine(0);
    const ptrdiff_t pitch = image_->getHeight() > 1 ? image_->getLine(1) - first : 0;
    if (first) {
        constexpr int kStripRows = CPictureSampler::kStripRows;
        const int rows = destRect_.getHeight();
        const auto band = [&](int index, int) {
            const int top = index * kStripRows;
            sampler.sampleRows(first + pitch * top, pitch, top, std::min(kStripRows, rows - top));
        };
        const int bands = (rows + kStripRows - 1) / kStripRows;
        runBands(pool, bands, band);
    }
    image_->unlock();
}

CPictureSampler CComposedPicture::makeSampler(const CPictureDraw& picture) const {
    const CBandFrame::SamplerPlan plan = samplerPlan(picture);
    return CPictureSampler(picture, plan.mask.get(), plan.dest, plan.originX, plan.originY, plan.outKind);
}

CBandFrame::SamplerPlan CComposedPicture::samplerPlan(const CPictureDraw& picture) const {
    std::shared_ptr<ISurface> maskSource;
    if (ISurface* const mask = picture.mask.get()) {
        const bool rampReady = picture.maskVague >= 0 && ramp_ && ramp_->getWidth() == mask->getWidth() &&
                               ramp_->getHeight() == mask->getHeight() &&
                               ramp_->getPixelBits() == ISurface::PIXEL_BITS_8;
        maskSource = rampReady ? ramp_ : picture.mask;
    }
    return {std::move(maskSource), destRect_, originX_, originY_, kind_};
}

}  // namespace velorin
