#pragma once
// The millisecond clock and sleeping. The sdl backend reads CLOCK_MONOTONIC; the headless
// backend runs a virtual clock that tests and the main loop advance.
#include <cstdint>

namespace velorin::platform {

// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t timeGetTime();
// Sleeps the thread (on the virtual clock: advances it without sleeping).
void sleepMs(uint32_t ms);

}  // namespace velorin::platform
