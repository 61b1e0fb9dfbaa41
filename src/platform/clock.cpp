/*
 * Millisecond time from the monotonic clock, wrapping every 2^32 ms, and a millisecond sleep.
 */
#include "platform/clock.h"

#include <time.h>

namespace velorin::platform {

uint32_t timeGetTime() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

void sleepMs(uint32_t ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // An interrupted nanosleep stores what remains in ts, and the loop sleeps that.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

}  // namespace velorin::platform
