#include "platform/system/clock.h"

#include "platform/backend.h"

namespace velorin::platform {

// The running backend owns the clock: the sdl one reads CLOCK_MONOTONIC, the headless one runs
// its virtual clock.
uint32_t timeGetTime() { return detail::clockNow(); }

void sleepMs(uint32_t ms) { detail::clockSleep(ms); }

}  // namespace velorin::platform
