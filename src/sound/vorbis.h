#pragma once
// CVorbis: an Ogg Vorbis file decoded to 16-bit signed PCM on demand, read through its file object
// (so from a pack entry as from disk), or from a copy in memory after `preload`.
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/sound.h"

namespace velorin {

class CVorbis : public ISound {
public:
    CVorbis();
    ~CVorbis() override;
    CVorbis(const CVorbis&) = delete;
    CVorbis& operator=(const CVorbis&) = delete;

    [[nodiscard]] bool open(std::shared_ptr<CFile> file) override;
    int preload() override;
    int read(uint8_t* buffer, uint32_t count) override;
    int rewind() override;
    uint32_t getSampleRate() override { return sampleRate_; }
    uint16_t getBitsPerSample() override { return 16; }
    uint16_t getChannels() override { return channels_; }
    uint32_t getDataSize() override { return dataSize_; }
    uint32_t getLoopDataSize() override { return loopPart_ ? loopPart_->getDataSize() : 0; }

private:
    struct Decoder;
    // Starts the decoder on the file from its first byte; true on failure.
    [[nodiscard]] bool startDecoder();
    void clearDecoder();

    // The decoder's reads; static so the decoder's callback record can name them.
    static size_t readCallback(void* destination, size_t itemSize, size_t items, void* self);
    static int seekCallback(void* self, int64_t offset, int whence);
    static int closeCallback(void* self);
    static long tellCallback(void* self);

    std::shared_ptr<CFile> file_;
    std::shared_ptr<std::vector<uint8_t>> memory_;
    uint32_t memoryPosition_ = 0;
    uint32_t memorySize_ = 0;
    uint32_t sampleRate_ = 0;
    uint16_t channels_ = 0;
    uint32_t dataSize_ = 0;
    std::unique_ptr<Decoder> decoder_;
    bool decoderOpen_ = false;
    std::shared_ptr<ISound> loopPart_;
    bool inLoop_ = false;
};

}  // namespace velorin
