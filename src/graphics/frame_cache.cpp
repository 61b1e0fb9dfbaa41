#include "graphics/frame_cache.h"

namespace velorin {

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
    wrote_ = !holding_;
    return !holding_;
}

bool CFrameCache::offer(const CPictureDraw& picture, std::shared_ptr<IPictureCache>& cache) {
    if (!host_) return true;
    steps_.push_back(CFrameStep::of(picture, cache, host_->ownsCache(cache.get())));
    const size_t index = steps_.size() - 1;
    const bool wasMatched = matched_;
    matched_ = matched_ && index < last_.size() && steps_.back().repeats(last_[index]);
    if (holding_) {
        if (matched_) {
            if (++heldBack_ == snapAt_) {
                // The snapshot holds the whole last frame, which a back buffer nobody touched since
                // still shows: there is nothing to copy.
                const bool shown = intact_ && snapAt_ == last_.size();
                if (!shown) {
                    // Without the snapshot (never expected) the pictures are drawn after all.
                    if (host_->restoreBuffer()) {
                        drawHeldBack();
                        return false;
                    }
                    wrote_ = true;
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
    wrote_ = true;
    return true;
}

void CFrameCache::drawHeldBack() {
    holding_ = false;
    nextSnapAt_ = 0;
    wrote_ = true;
    // The host's drawing must not come back here.
    IHost* host = host_;
    if (clearPending_) host->clearBuffer();
    clearPending_ = false;
    for (size_t i = 0; i < heldBack_; ++i) host->drawNow(steps_[i].picture, steps_[i].cache);
    heldBack_ = 0;
}

void CFrameCache::snapshotAfter(size_t count) {
    if (host_->saveBuffer()) {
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
    intact_ = false;
}

bool CFrameCache::endFrame() {
    if (!host_) return false;
    // Fewer pictures than the snapshot holds.
    if (holding_) drawHeldBack();
    // A frame that repeated the last one whole is kept whole.
    if (matched_ && steps_.size() == last_.size() && steps_.size() > nextSnapAt_)
        snapshotAfter(steps_.size());
    host_ = nullptr;
    // Swapped, not moved: both lists keep their room, so a frame appends without allocating.
    last_.swap(steps_);
    steps_.clear();
    snapAt_ = nextSnapAt_;
    const bool unchanged = intact_ && !wrote_;
    intact_ = true;
    return unchanged;
}

void CFrameCache::reset() {
    host_ = nullptr;
    steps_.clear();
    last_.clear();
    snapAt_ = 0;
    holding_ = false;
    heldBack_ = 0;
    intact_ = false;
}

}  // namespace velorin
