#pragma once
// CMultiTouchBase: turns touch-down, move and up samples into gestures (press with n fingers, drag,
// release, flick, long press). It knows no window or device: CMultiTouch feeds it from WM_TOUCH and
// CVelorinTouch turns its gestures into key events.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

#include "foundation/point.h"

namespace velorin {

class CMultiTouchBase {
public:
    struct CTouchPoint {
        CPoint point;
        int time = 0;
    };

    // One finger.
    struct CTouchRecord {
        CPoint point;
        int time = 0;
        CTouchPoint start;
        int startTime = 0;
        // The previous current samples, oldest first.
        std::deque<CTouchPoint> history;
    };

    static constexpr size_t kMaxHistory = 99;
    // Fingers that come down within this time of each other make one multi-finger gesture.
    static constexpr int kMultiFingerWindowMs = 500;
    static constexpr int kFlickMaxMs = 500;
    static constexpr int kLongPressMs = 1000;
    static constexpr int kLongPressSlop = 10;

    CMultiTouchBase() = default;
    virtual ~CMultiTouchBase() = default;
    CMultiTouchBase(const CMultiTouchBase&) = delete;
    CMultiTouchBase& operator=(const CMultiTouchBase&) = delete;

    // Once per frame: the long press.
    virtual void update();
    // The single finger's point, or (-1, -1) during a multi-finger gesture.
    virtual CPoint getPoint() const { return point_; }
    virtual int getTouchCount() const { return static_cast<int>(touches_.size()); }
    virtual std::map<int, CTouchRecord> getTouches() const { return touches_; }
    virtual void setLongPressEnabled(bool enabled) { longPressEnabled_ = enabled; }
    virtual void setFlickThreshold(int pixels) { flickThreshold_ = pixels; }
    virtual void onTouchDown(int id, const CPoint& point, int time);
    virtual void onTouchMove(int id, const CPoint& point, int time);
    virtual void onTouchUp(int id, const CPoint& point, int time);

    // The gestures. Directions: 0 up, 1 right, 2 down, 3 left.
    virtual void onPress(int /*fingers*/) {}
    virtual void onLongPress() {}
    virtual void onDrag() {}
    virtual void onRelease(int /*fingers*/) {}
    virtual void onFlick(int /*direction*/, const CTouchPoint& /*oldest*/) {}

protected:
    // The engine clock that update measures the long press with.
    virtual int getNow() const;

private:
    std::map<int, CTouchRecord> touches_;
    CPoint point_{-1, -1};
    int fingers_ = 0;
    int lastDownTime_ = 0;
    bool consumed_ = false;
    bool flicked_ = false;
    bool longPressEnabled_ = false;
    int flickThreshold_ = 40;
};

}  // namespace velorin
