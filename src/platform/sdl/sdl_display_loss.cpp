#include "platform/sdl/sdl_display_loss.h"

#include <unistd.h>

#include <cstdio>

#include "platform/backend.h"
#include "platform/sdl/sdl_x11.h"

namespace velorin::platform::detail {
namespace {

// Xlib's handler type takes the Display; Xlib ends the program itself if the handler returns.
int onDisplayLost(void*) {
    diagnostic("the connection to the display was lost");
    std::fflush(nullptr);
    _exit(1);
}

}  // namespace

void endOnDisplayLoss() {
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(xlibFunction("XSetIOErrorHandler"))) set(onDisplayLost);
}

}  // namespace velorin::platform::detail
