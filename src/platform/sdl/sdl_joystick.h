#pragma once
// The sdl backend's joystick: the first device SDL can open.
#include <memory>

#include "platform/window/joystick.h"

namespace velorin::platform::detail {

// Null when SDL's joystick subsystem cannot start or no device opens.
std::unique_ptr<Joystick> openSdlJoystick();

}  // namespace velorin::platform::detail
