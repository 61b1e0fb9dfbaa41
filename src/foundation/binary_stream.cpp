/*
 * Collects written bytes in a list of chunks and reads from one buffer, either set from outside or
 * joined from those chunks. Writes fill the last chunk and start a larger one when it is full.
 * getBuffer cuts the last chunk to its used bytes, then hands out the single chunk or a copy of
 * all of them joined, and keeps it as the read buffer. m_position counts the bytes written and is
 * also the read offset.
 */
#include "foundation/binary_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velorin {

CBinaryStream::CBinaryStream() : CBinaryStream(DEFAULT_MINIMUM_CHUNK_SIZE) {}

// Clamped to at least 1, so zero or a negative size still gives each new chunk room.
CBinaryStream::CBinaryStream(int32_t minimumChunkSize) : m_minimumChunkSize(std::max(minimumChunkSize, 1)) {}

void CBinaryStream::write(const void* data, uint32_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (size != 0) {
        if (m_freeInLastChunk == 0) {
            // Capacities double as the stream grows, so bytes are never moved while writing.
            uint32_t capacity =
                std::max({m_usedInLastChunk * 2u, size, static_cast<uint32_t>(m_minimumChunkSize)});
            m_chunks.emplace_back(CMemory::Block(std::make_shared_for_overwrite<uint8_t[]>(capacity)),
                                  capacity);
            m_usedInLastChunk = 0;
            m_freeInLastChunk = capacity;
        }
        uint32_t part = std::min(size, m_freeInLastChunk);
        std::memcpy(m_chunks.back().getData() + m_usedInLastChunk, bytes, part);
        m_position += part;
        m_usedInLastChunk += part;
        m_freeInLastChunk -= part;
        bytes += part;
        size -= part;
    }
}

bool CBinaryStream::read(void* buffer, uint32_t size) {
    // Returns true on failure, when there is no read buffer or too few bytes remain; nothing is
    // copied and the position stays.
    if (getRemaining() < size || !m_readBuffer) {
        return true;
    }
    if (size != 0) {
        std::memcpy(buffer, m_readBuffer->getData() + m_position, size);
    }
    m_position += size;
    return false;
}

uint32_t CBinaryStream::getRemaining() const {
    // A position at or past the end gives 0 rather than an unsigned difference that wraps around.
    if (!m_readBuffer || m_position >= m_readBuffer->getSize()) {
        return 0;
    }
    return m_readBuffer->getSize() - m_position;
}

void CBinaryStream::clear() {
    m_chunks.clear();
    m_readBuffer.reset();
    m_position = 0;
    m_usedInLastChunk = 0;
    m_freeInLastChunk = 0;
}

void CBinaryStream::setBuffer(std::shared_ptr<CMemory> buffer) {
    // The written chunks are dropped and the position goes back to 0, so reads start at the new
    // buffer's first byte.
    clear();
    m_readBuffer = std::move(buffer);
}

std::shared_ptr<CMemory> CBinaryStream::getBuffer() {
    // Nothing written yet gives an empty pointer and leaves the read buffer as it was.
    if (m_chunks.empty()) {
        return {};
    }
    if (m_freeInLastChunk != 0) {
        // Cut the last chunk to its used bytes so that a later write starts a new chunk and the
        // bytes handed out never change.
        CMemory& last = m_chunks.back();
        last = CMemory(last.getBlock(), last.getOffset(), m_usedInLastChunk);
        m_freeInLastChunk = 0;
    }
    // A lone chunk is handed out as it is, with no copy.
    if (m_chunks.size() == 1) {
        m_readBuffer = std::make_shared<CMemory>(m_chunks.front());
        return m_readBuffer;
    }
    uint64_t total = 0;
    for (const CMemory& chunk : m_chunks) {
        total += chunk.getSize();
    }
    auto joined = std::make_shared<CMemory>(CMemory::Block(std::make_shared_for_overwrite<uint8_t[]>(total)),
                                            static_cast<uint32_t>(total));
    uint8_t* out = joined->getData();
    for (const CMemory& chunk : m_chunks) {
        if (chunk.getSize() != 0) {
            std::memcpy(out, chunk.getData(), chunk.getSize());
            out += chunk.getSize();
        }
    }
    m_readBuffer = joined;
    return joined;
}

}  // namespace velorin
