#pragma once
// Starting and stopping the platform backend.
//
// VELORIN_PLATFORM=sdl|headless chooses the backend; without it the sdl backend runs when a display
// exists (DISPLAY or WAYLAND_DISPLAY set and SDL video starts), else the headless one. Every
// platform entry starts the backend on first use, so calling startup() is optional.
#include "platform/outcome.h"

namespace velorin::platform {

enum class Backend { Sdl, Headless };

// Starts the backend chosen by the environment, once; later calls do nothing.
void startup();
// Starts the given backend. Fails when another backend runs, or SDL video cannot start; starting
// the one that already runs succeeds.
[[nodiscard]] Outcome startup(Backend backend);
// The running backend (starting the default one when none runs).
Backend currentBackend();
// Writes the headless screenshot (VELORIN_SCREENSHOT), drops every remaining window without sending
// messages (their owners may be gone already), forgets classes, the queue and the key state, and
// stops the backend. The next platform call starts a fresh one. Also runs at process exit when the
// program never called it.
void shutdown();

}  // namespace velorin::platform
