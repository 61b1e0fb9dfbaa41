// The sound card of the running backend, or the silent device in its place.
#include "platform/media/audio.h"

#include "platform/backend.h"
#include "platform/platform.h"

namespace velorin::platform {

std::unique_ptr<AudioDevice> openAudioDevice(AudioRender render) {
    if (currentBackend() == Backend::Sdl) {
        std::string error;
        if (auto device = detail::backend().openAudio(render, error)) return device;
        static bool told = false;
        if (!told) {
            told = true;
            detail::diagnostic("no sound card can play (" + error + "); sound stays silent");
        }
    }
    return std::make_unique<SilentAudioDevice>(kAudioRate, std::move(render));
}

}  // namespace velorin::platform
