// A sound card through SDL: signed 16-bit stereo at kAudioRate (SDL converts when the card wants
// another format), filled by the render function from SDL's audio thread.
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include "platform/sdl/sdl_start.h"

namespace velorin::platform::detail {
namespace {

// ALSA prints every failure of its configuration to stderr itself; on a machine without a sound
// card that is a screenful before our own line says the silent device took over. Its printing
// stays off while the device is looked for and opened, and comes back after.
class QuietAlsa {
public:
    QuietAlsa() {
        // SDL loads the same library whenever it tries ALSA, so this shares its instance.
        library_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library_) return;
        setHandler_ = reinterpret_cast<SetHandler>(dlsym(library_, "snd_lib_error_set_handler"));
        if (setHandler_) setHandler_(&QuietAlsa::discard);
    }
    ~QuietAlsa() {
        // Null puts ALSA's own printing back.
        if (setHandler_) setHandler_(nullptr);
        if (library_) dlclose(library_);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    static void discard(const char*, int, const char*, int, const char*, ...) {}

    void* library_ = nullptr;
    SetHandler setHandler_ = nullptr;
};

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
    QuietAlsa quiet;
    if (startSdlSubsystem(SDL_INIT_AUDIO).failed()) {
        error = std::string("SDL audio cannot start: ") + SDL_GetError();
        return nullptr;
    }
    auto audio = std::make_unique<SdlAudio>(render);
    if (audio->open(error)) return nullptr;  // its destructor stops the subsystem again
    return audio;
}

}  // namespace velorin::platform::detail
