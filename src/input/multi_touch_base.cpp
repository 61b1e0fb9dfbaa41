/*
 * Tracks each finger by id and turns the samples into gesture callbacks. A press fires when the
 * first finger lands, or when later fingers land within the multi-finger window. Drags fire while
 * exactly one finger is down. A flick or a release fires when the last finger lifts, and update
 * detects the long press. consumed_ marks a gesture already spent by a long press and silences
 * callbacks until every finger is up; fingers_ holds the current gesture's finger count.
 */
#include "input/multi_touch_base.h"

#include <cstdlib>

#include "platform/system/clock.h"

namespace velorin {

int CMultiTouchBase::getNow() const { return static_cast<int>(platform::timeGetTime()); }

void CMultiTouchBase::onTouchDown(int id, const CPoint& point, int time) {
    CTouchRecord record;
    record.point = point;
    record.time = time;
    record.start = CTouchPoint{point, time};
    record.startTime = time;
    touches_[id] = std::move(record);
    if (!consumed_) {
        const int count = getTouchCount();
        if (count == 1) {
            fingers_ = 1;
            flicked_ = false;
            point_ = point;
            onPress(1);
        } else if (time - lastDownTime_ < kMultiFingerWindowMs) {
            fingers_ = count;
            point_ = CPoint(-1, -1);
            onPress(count);
        }
    }
    lastDownTime_ = time;
}

void CMultiTouchBase::onTouchMove(int id, const CPoint& point, int time) {
    auto found = touches_.find(id);
    if (found == touches_.end()) return;
    CTouchRecord& record = found->second;
    // The sample being replaced goes into history, so history.front() is the position up to 99
    // moves back.
    record.history.push_back(CTouchPoint{record.point, record.time});
    if (record.history.size() > kMaxHistory) record.history.pop_front();
    record.point = point;
    record.time = time;
    if (!consumed_ && touches_.size() == 1) {
        point_ = point;
        onDrag();
    }
}

void CMultiTouchBase::onTouchUp(int id, const CPoint&, int time) {
    auto found = touches_.find(id);
    if (found == touches_.end()) return;
    const CTouchRecord& record = found->second;
    // A flick needs a single-finger gesture, at least one move, and at most 500 ms from down to
    // up.
    if (!consumed_ && fingers_ == 1 && !record.history.empty() && time - record.startTime <= kFlickMaxMs) {
        const CTouchPoint& oldest = record.history.front();
        if (oldest.point.x >= 0 && oldest.point.y >= 0) {
            const int dx = record.point.x - oldest.point.x;
            const int dy = record.point.y - oldest.point.y;
            const int ax = std::abs(dx);
            const int ay = std::abs(dy);
            // Horizontal wins only when it is strictly larger. For example, dx = -60 and dy = 20
            // with threshold 40 give direction 3 (left), while dx = 30 and dy = 30 is no flick.
            if (ax > ay && ax > flickThreshold_) {
                flicked_ = true;
                onFlick(dx > 0 ? 1 : 3, oldest);
            } else if (ay > flickThreshold_) {
                flicked_ = true;
                onFlick(dy > 0 ? 2 : 0, oldest);
            }
        }
    }
    touches_.erase(found);
    if (!touches_.empty()) return;
    if (consumed_) {
        consumed_ = false;
        return;
    }
    // A flicked gesture does not also report a release.
    if (!flicked_) onRelease(fingers_);
    flicked_ = false;
    fingers_ = 0;
}

void CMultiTouchBase::update() {
    if (consumed_ || !longPressEnabled_ || fingers_ != 1 || touches_.empty()) return;
    const CTouchRecord& first = touches_.begin()->second;
    // Measured against the live clock each frame, so the long press fires even when no new sample
    // arrives.
    if (getNow() - first.startTime <= kLongPressMs) return;
    // Any sample more than 10 pixels off the start on either axis cancels the long press for this
    // frame.
    for (const CTouchPoint& sample : first.history) {
        if (std::abs(sample.point.x - first.start.point.x) > kLongPressSlop ||
            std::abs(sample.point.y - first.start.point.y) > kLongPressSlop)
            return;
    }
    onLongPress();
    // consumed_ blocks the flick and the release of this gesture; it is cleared when the last
    // finger lifts.
    consumed_ = true;
    fingers_ = 0;
}

}  // namespace velorin
