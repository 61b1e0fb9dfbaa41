#include "app/fps.h"

#include "foundation/timer.h"

namespace velorin {

namespace {
constexpr uint32_t kUnitsPerSecond = 1024000;  // one second in 1/1024 ms
constexpr uint32_t kDefaultRate = 60;
}  // namespace

CFps::CFps(uint32_t frameRate)
    : clock_(CTimer::getInstance()),
      frameRate_(frameRate ? frameRate : kDefaultRate),
      period_(kUnitsPerSecond / frameRate_) {}

void CFps::setFps(uint32_t frameRate) {
    if (frameRate) frameRate_ = frameRate;
    period_ = kUnitsPerSecond / frameRate_;
    frameStart_ = 0;
    carry_ = 0;
    late_ = false;
    skip_ = false;
}

uint32_t CFps::sampleTime() {
    lastSample_ = clock_->getTime();
    return lastSample_ << 10;
}

void CFps::wait() {
    if (skip_) {
        sampleTime();
        frameStart_ = 0;
        late_ = false;
        return;
    }
    if (frameStart_ == 0) {
        frameStart_ = sampleTime();
        late_ = false;
        return;
    }
    const uint32_t now = sampleTime();
    const uint32_t elapsed = now - frameStart_;
    if (elapsed >= kUnitsPerSecond) {
        // Too far behind to catch up: drop the schedule and pace from now.
        setFps(frameRate_);
        frameStart_ = now;
        return;
    }
    const int32_t rest = static_cast<int32_t>(period_ + static_cast<uint32_t>(carry_) - elapsed);
    if (rest < 0) {
        // Late: advance the schedule by one period without moving its start, so that the loop
        // updates without drawing until it has caught up.
        carry_ += static_cast<int32_t>(period_);
        late_ = true;
        return;
    }
    if (rest < 1024) {
        frameStart_ = now;
        carry_ = rest;
        late_ = false;
        return;
    }
    sleepMs(static_cast<uint32_t>(rest >> 10));
    const uint32_t after = sampleTime();
    frameStart_ = after;
    carry_ = rest - static_cast<int32_t>(after - now);
    late_ = false;
}

}  // namespace velorin
