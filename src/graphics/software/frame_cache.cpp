#include "graphics/software/frame_cache.h"

#include <cmath>

#include "graphics/software/composed_picture.h"

namespace velorin {

namespace {

int roundedOpacity(float opacity) { return int(std::floor(opacity + 0.5f)); }

bool sameMatrix(const CMatrix2D& a, const CMatrix2D& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

}  // namespace

bool CFrameCache::sameDraw(const Step& a, const Step& b) {
    const CPictureDraw& p = a.picture;
    const CPictureDraw& q = b.picture;
    return a.repeatable && b.repeatable && a.cache == b.cache && p.surface == q.surface && p.mask == q.mask &&
           sameMatrix(p.world, q.world) && p.clip.equals(q.clip) && p.maskVague == q.maskVague &&
           p.maskLevel == q.maskLevel && p.layerMode == q.layerMode &&
           roundedOpacity(p.opacity) == roundedOpacity(q.opacity) && p.colorKey == q.colorKey &&
           p.filter == q.filter;
}

bool CFrameCache::beginFrame(IHost& host) {
    // A frame that was never ended leaves nothing to rely on.
    if (host_) interrupt();
    host_ = &host;
    steps_.clear();
    matched_ = true;
    nextSnapAt_ = 0;
    heldBack_ = 0;
    holding_ = snapAt_ > 0;
    clearPending_ = holding_;
    return !holding_;
}

bool CFrameCache::offer(const CPictureDraw& picture, std::shared_ptr<IPictureCache>& cache) {
    if (!host_) return true;
    // A picture whose pixels, mask or surface changed shows something new whatever else is equal.
    // Only the renderer's own cache object tells the layer apart from others.
    const bool repeatable = (picture.changes & ~PICTURE_CHANGED_MATRIX) == 0 &&
                            dynamic_cast<CComposedPicture*>(cache.get()) != nullptr;
    steps_.push_back({picture, cache, repeatable});
    const size_t index = steps_.size() - 1;
    const bool wasMatched = matched_;
    matched_ = matched_ && index < last_.size() && sameDraw(steps_.back(), last_[index]);
    if (holding_) {
        if (matched_) {
            if (++heldBack_ == snapAt_) {
                // Without the snapshot (never expected) the pictures are drawn after all.
                if (host_->restoreBuffer(snapshot_)) {
                    drawHeldBack();
                    return false;
                }
                holding_ = false;
                clearPending_ = false;
                heldBack_ = 0;
                nextSnapAt_ = snapAt_;
            }
            return false;
        }
        // Not the last frame after all: the snapshot does not hold what this frame shows.
        drawHeldBack();
    }
    // The first picture that differs: what lies below it may repeat in the next frame.
    if (wasMatched && !matched_ && index > nextSnapAt_) snapshotAfter(index);
    return true;
}

void CFrameCache::drawHeldBack() {
    holding_ = false;
    nextSnapAt_ = 0;
    // The host's drawing must not come back here.
    IHost* host = host_;
    if (clearPending_) host->clearBuffer();
    clearPending_ = false;
    for (size_t i = 0; i < heldBack_; ++i) host->drawNow(steps_[i].picture, steps_[i].cache);
    heldBack_ = 0;
}

void CFrameCache::snapshotAfter(size_t count) {
    if (host_->saveBuffer(snapshot_)) {
        nextSnapAt_ = 0;
        return;
    }
    nextSnapAt_ = count;
}

void CFrameCache::interrupt() {
    if (!host_) return;
    drawHeldBack();
    host_ = nullptr;
    steps_.clear();
    last_.clear();
    snapAt_ = 0;
}

void CFrameCache::endFrame() {
    if (!host_) return;
    // Fewer pictures than the snapshot holds.
    if (holding_) drawHeldBack();
    // A frame that repeated the last one whole is kept whole.
    if (matched_ && steps_.size() == last_.size() && steps_.size() > nextSnapAt_) snapshotAfter(steps_.size());
    host_ = nullptr;
    // Swapped, not moved: both lists keep their room, so a frame appends without allocating.
    last_.swap(steps_);
    steps_.clear();
    snapAt_ = nextSnapAt_;
}

void CFrameCache::reset() {
    host_ = nullptr;
    steps_.clear();
    last_.clear();
    snapAt_ = 0;
    holding_ = false;
    heldBack_ = 0;
}

}  // namespace velorin
