#pragma once
// The engine's millisecond clock and the local calendar time.
#include <cstdint>

namespace velorin {

// Process-wide millisecond clock. Every engine time (frames, waits, tweens, sound start times,
// socket time-outs) is read from it, so that the headless backend's virtual clock drives them all.
class CTimer {
public:
    // The clock, created at the first call.
    static CTimer* getInstance();
    // Deletes the clock; a later getInstance makes a new one. Called once at shutdown.
    static void releaseInstance();

    // Milliseconds since an arbitrary start, wrapping at 2^32.
    uint32_t getTime() const;

private:
    CTimer() = default;
    ~CTimer() = default;
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;
};

// Fills the local date and time (month 1 to 12).
void getLocalDateTime(int& year, int& month, int& day, int& hour, int& minute, int& second);

// Sleeps the thread for `ms` milliseconds (on the virtual clock: advances it).
void sleepMs(uint32_t ms);

}  // namespace velorin
