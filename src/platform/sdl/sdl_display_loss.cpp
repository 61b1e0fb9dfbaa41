#include "platform/sdl/sdl_display_loss.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/backend.h"
#include "platform/sdl/sdl_x11.h"
#include "platform/window/window_system.h"

namespace velorin::platform::detail {
namespace {

std::atomic<bool> lost{false};

// Xlib's handler type takes the Display. It runs inside whatever Xlib call found the connection
// gone, on the main thread where SDL pumps its events, so the windows' procedures run there too.
int onDisplayLost(void*) {
    // A request made while the windows close finds the connection gone again: once is enough.
    if (!lost.exchange(true)) {
        diagnostic("the connection to the display was lost");
        closeWithoutAsking();
    }
    std::fflush(nullptr);
    _exit(1);
}

}  // namespace

void endOnDisplayLoss() {
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(xlibFunction("XSetIOErrorHandler"))) set(onDisplayLost);
}

bool displayLost() { return lost.load(); }

}  // namespace velorin::platform::detail
