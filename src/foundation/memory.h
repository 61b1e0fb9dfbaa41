#pragma once

#include <cstdint>
#include <memory>

namespace velorin {

// A view of a shared, reference-counted byte block. Copies share the bytes; the block is freed
// when the last view that refers to it goes. A view never changes its bytes itself: writers fill
// a block once and hand it on.
class CMemory {
public:
    using Block = std::shared_ptr<uint8_t[]>;

    // An empty view: no block, size 0.
    CMemory() = default;
    // A new zero-filled block of that many bytes.
    explicit CMemory(uint32_t size);
    // A view of part of an existing block.
    CMemory(Block block, uint32_t offset, uint32_t size);
    // A view of an existing block from its first byte.
    CMemory(Block block, uint32_t size);
    // A new block holding a copy of the data.
    CMemory(const void* data, uint32_t size);
    virtual ~CMemory() = default;

    CMemory(const CMemory&) = default;
    CMemory& operator=(const CMemory&) = default;
    CMemory(CMemory&&) = default;
    CMemory& operator=(CMemory&&) = default;

    // The block's address plus the offset; null for a view without a block.
    uint8_t* getData() const { return m_block ? m_block.get() + m_offset : nullptr; }
    uint32_t getSize() const { return m_size; }
    uint32_t getOffset() const { return m_offset; }
    const Block& getBlock() const { return m_block; }

private:
    Block m_block;
    uint32_t m_offset = 0;
    uint32_t m_size = 0;
};

}  // namespace velorin
