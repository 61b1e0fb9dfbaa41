#pragma once
// CScriptBlock: one tag of a script. Everything the engine runs is a list of these: a name, its
// attributes (ordered by key, one value per key, all texts) and the script line it came from.
//
// Line numbers: 1 and up for blocks parsed from a script text, 0 for the parser's own jump blocks
// and for blocks the engine builds while running, -1 for blocks built from Lua values.
// Plain message text is the block "print" with the attribute "data"; a click wait is the block "@".
// Names and keys that begin with the byte 0x0B belong to the parser ("\vgoto", "\vindex").
#include <cstdint>
#include <map>
#include <string>

#include "foundation/serializer.h"

namespace velorin {

class CScriptBlock : public ISerializable {
public:
    using Attributes = std::map<std::string, std::string>;

    CScriptBlock() = default;
    explicit CScriptBlock(std::string name, int32_t line = 0) : name_(std::move(name)), line_(line) {}
    CScriptBlock(std::string name, std::string key, std::string value, int32_t line = 0)
        : name_(std::move(name)), line_(line) {
        attributes_.emplace(std::move(key), std::move(value));
    }
    CScriptBlock(const CScriptBlock&) = default;
    CScriptBlock(CScriptBlock&&) noexcept = default;
    CScriptBlock& operator=(const CScriptBlock&) = default;
    CScriptBlock& operator=(CScriptBlock&&) noexcept = default;
    ~CScriptBlock() override = default;

    const std::string& getName() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    int32_t getLine() const { return line_; }
    void setLine(int32_t line) { line_ = line; }

    const Attributes& getAttributes() const { return attributes_; }
    Attributes& getAttributes() { return attributes_; }
    bool hasAttribute(const std::string& key) const { return attributes_.count(key) != 0; }
    // The value, or the empty text for an attribute the block does not carry.
    const std::string& getAttribute(const std::string& key) const;
    // Sets or replaces one attribute.
    void setAttribute(const std::string& key, std::string value) { attributes_[key] = std::move(value); }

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
    std::string name_;
    Attributes attributes_;
    int32_t line_ = 0;
};

}  // namespace velorin
