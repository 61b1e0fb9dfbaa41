#pragma once
// CAttributeStore: the attributes of every block parsed from one script, in one place. Keys and values
// are bytes in one buffer and each attribute is an entry of offsets into it, so a script of 200,000
// tags makes a handful of allocations instead of a map and its strings per tag, and frees them at once.
// A block reads a run of entries, sorted by key with one entry per key; the parser appends runs and may
// point an entry at a new value while it still builds the script.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

class CAttributeStore {
public:
    struct Entry {
        uint32_t key;
        uint32_t keySize;
        uint32_t value;
        uint32_t valueSize;
    };

    // Copies `bytes` into the buffer and returns the offset it starts at.
    uint32_t addBytes(std::string_view bytes) {
        const auto offset = static_cast<uint32_t>(bytes_.size());
        bytes_.append(bytes);
        return offset;
    }
    // Appends an entry for text already in the buffer; returns its index.
    uint32_t addEntry(const Entry& entry) {
        entries_.push_back(entry);
        return static_cast<uint32_t>(entries_.size() - 1);
    }
    void setValue(uint32_t index, std::string_view value) {
        Entry& entry = entries_[index];
        entry.value = addBytes(value);
        entry.valueSize = static_cast<uint32_t>(value.size());
    }
    void reserve(size_t bytes, size_t entries) {
        bytes_.reserve(bytes);
        entries_.reserve(entries);
    }

    uint32_t size() const { return static_cast<uint32_t>(entries_.size()); }
    std::string_view key(uint32_t index) const {
        const Entry& entry = entries_[index];
        return std::string_view(bytes_.data() + entry.key, entry.keySize);
    }
    std::string_view value(uint32_t index) const {
        const Entry& entry = entries_[index];
        return std::string_view(bytes_.data() + entry.value, entry.valueSize);
    }

private:
    std::string bytes_;
    std::vector<Entry> entries_;
};

}  // namespace velorin
