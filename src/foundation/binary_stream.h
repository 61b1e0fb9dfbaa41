#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/memory.h"

namespace velorin {

// A byte stream written as a list of growing chunks and read from one flat block. Writing never
// moves bytes already written; the chunks are joined once, by getBuffer. One position counter
// serves both sides: bytes written so far, or the read position.
class CBinaryStream {
public:
    static constexpr int32_t DEFAULT_MINIMUM_CHUNK_SIZE = 1024;

    CBinaryStream();
    explicit CBinaryStream(int32_t minimumChunkSize);
    virtual ~CBinaryStream() = default;

    CBinaryStream(const CBinaryStream&) = delete;
    CBinaryStream& operator=(const CBinaryStream&) = delete;

    // Appends bytes.
    void write(const void* data, uint32_t size);

    // Copies size bytes from the read position and advances it. When there is no read buffer or
    // fewer than size bytes remain, copies nothing, leaves the position and the caller's buffer
    // unchanged and returns true.
    [[nodiscard]] bool read(void* buffer, uint32_t size);

    uint32_t tell() const { return m_position; }
    // Sets the position without any check; a later read past the end fails.
    void seek(uint32_t position) { m_position = position; }

    // Bytes of the read buffer from the position to its end; 0 without a buffer or past its end.
    uint32_t getRemaining() const;

    // Drops every chunk and the read buffer; zeroes the position.
    void clear();

    // clear, then makes the block the read buffer (position 0).
    void setBuffer(std::shared_ptr<CMemory> buffer);

    // All written bytes as one block, which also becomes the read buffer; the position is kept.
    // An empty pointer when nothing was written.
    std::shared_ptr<CMemory> getBuffer();

    // The current read buffer; empty until setBuffer or getBuffer.
    const std::shared_ptr<CMemory>& getReadBuffer() const { return m_readBuffer; }

private:
    std::vector<CMemory> m_chunks;
    std::shared_ptr<CMemory> m_readBuffer;
    int32_t m_minimumChunkSize;
    uint32_t m_position = 0;
    uint32_t m_usedInLastChunk = 0;
    uint32_t m_freeInLastChunk = 0;
};

}  // namespace velorin
