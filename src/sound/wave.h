#pragma once
// CWave: a RIFF WAVE file of uncompressed PCM, read straight from its file.
#include <cstdint>
#include <memory>

#include "sound/sound.h"

namespace velorin {

class CWave : public ISound {
public:
    CWave() = default;
    ~CWave() override = default;

    // True when the file is not RIFF/WAVE PCM with 1 or 2 channels and a consistent byte rate and
    // block align, or has no "fmt " chunk followed by a "data" chunk.
    [[nodiscard]] bool open(std::shared_ptr<CFile> file) override;
    int preload() override { return 0; }
    int read(uint8_t* buffer, uint32_t count) override;
    int rewind() override;
    uint32_t getSampleRate() override { return sampleRate_; }
    uint16_t getBitsPerSample() override { return bitsPerSample_; }
    uint16_t getChannels() override { return channels_; }
    uint32_t getDataSize() override { return dataSize_; }
    uint32_t getLoopDataSize() override { return loopPart_ ? loopPart_->getDataSize() : 0; }

private:
    // Reads chunk headers until one with `id`; true when the file ends first.
    [[nodiscard]] bool findChunk(const char* id, uint32_t& size);

    std::shared_ptr<CFile> file_;
    bool opened_ = false;
    uint32_t sampleRate_ = 0;
    uint16_t bitsPerSample_ = 0;
    uint16_t channels_ = 0;
    uint32_t dataSize_ = 0;
    uint32_t dataOffset_ = 0;
    uint32_t readPosition_ = 0;
    std::shared_ptr<ISound> loopPart_;
    bool inLoop_ = false;
};

}  // namespace velorin
