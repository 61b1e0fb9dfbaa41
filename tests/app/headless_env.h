#pragma once
// Runs the platform's headless backend afresh for one test, with a virtual desktop of the given
// size and the virtual clock.
#include <stdlib.h>

#include "platform/platform.h"

namespace velorin::testing {

inline void startHeadless(const char* desktop = "1920x1080") {
    platform::shutdown();
    setenv("VELORIN_PLATFORM", "headless", 1);
    setenv("VELORIN_DESKTOP", desktop, 1);
    unsetenv("VELORIN_REALTIME");
    unsetenv("VELORIN_INPUT");
    unsetenv("VELORIN_SCREENSHOT");
    platform::startup(platform::Backend::Headless);
}

}  // namespace velorin::testing
