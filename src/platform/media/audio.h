#pragma once
// Audio output: a device that asks a render function of ours for sound, as signed 16-bit stereo
// frames at the device's rate. The engine's mixer is that function; the device only carries frames
// to the speakers. The sdl backend plays through SDL's audio callback; headless runs, and windowed
// runs without a working sound card, get the silent device, which renders as much as its clock says
// has been played and throws it away (or records it, for tests).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace velorin::platform {

// Fills `frames` interleaved left/right frames. Runs with the device's lock held, on the device's
// own thread (sdl) or on the thread that takes the lock (silent device). With `out` null the frames
// pass unheard: only what plays moves on by that many frames.
using AudioRender = std::function<void(int16_t* out, size_t frames)>;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual int sampleRate() const = 0;
    // While the lock is held the render function does not run, so what it reads may change.
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

// Holds a device's lock for a scope.
class AudioLock {
public:
    explicit AudioLock(AudioDevice& device) : device_(device) { device_.lock(); }
    ~AudioLock() { device_.unlock(); }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;

private:
    AudioDevice& device_;
};

// The rate the engine asks of a sound card.
constexpr int kAudioRate = 48000;

// The running backend's sound card, started with `render`; the silent device at kAudioRate when
// the backend has none or it cannot open (said once on stderr).
std::unique_ptr<AudioDevice> openAudioDevice(AudioRender render);

// The silent device. Its play position follows the engine clock (timeGetTime, the virtual clock
// when headless): taking the lock first renders every frame that the time passed since it opened
// has played, so what was mixed matches what a sound card would have played until then. Unless it
// records, it lets those frames pass unheard, so that a long jump of the clock costs nothing.
class SilentAudioDevice : public AudioDevice {
public:
    SilentAudioDevice(int sampleRate, AudioRender render);
    ~SilentAudioDevice() override;

    int sampleRate() const override { return rate_; }
    void lock() override;
    void unlock() override;

    // Renders up to the clock now.
    void catchUp();
    // From now on every rendered frame is kept; takeRecording hands them over (interleaved L, R).
    void startRecording();
    std::vector<int16_t> takeRecording();

private:
    void renderDue();

    const int rate_;
    AudioRender render_;
    std::recursive_mutex mutex_;
    uint32_t lastClock_;
    uint64_t elapsedMs_ = 0;
    uint64_t rendered_ = 0;
    bool recording_ = false;
    bool rendering_ = false;
    std::vector<int16_t> recorded_;
    std::vector<int16_t> scratch_;
};

}  // namespace velorin::platform
