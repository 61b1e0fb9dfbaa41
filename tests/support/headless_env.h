#pragma once
// Runs the platform's headless backend afresh for one test, on the virtual clock, with no scripted
// input and no screenshot at shutdown, whatever the environment or an earlier test left set.
#include <stdlib.h>

#include "platform/platform.h"

namespace velorin::testing {

// `desktop` is WIDTHxHEIGHT; null for the backend's default.
inline Outcome startHeadless(const char* desktop = nullptr) {
    platform::shutdown();
    // A platform entry used after a test's shutdown starts the backend again; keep it headless.
    setenv("VELORIN_PLATFORM", "headless", 1);
    if (desktop) {
        setenv("VELORIN_DESKTOP", desktop, 1);
    } else {
        unsetenv("VELORIN_DESKTOP");
    }
    unsetenv("VELORIN_REALTIME");
    unsetenv("VELORIN_INPUT");
    unsetenv("VELORIN_SCREENSHOT");
    return platform::startup(platform::Backend::Headless);
}

}  // namespace velorin::testing
