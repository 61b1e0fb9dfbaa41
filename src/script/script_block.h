#pragma once
// CScriptBlock: one tag of a script. Everything the engine runs is a list of these: a name, its
// attributes (ordered by key, one value per key, all texts) and the script line it came from.
//
// Line numbers: 1 and up for blocks parsed from a script text, 0 for the parser's own jump blocks
// and for blocks the engine builds while running, -1 for blocks built from Lua values.
// Plain message text is the block "print" with the attribute "data"; a click wait is the block "@".
// Names and keys that begin with the byte 0x0B belong to the parser ("\vgoto", "\vindex").
//
// A parsed block reads its attributes from its script's CAttributeStore, which its copies share. The
// first call that needs them as a map (getAttributes, getAttribute, setAttribute) copies them into a
// map of the block's own; until then reading a block changes nothing, and a parsed script holds no
// map at all. That first call mutates the block, so two threads must not read one block at once.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/serializer.h"
#include "script/attribute_store.h"

namespace velorin {

class CScriptBlock : public ISerializable {
public:
    using Attributes = std::map<std::string, std::string>;

    CScriptBlock() = default;
    explicit CScriptBlock(std::string name, int32_t line = 0) : name_(std::move(name)), line_(line) {}
    CScriptBlock(std::string name, std::string key, std::string value, int32_t line = 0)
        : name_(std::move(name)), line_(line), owned_(std::make_unique<Attributes>()) {
        owned_->emplace(std::move(key), std::move(value));
    }
    // The entries [first, first + count) of `store`, sorted by key, one per key.
    CScriptBlock(std::string name, int32_t line, std::shared_ptr<const CAttributeStore> store, uint32_t first,
                 uint32_t count)
        : name_(std::move(name)), line_(line), first_(first), count_(count), store_(std::move(store)) {}
    CScriptBlock(const CScriptBlock& other);
    CScriptBlock(CScriptBlock&&) noexcept = default;
    CScriptBlock& operator=(const CScriptBlock& other);
    CScriptBlock& operator=(CScriptBlock&&) noexcept = default;
    ~CScriptBlock() override = default;

    const std::string& getName() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    int32_t getLine() const { return line_; }
    void setLine(int32_t line) { line_ = line; }

    const Attributes& getAttributes() const;
    Attributes& getAttributes();
    bool hasAttribute(std::string_view key) const;
    // The value, or the empty text for an attribute the block does not carry.
    const std::string& getAttribute(const std::string& key) const;
    // Sets or replaces one attribute.
    void setAttribute(const std::string& key, std::string value) { getAttributes()[key] = std::move(value); }
    // Calls visit(key, value) for every attribute in key order, with views that last until the block
    // changes; it never copies the attributes into a map.
    template <class Visit>
    void forEachAttribute(Visit&& visit) const {
        if (store_) {
            for (uint32_t i = first_; i < first_ + count_; ++i) visit(store_->key(i), store_->value(i));
        } else if (owned_) {
            for (const auto& [key, value] : *owned_) visit(std::string_view(key), std::string_view(value));
        }
    }

    // "name,key,value,key,value" in key order, with every "," inside a value written "\,"; the form
    // the "tag" tag reads back.
    std::string toString() const;
    // file "(" line "): [" name " key=\"value\""... "] " message: a log line about this tag.
    std::string formatMessage(const std::string& file, const std::string& message) const;

    // Same line, name and attributes.
    bool operator==(const CScriptBlock& other) const;

    // Empty name, no attributes, line 0.
    void clear();

    // Field tags: 2 the line, 3 the name, 4 the attributes. A stream written by an older version may
    // carry tag 1, a kind, where 0 marked a text block stored under its name; it loads as "print".
    void save(CSerializer& serializer) override;
    void load(CSerializer& serializer) override;

private:
    // Copies the stored attributes into owned_ and lets go of the store.
    void materialize() const;

    std::string name_;
    int32_t line_ = 0;
    // With store_: the block's run of entries there.
    uint32_t first_ = 0;
    uint32_t count_ = 0;
    // At most one of the two holds the attributes; neither means none. Both change in const functions
    // only to move the same attributes from the store into the map.
    mutable std::shared_ptr<const CAttributeStore> store_;
    mutable std::unique_ptr<Attributes> owned_;
};

}  // namespace velorin
