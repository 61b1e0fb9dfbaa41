#pragma once
// The engine's mixer: every sound plays as a voice, a buffer of PCM bytes in its own format that
// plays from a cursor once or round and round, as a sound card's secondary buffer does. The mixer
// converts each voice to the device's rate and to stereo, applies its volume and pan (hundredths of
// a decibel, as a sound card's buffer takes them: 0 is full volume, -10000 silence; a positive pan
// lowers the left side, a negative one the right) and sums the voices into the device's frames.
//
// The device calls `render` with its lock held; every operation of a voice takes that lock, so the
// main thread never changes what the device's thread is reading.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/media/audio.h"

namespace velorin {

struct CPcmFormat {
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    uint16_t channels = 0;
    uint32_t blockAlign() const { return uint32_t(channels) * (bitsPerSample / 8); }
};

class CMixerVoice;

class CMixer : public std::enable_shared_from_this<CMixer> {
public:
    using DeviceMaker = std::function<std::unique_ptr<platform::AudioDevice>(platform::AudioRender)>;

    // Voices hold between 4 bytes and this many, as a sound card's buffers do.
    static constexpr uint32_t kMaxVoiceBytes = 0x0FFFFFFF;
    // Sample rates a voice may have.
    static constexpr uint32_t kMinRate = 100;
    static constexpr uint32_t kMaxRate = 200000;

    // A mixer rendering into the device `makeDevice` opens with the mixer's render function.
    static std::shared_ptr<CMixer> create(const DeviceMaker& makeDevice);
    // The process-wide mixer on the platform's sound card (or its silent device), opened at first
    // use and kept until the program ends.
    static std::shared_ptr<CMixer> getShared();

    ~CMixer();
    CMixer(const CMixer&) = delete;
    CMixer& operator=(const CMixer&) = delete;

    // A stopped voice of `bytes` bytes of silence; null for a format the mixer cannot play (other
    // than 8 or 16 bits, 1 or 2 channels, or a rate outside kMinRate..kMaxRate) or a size outside
    // 4..kMaxVoiceBytes or under one frame.
    std::shared_ptr<CMixerVoice> createVoice(const CPcmFormat& format, uint32_t bytes);

    platform::AudioDevice& getDevice() { return *device_; }
    int getOutputRate() const { return outputRate_; }

    // Mixes every playing voice into `frames` stereo frames; with the device's lock held.
    void render(int16_t* out, size_t frames);

private:
    friend class CMixerVoice;
    CMixer() = default;

    std::unique_ptr<platform::AudioDevice> device_;
    int outputRate_ = platform::kAudioRate;
    std::vector<CMixerVoice*> voices_;
    std::vector<float> sum_;
};

class CMixerVoice {
public:
    ~CMixerVoice();
    CMixerVoice(const CMixerVoice&) = delete;
    CMixerVoice& operator=(const CMixerVoice&) = delete;

    const CPcmFormat& getFormat() const { return format_; }
    uint32_t getSize() const { return uint32_t(data_.size()); }

    // Copies bytes into the buffer from `offset` on; what passes its end continues at its start.
    void write(uint32_t offset, const uint8_t* data, uint32_t size);
    // Plays from the cursor; once to the buffer's end, or round and round with `looping`.
    void play(bool looping);
    // Stops where the cursor stands.
    void stop();
    bool isPlaying();
    // The play cursor in bytes (a frame's first byte).
    uint32_t getPosition();
    void setPosition(uint32_t byte);
    // Hundredths of a decibel: volume -10000..0, pan -10000 (right silent) .. 10000 (left silent).
    void setVolume(int volume);
    void setPan(int pan);
    // Frames of the voice's own rate played since it was made (a movie's audio clock).
    uint64_t getFramesPlayed();

private:
    friend class CMixer;
    CMixerVoice(std::shared_ptr<CMixer> mixer, const CPcmFormat& format, uint32_t bytes);
    void updateGains();
    // Adds the voice to `sum` (interleaved stereo) for `frames` output frames.
    void mixInto(float* sum, size_t frames);
    // Moves on by `frames` output frames unheard.
    void skip(size_t frames);
    template <typename Sample, int Channels>
    void mixFormat(float* sum, size_t frames);

    std::shared_ptr<CMixer> mixer_;
    CPcmFormat format_;
    std::vector<uint8_t> data_;
    uint32_t frames_ = 0;
    bool playing_ = false;
    bool looping_ = false;
    // Cursor and step in frames, 32.32 fixed point.
    uint64_t position_ = 0;
    uint64_t step_ = 0;
    uint64_t played_ = 0;
    int volume_ = 0;
    int pan_ = 0;
    float gainLeft_ = 1.0f;
    float gainRight_ = 1.0f;
};

// A sound card's gain for hundredths of a decibel: 1 at 0 and above, 0 at -10000 and below.
float gainOf(int hundredthsDb);

}  // namespace velorin
