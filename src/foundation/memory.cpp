/*
 * The sized and copying constructors allocate a fresh block viewed from offset 0, while the Block
 * constructors share the given block without checking offset or size against it.
 */
#include "foundation/memory.h"

#include <cstring>
#include <utility>

namespace velorin {

CMemory::CMemory(uint32_t size) : m_block(std::make_shared<uint8_t[]>(size)), m_size(size) {}

CMemory::CMemory(Block block, uint32_t offset, uint32_t size)
    : m_block(std::move(block)), m_offset(offset), m_size(size) {}

CMemory::CMemory(Block block, uint32_t size) : m_block(std::move(block)), m_size(size) {}

CMemory::CMemory(const void* data, uint32_t size)
    : m_block(std::make_shared_for_overwrite<uint8_t[]>(size)), m_size(size) {
    // The copy is skipped for size 0, where data is not read.
    if (size != 0) {
        std::memcpy(m_block.get(), data, size);
    }
}

}  // namespace velorin
