/*
 * Runs the mixer and its voices. createVoice lists each voice's raw pointer under the device lock,
 * and the voice's destructor removes it under the same lock. The device's thread calls render,
 * which mixes every playing voice into a float stereo sum and rounds it to 16 bits, or only moves
 * the voices on when it gets no buffer. Each voice keeps a 32.32 cursor and step and interpolates
 * linearly between neighbouring frames to reach the device's rate.
 */
#include "sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velorin {

// The hundredths over 2000 are the base-10 exponent of the amplitude: -600 gives 10^-0.3, about
// 0.5.
float gainOf(int hundredthsDb) {
    if (hundredthsDb >= 0) return 1.0f;
    if (hundredthsDb <= -10000) return 0.0f;
    return float(std::pow(10.0, hundredthsDb / 2000.0));
}

// The render callbacks capture a raw pointer, so the device the mixer owns holds no reference back
// to it. When makeDevice yields nothing, a silent device at the platform rate calls render
// instead.
std::shared_ptr<CMixer> CMixer::create(const DeviceMaker& makeDevice) {
    std::shared_ptr<CMixer> mixer(new CMixer());
    CMixer* raw = mixer.get();
    mixer->device_ = makeDevice([raw](int16_t* out, size_t frames) { raw->render(out, frames); });
    if (!mixer->device_) {
        mixer->device_ = std::make_unique<platform::SilentAudioDevice>(
            platform::kAudioRate, [raw](int16_t* out, size_t frames) { raw->render(out, frames); });
    }
    mixer->outputRate_ = mixer->device_->sampleRate();
    return mixer;
}

std::shared_ptr<CMixer> CMixer::getShared() {
    // Never destroyed: a sound card's thread may still call in while the program exits.
    static auto* const shared = new std::shared_ptr<CMixer>(
        create([](platform::AudioRender render) { return platform::openAudioDevice(std::move(render)); }));
    return *shared;
}

// Each voice holds a shared pointer to its mixer, so this runs only after every voice is gone.
CMixer::~CMixer() {
    // The device's thread stops before the voices' list goes away.
    device_.reset();
}

std::shared_ptr<CMixerVoice> CMixer::createVoice(const CPcmFormat& format, uint32_t bytes) {
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return nullptr;
    if (format.channels != 1 && format.channels != 2) return nullptr;
    if (format.sampleRate < kMinRate || format.sampleRate > kMaxRate) return nullptr;
    if (bytes < 4 || bytes > kMaxVoiceBytes || bytes < format.blockAlign()) return nullptr;
    std::shared_ptr<CMixerVoice> voice(new CMixerVoice(shared_from_this(), format, bytes));
    platform::AudioLock lock(*device_);
    voices_.push_back(voice.get());
    return voice;
}

void CMixer::render(int16_t* out, size_t frames) {
    // With no output buffer nothing is summed; playing voices still advance as if heard.
    if (!out) {
        for (CMixerVoice* voice : voices_) {
            if (voice->playing_) voice->skip(frames);
        }
        return;
    }
    sum_.assign(frames * 2, 0.0f);
    for (CMixerVoice* voice : voices_) {
        if (voice->playing_) voice->mixInto(sum_.data(), frames);
    }
    for (size_t i = 0; i < frames * 2; ++i) {
        // Rounded to nearest, then clamped: a sum of 40000.4 becomes 32767.
        const float v = std::nearbyint(sum_[i]);
        out[i] = int16_t(std::clamp(v, -32768.0f, 32767.0f));
    }
}

// frames_ rounds down, so bytes past the last whole frame are kept but never played.
CMixerVoice::CMixerVoice(std::shared_ptr<CMixer> mixer, const CPcmFormat& format, uint32_t bytes)
    : mixer_(std::move(mixer)), format_(format), frames_(bytes / format.blockAlign()) {
    // Silence: 0x80 for unsigned 8-bit samples, 0 for signed 16-bit ones.
    data_.assign(bytes, format.bitsPerSample == 8 ? 0x80 : 0);
    // The source rate over the output rate in 32.32: 22050 Hz onto 44100 gives 0x80000000, half a
    // source frame per output frame.
    step_ = (uint64_t(format.sampleRate) << 32) / uint64_t(mixer_->outputRate_);
}

CMixerVoice::~CMixerVoice() {
    platform::AudioLock lock(*mixer_->device_);
    auto& voices = mixer_->voices_;
    voices.erase(std::remove(voices.begin(), voices.end(), this), voices.end());
}

void CMixerVoice::write(uint32_t offset, const uint8_t* data, uint32_t size) {
    if (data_.empty()) return;
    platform::AudioLock lock(*mixer_->device_);
    offset %= uint32_t(data_.size());
    // The start wraps into the buffer, and each pass copies up to the buffer's end before going on
    // from byte 0. For example, 6 bytes at offset 14 of an 8-byte buffer start at byte 6: 2 land
    // there and 4 at byte 0.
    while (size > 0) {
        const uint32_t n = std::min<uint32_t>(size, uint32_t(data_.size()) - offset);
        std::memcpy(data_.data() + offset, data, n);
        data += n;
        size -= n;
        offset = 0;
    }
}

void CMixerVoice::play(bool looping) {
    platform::AudioLock lock(*mixer_->device_);
    looping_ = looping;
    // A voice that played to its end starts again from its start.
    if ((position_ >> 32) >= frames_) position_ = 0;
    playing_ = true;
}

