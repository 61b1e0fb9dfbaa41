#pragma once
// CScriptBlockList: the blocks of one script, in order, as the parser and the compiled-script reader
// make them. Each block is a small record (name, line, a run of attribute entries) and the list owns
// the CAttributeStore that holds every text, so 200,000 blocks cost a few allocations and free at
// once. Reading a block gives a CScriptBlockView; a view converts to a CScriptBlock of its own, the
// form the executor, the save records and the serializer take.
//
// A view reads the list: it lasts until the list changes or goes. Reading never changes the list, so
// any number of threads may read one list at once.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "script/language/attribute_store.h"
#include "script/language/script_block.h"

namespace velorin {

class CScriptBlockList;

class CScriptBlockView {
public:
    struct Record {
        CAttributeStore::Text name;
        int32_t line;
        // The block's entries in the store, sorted by key, one per key.
        uint32_t first;
        uint32_t count;
    };

    CScriptBlockView(const CAttributeStore& store, const Record& record) : store_(&store), record_(&record) {}

    std::string_view getName() const { return store_->text(record_->name); }
    int32_t getLine() const { return record_->line; }
    size_t getAttributeCount() const { return record_->count; }
    bool hasAttribute(std::string_view key) const { return find(key) != kMissing; }
    // The value, or the empty text for an attribute the block does not carry.
    std::string_view getAttribute(std::string_view key) const {
        const uint32_t index = find(key);
        return index == kMissing ? std::string_view() : store_->value(index);
    }
    template <class Visit>
    void forEachAttribute(Visit&& visit) const {
        for (uint32_t i = record_->first; i < record_->first + record_->count; ++i)
            visit(store_->key(i), store_->value(i));
    }

    // A copy with attributes of its own.
    operator CScriptBlock() const;  // NOLINT(google-explicit-constructor): blocks read as CScriptBlocks
    // Same line, name and attributes.
    bool operator==(const CScriptBlock& other) const { return sameBlock(*this, other); }

private:
    static constexpr uint32_t kMissing = UINT32_MAX;
    uint32_t find(std::string_view key) const {
        for (uint32_t i = record_->first; i < record_->first + record_->count; ++i)
            if (store_->key(i) == key) return i;
        return kMissing;
    }

    const CAttributeStore* store_;
    const Record* record_;
};

class CScriptBlockList {
public:
    using Record = CScriptBlockView::Record;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = CScriptBlockView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = CScriptBlockView;

        const_iterator() = default;
        const_iterator(const CScriptBlockList* list, size_t index) : list_(list), index_(index) {}
        CScriptBlockView operator*() const { return (*list_)[index_]; }
        CScriptBlockView operator[](difference_type n) const { return (*list_)[index_ + n]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++index_;
            return old;
        }
        const_iterator& operator--() {
            --index_;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator old = *this;
            --index_;
            return old;
        }
        const_iterator& operator+=(difference_type n) {
            index_ += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            index_ -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.index_ == b.index_;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.index_ <=> b.index_;
        }

    private:
        const CScriptBlockList* list_ = nullptr;
        size_t index_ = 0;
    };
    using iterator = const_iterator;

    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    CScriptBlockView operator[](size_t index) const { return CScriptBlockView(store_, records_[index]); }
    // As operator[], but an index outside the list throws std::out_of_range.
    CScriptBlockView at(size_t index) const { return CScriptBlockView(store_, records_.at(index)); }
    CScriptBlockView back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    // Appends a copy of `block`.
    void push_back(const CScriptBlock& block);
    // Sets or replaces one attribute of the block at `index`.
    void setAttribute(size_t index, std::string_view key, std::string_view value);
    void setLine(size_t index, int32_t line) { records_[index].line = line; }

    // For the parser: the store, and a block whose entries [first, first + count) it holds already.
    CAttributeStore& getStore() { return store_; }
    void append(CAttributeStore::Text name, int32_t line, uint32_t first, uint32_t count) {
        records_.push_back(Record{name, line, first, count});
    }
    void reserve(size_t blocks) { records_.reserve(blocks); }

private:
    CAttributeStore store_;
    std::vector<Record> records_;
};

}  // namespace velorin
