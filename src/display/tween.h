#pragma once
// Tweens: a value driven from a start to an end over time along an easing curve, with a delay,
// loops, back-and-forth repetition and an on-finished action; and a queue that runs tweens one after
// another as one tween. The registry (tween_registry.h) owns running tweens and advances them once
// per frame.
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>

#include "display/easing.h"

namespace velorin {

class ITween {
public:
    virtual ~ITween() = default;
    // Advances the tween to `now` (engine clock, ms). True when it has finished.
    virtual bool update(uint32_t now) = 0;
    // Ends the tween where it stands: no further value, no on-finished action.
    virtual void stop() = 0;
    // Jumps to the final value, ends the tween and runs its on-finished action (nothing when it has
    // already finished).
    virtual void finish() = 0;
};

namespace detail {

// Clock times wrap at 2^32; spans are compared through their signed difference so that a tween
// running across the wrap keeps its course.
inline bool timeReached(uint32_t now, uint32_t time) { return int32_t(now - time) >= 0; }
inline bool timeAfter(uint32_t now, uint32_t time) { return int32_t(now - time) > 0; }

// Eased values reach setters truncated toward zero; for integers, values beyond the type's range
// (an overshooting curve near the limits) are held at its ends.
template <typename T>
T toSetterValue(double value) {
    if constexpr (std::is_integral_v<T>) {
        if (std::isnan(value)) return T(0);
        constexpr double lo = double(std::numeric_limits<T>::min());
        constexpr double hi = double(std::numeric_limits<T>::max());
        if (value <= lo) return std::numeric_limits<T>::min();
        if (value >= hi) return std::numeric_limits<T>::max();
        return T(std::trunc(value));
    } else {
        return T(value);
    }
}

}  // namespace detail

// An eased tween of one value of type T (the engine uses int).
template <typename T>
class TTween : public ITween {
public:
    using Setter = std::function<void(T)>;
    using Callback = std::function<void()>;

    // A negative duration counts as 0.
    TTween(Setter setter, T from, T to, int duration, int delay)
        : from_(double(from)),
          to_(double(to)),
          duration_(duration < 0 ? 0 : duration),
          delay_(delay),
          setter_(std::move(setter)) {}

    // Configuration; set before the first update.
    void setEase(int curve) { ease_ = curve; }
    // Further plays after the current one; -1 endless.
    void setLoopCount(int count) { loopCount_ = count; }
    // Further reversals once the loops are used up; -1 endless.
    void setYoyoCount(int count) { yoyoCount_ = count; }
    void setOnFinished(Callback callback) { onFinished_ = std::move(callback); }
    // The object the setter acts on. Once it is gone the tween stops without touching anything, so
    // an owner that forgets to stop its tweens cannot be written to after its destruction.
    void setTarget(std::weak_ptr<const void> target) {
        target_ = std::move(target);
        hasTarget_ = true;
    }

    int getEase() const { return ease_; }
    // The current leg's start and end (swapped by each reversal).
    double getFrom() const { return from_; }
    double getTo() const { return to_; }
    int getDuration() const { return duration_; }
    int getDelay() const { return delay_; }
    int getLoopCount() const { return loopCount_; }
    int getYoyoCount() const { return yoyoCount_; }
    bool isFinished() const { return finished_; }
    // True while the tween runs from its end value back to its start value.
    bool isReversed() const { return reversed_; }

    bool update(uint32_t now) override {
        if (finished_) return true;
        if (targetGone()) {
            stop();
            return true;
        }
        if (!started_) {
            started_ = true;
            startTime_ = now + uint32_t(delay_);
            endTime_ = startTime_ + uint32_t(duration_);
        }
        if (!detail::timeAfter(now, startTime_)) {
            set(from_);
            return false;
        }
        if (detail::timeReached(now, endTime_)) {
            if (loopCount_ == 0 && yoyoCount_ == 0) {
                set(to_);
                end();
                return true;
            }
            // Repeating a play that takes no time would never advance the clock: it ends where
            // its repeats would end.
            if (duration_ == 0) {
                finish();
                return true;
            }
            restart(now);
        }
        set(easeValue(ease_, double(now - startTime_), from_, to_ - from_, double(duration_)));
        return false;
    }

    void stop() override { finished_ = true; }

    void finish() override {
        if (finished_) return;
        if (targetGone()) {
            stop();
            return;
        }
        // Marked first: a setter that finishes the tween again must find it finished.
        finished_ = true;
        // The end of the last leg the remaining reversals would reach; loops end where they began.
        set(yoyoCount_ > 0 && yoyoCount_ % 2 == 1 ? from_ : to_);
        if (onFinished_) onFinished_();
    }

private:
    bool targetGone() const { return hasTarget_ && target_.expired(); }

    void set(double value) {
        if (setter_) setter_(detail::toSetterValue<T>(value));
    }

    // The setter may itself have finished or stopped the tween; the on-finished action runs once.
    void end() {
        if (finished_) return;
        finished_ = true;
        if (onFinished_) onFinished_();
    }

    void restart(uint32_t now) {
        const uint32_t overshoot = now - endTime_;
        // A late frame within one play keeps the phase; a longer gap starts the play afresh.
        startTime_ = overshoot < uint32_t(duration_) ? now - overshoot : now;
        endTime_ = startTime_ + uint32_t(duration_);
        // Negative counts are endless and never count down.
        if (loopCount_ != 0) {
            if (loopCount_ > 0) --loopCount_;
        } else {
            if (yoyoCount_ > 0) --yoyoCount_;
            std::swap(from_, to_);
            reversed_ = !reversed_;
        }
    }

    int ease_ = EASE_LINEAR;
    double from_;
    double to_;
    int duration_;
    int delay_;
    bool started_ = false;
    uint32_t startTime_ = 0;
    uint32_t endTime_ = 0;
    int loopCount_ = 0;
    int yoyoCount_ = 0;
    bool reversed_ = false;
    Setter setter_;
    Callback onFinished_;
    std::weak_ptr<const void> target_;
    bool hasTarget_ = false;
    bool finished_ = false;
};

// Runs its tweens one after another as one tween; the front one is running. The next tween starts
// in the same update in which the one before it finished.
class CTweenQueue : public ITween {
public:
    CTweenQueue() = default;
    CTweenQueue(const CTweenQueue&) = delete;
    CTweenQueue& operator=(const CTweenQueue&) = delete;
    ~CTweenQueue() override = default;

    // Appends a tween; a null one is ignored.
    void push(std::unique_ptr<ITween> tween);
    bool isEmpty() const { return tweens_.empty(); }
    size_t size() const { return tweens_.size(); }

    bool update(uint32_t now) override;
    // Stops every tween still queued.
    void stop() override;
    // Finishes every queued tween in order (final values and on-finished actions), so values end
    // at the last tween's final value.
    void finish() override;

private:
    // Stops or finishes every queued tween and empties the queue. While a tween of the queue is
    // being updated (its setter or action ended the queue) it stays alive until its update returns.
    void endAll(bool finishing);

    std::deque<std::unique_ptr<ITween>> tweens_;
    int updating_ = 0;
    bool ended_ = false;
};

}  // namespace velorin
