// The silent audio device: frames are rendered when the lock is taken, as many as the clock has
// moved on since the last time, and then dropped or recorded.
#include <algorithm>

#include "platform/media/audio.h"
#include "platform/system/clock.h"

namespace velorin::platform {
namespace {

// Frames rendered per call of the render function while catching up.
constexpr size_t kBlockFrames = 4096;

}  // namespace

SilentAudioDevice::SilentAudioDevice(int sampleRate, AudioRender render)
    : rate_(sampleRate > 0 ? sampleRate : kAudioRate),
      render_(std::move(render)),
      lastClock_(timeGetTime()) {}

SilentAudioDevice::~SilentAudioDevice() = default;

void SilentAudioDevice::lock() {
    mutex_.lock();
    renderDue();
}

void SilentAudioDevice::unlock() { mutex_.unlock(); }

void SilentAudioDevice::catchUp() { AudioLock lock(*this); }

void SilentAudioDevice::startRecording() {
    AudioLock lock(*this);
    recording_ = true;
    recorded_.clear();
}

std::vector<int16_t> SilentAudioDevice::takeRecording() {
    AudioLock lock(*this);
    std::vector<int16_t> taken;
    taken.swap(recorded_);
    return taken;
}

void SilentAudioDevice::renderDue() {
    // A nested lock taken by the render function itself renders nothing more.
    if (rendering_) return;
    const uint32_t now = timeGetTime();
    // The clock only goes back when a backend starts afresh (tests do): no time passed then.
    if (int32_t(now - lastClock_) > 0) elapsedMs_ += uint32_t(now - lastClock_);
    lastClock_ = now;
    const uint64_t due = elapsedMs_ * uint64_t(rate_) / 1000;
    if (due <= rendered_) return;
    rendering_ = true;
    if (!recording_) {
        if (render_) render_(nullptr, size_t(due - rendered_));
        rendered_ = due;
        rendering_ = false;
        return;
    }
    scratch_.resize(kBlockFrames * 2);
    while (rendered_ < due) {
        const size_t frames = size_t(std::min<uint64_t>(kBlockFrames, due - rendered_));
        std::fill_n(scratch_.data(), frames * 2, int16_t(0));
        if (render_) render_(scratch_.data(), frames);
        recorded_.insert(recorded_.end(), scratch_.data(), scratch_.data() + frames * 2);
        rendered_ += frames;
    }
    rendering_ = false;
}

}  // namespace velorin::platform
