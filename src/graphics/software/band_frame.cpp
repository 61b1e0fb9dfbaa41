#include "graphics/software/band_frame.h"

#include <algorithm>
#include <cstring>

#include "graphics/software/blend.h"
#include "graphics/software/layer_blend.h"
#include "graphics/software/row_view.h"

namespace velorin {

CBandFrame::Step& CBandFrame::add(Kind kind, const CPictureDraw* picture) {
    Step& step = steps_.emplace_back();
    step.kind = kind;
    if (picture) step.picture = *picture;
    return step;
}

void CBandFrame::clear() { add(Kind::Clear); }

void CBandFrame::restoreFrom(CSurface& snapshot) { add(Kind::Restore).snapshot = &snapshot; }

void CBandFrame::saveTo(CSurface& snapshot) { add(Kind::Save).snapshot = &snapshot; }

void CBandFrame::blend(const CPictureDraw& picture, std::shared_ptr<ISurface> image, int x, int y,
                       const Blend& how) {
    Step& step = add(Kind::Blend, &picture);
    step.image = std::move(image);
    step.x = x;
    step.y = y;
    step.how = how;
}

void CBandFrame::sample(const CPictureDraw& picture, SamplerPlan plan, const Blend& how) {
    Step& step = add(Kind::Sample, &picture);
    step.plan = std::move(plan);
    step.how = how;
}

void CBandFrame::prepare(Step& step, ISurface& target) {
    const CRect all(0, 0, target.getWidth(), target.getHeight());
    step.region = CBlitRegion();
    // Locked before anything can skip the step: run unlocks every image held.
    if (step.kind == Kind::Blend && step.image) step.image->lock();
    // The rows are handed to the blend routines as four-byte pixels; they draw nothing on others.
    if (target.getBytesPerPixel() != 4) return;
    if (step.kind == Kind::Blend) {
        if (!step.image) return;
        ISurface& image = *step.image;
        if (image.getBytesPerPixel() != 4) return;
        // The image's size as it is now, in case it was made anew since it was handed over.
        const int width = image.getWidth();
        const CBlitRegion region(CRect(step.x, step.y, width, image.getHeight()), all);
        if (!region.valid) return;
        // Only the rows that land on the target: a glyph's image may be a whole atlas page.
        step.rows.resize(size_t(std::max(region.height, 0)));
        for (int row = 0; row < region.height; ++row) {
            step.rows[size_t(row)] = image.getLine(region.offsetAY + row);
            if (!step.rows[size_t(row)]) return;
        }
        step.imageWidth = width;
        step.imageKind = image.getPixelBits();
        step.region = region;
    } else if (step.kind == Kind::Sample) {
        // The sampler reads four-byte pixels; a surface made anew with others is not drawn.
        if (!step.picture.surface || step.picture.surface->getBytesPerPixel() != 4) return;
        const SamplerPlan& plan = step.plan;
        step.sampler = std::make_unique<CPictureSampler>(step.picture, plan.mask.get(), plan.dest,
                                                         plan.originX, plan.originY, plan.outKind);
        step.region = CBlitRegion(plan.dest, all);
        step.region.height = std::min(step.region.height, step.sampler->getHeight());
    }
}

void CBandFrame::drawBand(Step& step, int top, int bottom, int thread) {
    const int targetWidth = targetWidth_;
    const size_t rowBytes = size_t(targetWidth) * size_t(targetBytes_);
    switch (step.kind) {
        case Kind::Clear: {
            // The bytes CSurface::clear leaves: opaque black without alpha, zeros otherwise.
            const uint32_t value = targetKind_ == ISurface::PIXEL_BITS_24 ? 0xFF000000u : 0u;
            const uint8_t* first = nullptr;
            for (int y = top; y < bottom; ++y) {
                uint8_t* row = targetRow(y);
                if (!row) continue;
                if (first) {
                    std::memcpy(row, first, rowBytes);
                } else if (value == 0) {
                    std::memset(row, 0, rowBytes);
                } else {
                    for (int x = 0; x < targetWidth; ++x) std::memcpy(row + size_t(x) * 4, &value, 4);
                }
                first = row;
            }
            return;
        }
        case Kind::Restore:
        case Kind::Save: {
            CSurface& snapshot = *step.snapshot;
            if (snapshot.getWidth() != targetWidth || snapshot.getHeight() != targetHeight_ ||
                snapshot.getBytesPerPixel() != targetBytes_) {
                return;
            }
            for (int y = top; y < bottom; ++y) {
                uint8_t* row = targetRow(y);
                uint8_t* kept = snapshot.getLine(y);
                if (!row || !kept) continue;
                if (step.kind == Kind::Restore) {
                    std::memcpy(row, kept, rowBytes);
                } else {
                    std::memcpy(kept, row, rowBytes);
                }
            }
            return;
        }
        case Kind::Blend:
        case Kind::Sample:
            break;
    }
    const CBlitRegion& region = step.region;
    if (!region.valid) return;
    const int first = std::max(top, region.offsetBY);
    const int end = std::min(bottom, region.offsetBY + region.height);
    if (first >= end) return;
    // The view holds the fetched rows only, so a region's rows are counted from the first of them.
    CRowView to(targetRows_.data(), targetWidth, int(targetRows_.size()), targetKind_);
    const auto blendPart = [&step, &to](ISurface& from, const CBlitRegion& part) {
        if (step.how.copies) {
            blendNormalRgbToRgb(to, from, part);
        } else {
            blendLayerImage(to, from, part, step.how.layerMode, step.how.opacity, step.how.colorKey);
        }
    };
    if (step.kind == Kind::Blend) {
        // step.rows start at the region's first row.
        CRowView from(step.rows.data(), step.imageWidth, int(step.rows.size()), step.imageKind);
        CBlitRegion part = region;
        part.offsetAY = first - region.offsetBY;
        part.offsetBY = first - spanTop_;
        part.height = end - first;
        blendPart(from, part);
        return;
    }
    // Resampled a strip at a time into memory that stays in the cache, each strip blended before
    // the next is made.
    const CPictureSampler& sampler = *step.sampler;
    Strip& strip = strips_[size_t(thread)];
    for (int row = first; row < end; row += kStripRows) {
        const int rows = std::min(kStripRows, end - row);
        const ptrdiff_t pitch = strip.rows.size() > 1 ? strip.rows[1] - strip.rows[0] : 0;
        sampler.sampleRows(strip.pixels.data(), pitch, row - region.offsetBY, rows);
        CRowView from(strip.rows.data(), sampler.getWidth(), rows, sampler.getOutKind());
        CBlitRegion part = region;
        part.offsetAY = 0;
        part.offsetBY = row - spanTop_;
        part.height = rows;
        blendPart(from, part);
    }
}

void CBandFrame::fetchTargetRows(ISurface& target, int top, int bottom) {
    const size_t rows = size_t(bottom - top);
    targetRows_.resize(rows);
    if (rows == 0) return;
    // A plain surface's rows lie a pitch apart, so only the first and last are asked for: the back
    // buffer answers each row with a check of its own, and a glyph's pass would pay it every row.
    if (dynamic_cast<CSurface*>(&target)) {
        uint8_t* first = target.getLine(top);
        const ptrdiff_t pitch = target.getPitch();
        if (first && target.getLine(bottom - 1) == first + ptrdiff_t(rows - 1) * pitch) {
            for (size_t row = 0; row < rows; ++row) targetRows_[row] = first + ptrdiff_t(row) * pitch;
            return;
        }
    }
    for (int y = top; y < bottom; ++y) targetRows_[size_t(y - top)] = target.getLine(y);
}

void CBandFrame::run(ISurface& target, CBandPool* pool, const Copy* copyTo) {
    if (steps_.empty() && !copyTo) return;
    const int height = std::max(target.getHeight(), 0);
    targetWidth_ = target.getWidth();
    targetHeight_ = height;
    targetBytes_ = target.getBytesPerPixel();
    targetKind_ = target.getPixelBits();
    target.lock();
    int stripWidth = 0;
    // A picture that reads the target itself must see every row as the pictures before it left
    // it, so such a pass draws the whole target as one band.
    bool readsTarget = false;
    // Only the rows something lands on are fetched and banded: on one thread each picture is a run
    // of its own, and a glyph must not pay for every row of the screen.
    int spanTop = copyTo ? 0 : height;
    int spanBottom = copyTo ? height : 0;
    for (Step& step : steps_) {
        prepare(step, target);
        if (step.sampler) stripWidth = std::max(stripWidth, step.sampler->getWidth());
        readsTarget = readsTarget || step.picture.surface.get() == &target || step.image.get() == &target ||
                      step.picture.mask.get() == &target;
        if (step.kind != Kind::Blend && step.kind != Kind::Sample) {
            spanTop = 0;
            spanBottom = height;
        } else if (step.region.valid && step.region.height > 0) {
            spanTop = std::min(spanTop, step.region.offsetBY);
            spanBottom = std::max(spanBottom, step.region.offsetBY + step.region.height);
        }
    }
    spanTop = std::clamp(spanTop, 0, height);
    spanBottom = std::clamp(spanBottom, spanTop, height);
    spanTop_ = spanTop;
    fetchTargetRows(target, spanTop, spanBottom);
    // A pass that reads its own target is one band. So is a single picture on the calling thread
    // alone: it is drawn whole, one blend and not one per band it crosses.
    if (readsTarget) pool = nullptr;
    const bool oneBand = readsTarget || (!pool && steps_.size() == 1);
    const int threads = pool ? pool->getThreads() : 1;
    if (strips_.size() < size_t(threads)) strips_.resize(size_t(threads));
    // Strips are for sampled pictures only.
    for (Strip& strip : strips_) {
        if (stripWidth == 0) break;
        const size_t pitch = size_t(stripWidth) * 4;
        if (strip.pixels.size() < pitch * kStripRows) strip.pixels.resize(pitch * kStripRows);
        strip.rows.resize(kStripRows);
        for (size_t row = 0; row < kStripRows; ++row) strip.rows[row] = strip.pixels.data() + row * pitch;
    }
    // Whole bands first; the last rows go out in narrow ones, so that the threads run out of work
    // at nearly the same time.
    bandTops_.clear();
    if (spanTop == spanBottom) {
        // Nothing lands on the target.
    } else if (oneBand) {
        bandTops_.push_back(spanTop);
    } else {
        const int tail = std::min(spanBottom - spanTop, threads > 1 ? threads * kBandRows / 2 : 0);
        for (int top = spanTop; top < spanBottom - tail; top += kBandRows) bandTops_.push_back(top);
        const int tailTop =
            bandTops_.empty() ? spanTop : std::min(spanBottom - tail, bandTops_.back() + kBandRows);
        for (int top = tailTop; top < spanBottom; top += kBandRows / 4) bandTops_.push_back(top);
    }
    if (spanTop < spanBottom) bandTops_.push_back(spanBottom);
    runBands(pool, std::max(int(bandTops_.size()) - 1, 0), [&](int band, int thread) {
        const int top = bandTops_[size_t(band)];
        const int bottom = bandTops_[size_t(band) + 1];
        for (Step& step : steps_) drawBand(step, top, bottom, thread);
        if (!copyTo) return;
        for (int y = top; y < bottom; ++y) {
            const uint8_t* row = targetRow(y);
            uint8_t* to = reinterpret_cast<uint8_t*>(copyTo->pixels) + y * copyTo->pitchBytes;
            if (row) std::memcpy(to, row, size_t(targetWidth_) * 4);
        }
    });
    for (Step& step : steps_) {
        if (step.kind == Kind::Blend && step.image) step.image->unlock();
    }
    // The samplers go with the steps and unlock their surfaces.
    steps_.clear();
    target.unlock();
}

}  // namespace velorin