void CMixerVoice::stop() {
    platform::AudioLock lock(*mixer_->device_);
    playing_ = false;
}

bool CMixerVoice::isPlaying() {
    platform::AudioLock lock(*mixer_->device_);
    return playing_;
}

uint32_t CMixerVoice::getPosition() {
    platform::AudioLock lock(*mixer_->device_);
    const uint64_t frame = std::min<uint64_t>(position_ >> 32, frames_);
    return uint32_t(frame * format_.blockAlign());
}

void CMixerVoice::setPosition(uint32_t byte) {
    platform::AudioLock lock(*mixer_->device_);
    // Drops the fraction, so a byte inside a frame moves to that frame's start. A byte past the
    // end leaves the cursor at the end, where play restarts from 0.
    position_ = uint64_t(std::min(byte / format_.blockAlign(), frames_)) << 32;
}

void CMixerVoice::setVolume(int volume) {
    platform::AudioLock lock(*mixer_->device_);
    volume_ = std::clamp(volume, -10000, 0);
    updateGains();
}

void CMixerVoice::setPan(int pan) {
    platform::AudioLock lock(*mixer_->device_);
    pan_ = std::clamp(pan, -10000, 10000);
    updateGains();
}

uint64_t CMixerVoice::getFramesPlayed() {
    platform::AudioLock lock(*mixer_->device_);
    return played_ >> 32;
}

void CMixerVoice::updateGains() {
    // Pan lowers only one side: volume -1000 with pan 3000 gives left gainOf(-4000), 0.01, and
    // right gainOf(-1000), about 0.316.
    gainLeft_ = gainOf(volume_ + std::min(0, -pan_));
    gainRight_ = gainOf(volume_ + std::min(0, pan_));
}

namespace {

template <typename Sample>
inline float sampleValue(const uint8_t* p);

template <>
inline float sampleValue<uint8_t>(const uint8_t* p) {
    return float((int(*p) - 128) * 256);
}

template <>
inline float sampleValue<int16_t>(const uint8_t* p) {
    return float(int16_t(uint16_t(p[0] | p[1] << 8)));
}

}  // namespace

// Works on a local cursor and stores it once at the end. played_ gains one step per output frame
// mixed, so it counts source frames in 32.32.
template <typename Sample, int Channels>
void CMixerVoice::mixFormat(float* sum, size_t frames) {
    constexpr size_t frameBytes = sizeof(Sample) * Channels;
    const uint8_t* data = data_.data();
    const uint64_t end = uint64_t(frames_) << 32;
    const float gl = gainLeft_;
    const float gr = gainRight_;
    uint64_t position = position_;
    size_t i = 0;
    for (; i < frames; ++i) {
        // At the end a one-shot voice stops with its cursor pinned there, leaving the rest of sum
        // untouched; a looping one wraps.
        if (position >= end) {
            if (!looping_) {
                playing_ = false;
                position = end;
                break;
            }
            position %= end;
        }
        const uint32_t index = uint32_t(position >> 32);
        uint32_t next = index + 1;
        // Past the last frame the partner is frame 0 when looping, and the last frame itself
        // otherwise, so no read passes the buffer.
        if (next >= frames_) next = looping_ ? 0 : index;
        // The low 32 bits are the fraction between the two frames: 0x40000000 gives t = 0.25.
        const float t = float(uint32_t(position)) * (1.0f / 4294967296.0f);
        const uint8_t* a = data + size_t(index) * frameBytes;
        const uint8_t* b = data + size_t(next) * frameBytes;
        const float l0 = sampleValue<Sample>(a);
        const float l1 = sampleValue<Sample>(b);
        const float left = l0 + (l1 - l0) * t;
        float right = left;
        if constexpr (Channels == 2) {
            const float r0 = sampleValue<Sample>(a + sizeof(Sample));
            const float r1 = sampleValue<Sample>(b + sizeof(Sample));
            right = r0 + (r1 - r0) * t;
        }
        sum[2 * i] += left * gl;
        sum[2 * i + 1] += right * gr;
        position += step_;
    }
    played_ += step_ * i;
    position_ = position;
}

void CMixerVoice::skip(size_t frames) {
    const uint64_t end = uint64_t(frames_) << 32;
    const uint64_t position = std::min(position_, end);
    // A long gap times a fast step passes 64 bits.
    const unsigned __int128 advance = (unsigned __int128)step_ * frames;
    // With 100 frames, the cursor at 90 and a step of 1.0, skipping 20 frames ends the voice after
    // 10, and played_ gains those 10.
    if (!looping_ && advance >= end - position) {
        // Ends within these frames.
        played_ += end - position;
        position_ = end;
        playing_ = false;
        return;
    }
    played_ += uint64_t(advance);
    position_ = uint64_t((position + advance) % end);
}

void CMixerVoice::mixInto(float* sum, size_t frames) {
    // createVoice admits only 8 or 16 bits and 1 or 2 channels, so these two tests choose among
    // all four cases.
    if (format_.bitsPerSample == 8) {
        if (format_.channels == 1)
            mixFormat<uint8_t, 1>(sum, frames);
        else
            mixFormat<uint8_t, 2>(sum, frames);
    } else {
        if (format_.channels == 1)
            mixFormat<int16_t, 1>(sum, frames);
        else
            mixFormat<int16_t, 2>(sum, frames);
    }
}

}  // namespace velorin
