// A sound card through SDL: signed 16-bit stereo at kAudioRate (SDL converts when the card wants
// another format), filled by the render function from SDL's audio thread.
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include "platform/sdl/sdl_start.h"

namespace velorin::platform::detail {
namespace {

// About 21 ms at 48 kHz: short enough that a refill or a volume change is heard at once.
constexpr Uint16 kCallbackFrames = 1024;

class SdlAudio : public AudioDevice {
public:
    explicit SdlAudio(AudioRender render) : render_(std::move(render)) {}

    ~SdlAudio() override {
        if (device_) SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    [[nodiscard]] bool open(std::string& error) {
        SDL_AudioSpec want{};
        want.freq = kAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kCallbackFrames;
        want.callback = &SdlAudio::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            error = SDL_GetError();
            return true;
        }
        SDL_PauseAudioDevice(device_, 0);
        return false;
    }

    int sampleRate() const override { return kAudioRate; }
    void lock() override { SDL_LockAudioDevice(device_); }
    void unlock() override { SDL_UnlockAudioDevice(device_); }

private:
    static void callback(void* self, Uint8* stream, int bytes) {
        auto* audio = static_cast<SdlAudio*>(self);
        SDL_memset(stream, 0, size_t(bytes));
        if (audio->render_) audio->render_(reinterpret_cast<int16_t*>(stream), size_t(bytes) / 4);
    }

    AudioRender render_;
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<AudioDevice> openSdlAudio(const AudioRender& render, std::string& error) {
    if (startSdlSubsystem(SDL_INIT_AUDIO)) {
        error = std::string("SDL audio cannot start: ") + SDL_GetError();
        return nullptr;
    }
    auto audio = std::make_unique<SdlAudio>(render);
    if (audio->open(error)) return nullptr;  // its destructor stops the subsystem again
    return audio;
}

}  // namespace velorin::platform::detail
