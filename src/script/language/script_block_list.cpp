/*
 * Turns a view into a CScriptBlock of its own and changes blocks in the list. Every text is copied
 * into the shared store. Changing an attribute either replaces its value or rebuilds the block's
 * entries at the store's end, so each block's entries stay together and sorted by key. Texts and
 * entries that are replaced stay in the store, unused.
 */
#include "script/language/script_block_list.h"

#include <utility>

namespace velorin {

CScriptBlockView::operator CScriptBlock() const {
    CScriptBlock::Attributes attributes;
    // The entries come sorted: each insertion goes at the end.
    forEachAttribute([&](std::string_view key, std::string_view value) {
        attributes.emplace_hint(attributes.end(), std::string(key), std::string(value));
    });
    return CScriptBlock(std::string(getName()), getLine(), std::move(attributes));
}

void CScriptBlockList::push_back(const CScriptBlock& block) {
    const uint32_t first = store_.size();
    block.forEachAttribute([&](std::string_view key, std::string_view value) {
        // appendText copies the key and value, so the list does not depend on `block` once this
        // returns.
        store_.addEntry({store_.appendText(key), store_.appendText(value)});
    });
    append(store_.appendText(block.getName()), block.getLine(), first, store_.size() - first);
}

void CScriptBlockList::setAttribute(size_t index, std::string_view key, std::string_view value) {
    Record& record = records_[index];
    for (uint32_t i = record.first; i < record.first + record.count; ++i) {
        // The entry keeps its index and only its value text is replaced, so the record needs no
        // change.
        if (store_.key(i) == key) {
            store_.setValue(i, value);
            return;
        }
    }
    // A new key: the block's entries move to the end of the store with the new one in its place.
    const uint32_t first = store_.size();
    bool added = false;
    for (uint32_t i = record.first; i < record.first + record.count; ++i) {
        // The new key goes in front of the first greater key. For example, entries "a","c" plus
        // "b" are copied as a, b, c.
        if (!added && key < store_.key(i)) {
            store_.addEntry({store_.appendText(key), store_.appendText(value)});
            added = true;
        }
        // The entry is copied first because addEntry may grow the entry vector and invalidate a
        // reference into it.
        const CAttributeStore::Entry entry = store_.entry(i);
        store_.addEntry(entry);
    }
    // The key sorts after every existing key, or the block had no attributes, so the new entry
    // goes last.
    if (!added) store_.addEntry({store_.appendText(key), store_.appendText(value)});
    record.first = first;
    record.count = store_.size() - first;
}

}  // namespace velorin
