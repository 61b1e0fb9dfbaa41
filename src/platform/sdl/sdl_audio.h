#pragma once
// The sdl backend's sound card: SDL's audio callback runs the engine's render function.
#include <memory>
#include <string>

#include "platform/media/audio.h"

namespace velorin::platform::detail {

// Null, with `error` set, when SDL audio cannot start or no device opens.
std::unique_ptr<AudioDevice> openSdlAudio(const AudioRender& render, std::string& error);

}  // namespace velorin::platform::detail
