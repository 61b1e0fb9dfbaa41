#pragma once

// Byte-level helpers for serializer tests: a little-endian byte builder, and a writer of the
// inline-table stream form (which the engine only reads) for building fixtures.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/memory.h"

namespace velorin::test {

class CBytes {
public:
    CBytes& u8(uint8_t v) {
        m_bytes.push_back(v);
        return *this;
    }
    CBytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    CBytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    CBytes& text(std::string_view s) {
        u32(static_cast<uint32_t>(s.size()));
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    CBytes& append(const CBytes& other) {
        m_bytes.insert(m_bytes.end(), other.m_bytes.begin(), other.m_bytes.end());
        return *this;
    }
    void patch32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            m_bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    }
    size_t size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::shared_ptr<CMemory> memory() const {
        return std::make_shared<CMemory>(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()));
    }

private:
    std::vector<uint8_t> m_bytes;
};

inline std::vector<uint8_t> toBytes(const std::shared_ptr<CMemory>& memory) {
    if (!memory || memory->getSize() == 0) {
        return {};
    }
    return std::vector<uint8_t>(memory->getData(), memory->getData() + memory->getSize());
}

// Writes the inline-table form: a root tag table in front, then each object as a header
// (end E, tag count M, M pairs of tag and offset, E and offsets relative to the position of M)
// followed by its fields. Usage: root({tags...}) first; then fields; beginObject/endObject around
// an object's fields, with tagHere() recording where each tagged field starts.
class CInlineTableWriter {
public:
    // The root table: room for the given number of tags, filled by tagHere at root level.
    explicit CInlineTableWriter(uint32_t rootTagCount) { openTable(rootTagCount, 0); }

    CBytes& data() { return m_out; }

    // Records a field of the innermost open object (or the root) starting at the current end.
    void tagHere(int32_t tag) {
        Table& table = m_tables.back();
        size_t slot = table.tableAt + 4 + 8 * table.filled++;
        m_out.patch32(slot, static_cast<uint32_t>(tag));
        m_out.patch32(slot + 4, static_cast<uint32_t>(m_out.size() - table.base));
    }
    void beginObject(uint32_t tagCount) {
        size_t endAt = m_out.size();
        m_out.i32(0);
        openTable(tagCount, endAt + 4);
        m_tables.back().endAt = endAt;
    }
    void endObject() {
        Table table = m_tables.back();
        m_tables.pop_back();
        m_out.patch32(table.endAt, static_cast<uint32_t>(m_out.size() - table.base));
    }
    std::shared_ptr<CMemory> memory() const { return m_out.memory(); }

private:
    struct Table {
        size_t tableAt = 0;
        size_t base = 0;
        size_t endAt = 0;
        uint32_t filled = 0;
    };
    void openTable(uint32_t tagCount, size_t base) {
        Table table;
        table.tableAt = m_out.size();
        table.base = base;
        m_out.u32(tagCount);
        for (uint32_t i = 0; i < tagCount; ++i) {
            m_out.u32(0).u32(0);
        }
        m_tables.push_back(table);
    }

    CBytes m_out;
    std::vector<Table> m_tables;
};

}  // namespace velorin::test
