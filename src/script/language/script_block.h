#pragma once
// CScriptBlock: one tag of a script. Everything the engine runs is a list of these: a name, its
// attributes (ordered by key, one value per key, all texts) and the script line it came from.
//
// Line numbers: 1 and up for blocks parsed from a script text, 0 for the parser's own jump blocks
// and for blocks the engine builds while running, -1 for blocks built from Lua values.
// Plain message text is the block "print" with the attribute "data"; a click wait is the block "@".
// Names and keys that begin with the byte 0x0B belong to the parser ("\vgoto", "\vindex").
//
// The blocks of a parsed or compiled script are kept compactly by CScriptBlockList; reading one there
// as a CScriptBlock makes a copy of its own.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/serializer.h"

namespace velorin {

// Where the tag that set a handler ran: its script and line. A handler runs far from there, so the
// lines about it name this place.
struct CHandlerOrigin {
    std::string file;
    int32_t line = 0;
};

class CScriptBlock : public ITransferable {
public:
    using Attributes = std::map<std::string, std::string>;

    CScriptBlock() = default;
    explicit CScriptBlock(std::string name, int32_t line = 0) : name_(std::move(name)), line_(line) {}
    CScriptBlock(std::string name, std::string key, std::string value, int32_t line = 0)
        : name_(std::move(name)), line_(line) {
        attributes_.emplace(std::move(key), std::move(value));
    }
    CScriptBlock(std::string name, int32_t line, Attributes attributes)
        : name_(std::move(name)), line_(line), attributes_(std::move(attributes)) {}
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
    bool hasAttribute(std::string_view key) const;
    // The value, or the empty text for an attribute the block does not carry.
    const std::string& getAttribute(const std::string& key) const;
    // Sets or replaces one attribute.
    void setAttribute(const std::string& key, std::string value) { getAttributes()[key] = std::move(value); }
    // Calls visit(key, value) for every attribute in key order, with views that last until the block
    // changes.
    template <class Visit>
    void forEachAttribute(Visit&& visit) const {
        for (const auto& [key, value] : attributes_) visit(std::string_view(key), std::string_view(value));
    }

    // "name,key,value,key,value" in key order, with every "," inside a value written "\,"; the form
    // the "tag" tag reads back.
    std::string toString() const;
    // The block of a text in that form. True when the text holds no name or a key without a value.
    [[nodiscard]] static bool fromString(const std::string& text, CScriptBlock& out);
    // file "(" line "): [" name " key=\"value\""... "] " message: a log line about this tag.
    std::string formatMessage(const std::string& file, const std::string& message) const;

    // Where the tag that set a handler ran: carried by that tag once it runs, by every copy kept as
    // the handler (a layer's, a link's, a mode's) and by the tag the handler runs. In memory only,
    // neither saved nor compared: a save writes no scripts for its blocks, so a handler a load
    // brought back has none. Null: not known.
    const CHandlerOrigin* getHandlerOrigin() const { return origin_.get(); }
    void setHandlerOrigin(CHandlerOrigin origin) {
        origin_ = std::make_shared<const CHandlerOrigin>(std::move(origin));
    }

    // Same line, name and attributes.
    bool operator==(const CScriptBlock& other) const;

    // Empty name, no attributes, line 0, no handler origin.
    void clear();

protected:
    // Field tags: 2 the line, 3 the name, 4 the attributes. A stream written by an older version may
    // carry tag 1, a kind, where 0 marked a text block stored under its name; it loads as "print".
    void transfer(CFieldTransfer& fields) override;

private:
    std::string name_;
    int32_t line_ = 0;
    Attributes attributes_;
    // Shared by the copies: the handler records copy their block often, and most blocks have none.
    std::shared_ptr<const CHandlerOrigin> origin_;
};

// The attributes of a block as views, in key order.
template <class Block>
std::vector<std::pair<std::string_view, std::string_view>> attributeViews(const Block& block) {
    std::vector<std::pair<std::string_view, std::string_view>> views;
    block.forEachAttribute(
        [&](std::string_view key, std::string_view value) { views.emplace_back(key, value); });
    return views;
}

// Same line, name and attributes, for any two kinds of block (a CScriptBlock, a view into a list).
template <class A, class B>
bool sameBlock(const A& a, const B& b) {
    return a.getLine() == b.getLine() && std::string_view(a.getName()) == std::string_view(b.getName()) &&
           attributeViews(a) == attributeViews(b);
}

}  // namespace velorin
