#pragma once
// CAttributeStore: the names and attributes of every block of one script, in one place. Texts are
// bytes in one buffer (or in the script's source) and each attribute is an entry of offsets into it,
// so a script of 200,000 tags makes a handful of allocations instead of a map and its strings per tag,
// and frees them at once.
//
// The store may hold a share of the script's source: a text that is a piece of the source as it
// stands (most names, keys, values and message texts) is then stored as its place there, and only
// texts the parser had to put together (escapes, comments inside, inserted commands) are copied.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

class CAttributeStore {
public:
    struct Text {
        uint32_t offset;
        uint32_t size;
    };
    struct Entry {
        Text key;
        Text value;
    };

    // Texts that lie inside `parsed` are stored from now on as their place in `source`, which holds
    // the same bytes (it may be the very text `parsed` views, or a copy of it). Only the first source
    // counts, and one of 2 GB or more is not used.
    void setSource(std::string_view parsed, std::shared_ptr<const std::string> source) {
        if (source_ || parsed.size() >= kAppended || source->size() < parsed.size()) return;
        parsedBegin_ = reinterpret_cast<uintptr_t>(parsed.data());
        parsedSize_ = parsed.size();
        source_ = std::move(source);
    }
    // `text` as a text of the store: its place in the source when it lies inside the parsed text
    // given to setSource, otherwise a copy.
    Text addText(std::string_view text) {
        const uintptr_t offset = reinterpret_cast<uintptr_t>(text.data()) - parsedBegin_;
        if (offset <= parsedSize_ && text.size() <= parsedSize_ - offset)
            return Text{static_cast<uint32_t>(offset), static_cast<uint32_t>(text.size())};
        return appendText(text);
    }
    // Always a copy.
    Text appendText(std::string_view text) {
        const auto offset = static_cast<uint32_t>(bytes_.size()) | kAppended;
        bytes_.append(text);
        return Text{offset, static_cast<uint32_t>(text.size())};
    }
    // Appends an entry; returns its index.
    uint32_t addEntry(const Entry& entry) {
        entries_.push_back(entry);
        return static_cast<uint32_t>(entries_.size() - 1);
    }
    void setValue(uint32_t index, std::string_view value) { entries_[index].value = appendText(value); }
    void reserve(size_t bytes, size_t entries) {
        bytes_.reserve(bytes);
        entries_.reserve(entries);
    }

    uint32_t size() const { return static_cast<uint32_t>(entries_.size()); }
    size_t getByteCount() const { return bytes_.size(); }
    std::string_view text(Text text) const {
        const char* data = (text.offset & kAppended) ? bytes_.data() + (text.offset & ~kAppended)
                                                     : source_->data() + text.offset;
        return std::string_view(data, text.size);
    }
    const Entry& entry(uint32_t index) const { return entries_[index]; }
    std::string_view key(uint32_t index) const { return text(entries_[index].key); }
    std::string_view value(uint32_t index) const { return text(entries_[index].value); }

private:
    // Offsets with this bit are places in bytes_, the others places in the source.
    static constexpr uint32_t kAppended = 0x80000000u;

    std::string bytes_;
    std::vector<Entry> entries_;
    std::shared_ptr<const std::string> source_;
    // The text the parser read, whose pieces are places in source_. Without a source no text, not
    // even an empty one without data, lies inside it.
    uintptr_t parsedBegin_ = UINTPTR_MAX;
    size_t parsedSize_ = 0;
};

}  // namespace velorin
