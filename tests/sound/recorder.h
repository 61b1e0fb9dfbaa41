#pragma once
// A mixer on the silent device with its recording on, driven by the headless virtual clock, and a
// PCM source over bytes in memory.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/media/audio.h"
#include "sound/mixer.h"
#include "sound/sound.h"
#include "support/headless_env.h"

namespace velorin::testing {

class Recorder {
public:
    explicit Recorder(int rate) {
        (void)startHeadless();
        mixer = CMixer::create([this, rate](platform::AudioRender render) {
            auto device = std::make_unique<platform::SilentAudioDevice>(rate, std::move(render));
            this->device = device.get();
            return device;
        });
        device->startRecording();
    }
    // Lets `ms` of the clock pass and returns everything mixed so far (interleaved L, R).
    std::vector<int16_t> after(uint32_t ms) {
        platform::headless::advanceTime(ms);
        device->catchUp();
        return device->takeRecording();
    }

    std::shared_ptr<CMixer> mixer;
    platform::SilentAudioDevice* device = nullptr;
};

// A source over bytes in memory; reads past its end give `tail` (0 or -1 for a broken source),
// and a rewind gives nothing more when `rewindEmpty`.
class MemorySound : public ISound {
public:
    MemorySound(std::string bytes, uint32_t rate, uint16_t bits, uint16_t channels)
        : bytes_(std::move(bytes)), rate_(rate), bits_(bits), channels_(channels) {}
    bool open(std::shared_ptr<CFile>) override { return true; }
    int preload() override { return 0; }
    int read(uint8_t* buffer, uint32_t count) override {
        const size_t n = std::min<size_t>(count, bytes_.size() - position_);
        if (n == 0) return tail;
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return int(n);
    }
    int rewind() override {
        position_ = rewindEmpty && rewound_++ > 0 ? bytes_.size() : 0;
        return 0;
    }
    uint32_t getSampleRate() override { return rate_; }
    uint16_t getBitsPerSample() override { return bits_; }
    uint16_t getChannels() override { return channels_; }
    uint32_t getDataSize() override { return uint32_t(bytes_.size()); }
    uint32_t getLoopDataSize() override { return 0; }

    int tail = 0;
    bool rewindEmpty = false;

private:
    std::string bytes_;
    size_t position_ = 0;
    int rewound_ = 0;
    uint32_t rate_;
    uint16_t bits_;
    uint16_t channels_;
};

}  // namespace velorin::testing
