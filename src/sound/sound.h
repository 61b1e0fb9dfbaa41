#pragma once
// A PCM source: a decoded sound that reports its sample format and hands out little-endian PCM
// bytes from the start, or again after `rewind`. A source may continue into a loop part (a second
// file of the same kind), which a rewind then returns to instead of the start.
#include <cstdint>
#include <memory>

#include "foundation/file.h"

namespace velorin {

class ISound {
public:
    virtual ~ISound() = default;
    // Takes a file that is already open and keeps it for the source's life. True on failure.
    [[nodiscard]] virtual bool open(std::shared_ptr<CFile> file) = 0;
    // Keeps the whole file in memory from now on (only the Vorbis source does anything).
    virtual int preload() = 0;
    // Bytes written, as many as asked unless the data ends; 0 at the end; -1 from a Vorbis source
    // that holds no file.
    virtual int read(uint8_t* buffer, uint32_t count) = 0;
    // Back to the first PCM byte, or to the loop part's first byte once reading passed into it.
    virtual int rewind() = 0;
    virtual uint32_t getSampleRate() = 0;
    virtual uint16_t getBitsPerSample() = 0;
    virtual uint16_t getChannels() = 0;
    // PCM bytes of this file, the loop part not included.
    virtual uint32_t getDataSize() = 0;
    // PCM bytes of the loop part; 0 without one.
    virtual uint32_t getLoopDataSize() = 0;
};

}  // namespace velorin
