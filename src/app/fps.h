#pragma once
// The main loop's frame pacer.
#include <cstdint>

namespace velorin {

class CTimer;

// Paces the main loop at a fixed frame rate. Times are kept in 1/1024 ms so that the frame period
// keeps its fraction (60 fps is 17066/1024 ms); the schedule wraps with 32-bit arithmetic.
class CFps {
public:
    explicit CFps(uint32_t frameRate);
    virtual ~CFps() = default;

    // A rate of 0 keeps the current one. Restarts the schedule and clears the late and skip flags.
    void setFps(uint32_t frameRate);
    // Reads the clock, keeps the reading as the last sample and returns it in 1/1024 ms.
    uint32_t sampleTime();
    // The last clock reading in milliseconds.
    uint32_t getLastTime() const { return lastSample_; }
    // Sleeps until the next frame is due; marks late frames; resynchronises a second behind.
    void wait();
    bool isLate() const { return late_; }
    // While set, wait never sleeps (the engine is skipping).
    void setSkipMode(bool skip) { skip_ = skip; }

    uint32_t getFrameRate() const { return frameRate_; }
    uint32_t getPeriod() const { return period_; }

private:
    CTimer* clock_;
    uint32_t frameRate_;
    uint32_t period_;
    uint32_t lastSample_ = 0;
    uint32_t frameStart_ = 0;  // 0: not started
    int32_t carry_ = 0;
    bool late_ = false;
    bool skip_ = false;
};

}  // namespace velorin
