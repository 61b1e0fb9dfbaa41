/*
 * Implements one script tag whose attributes live either in a run of a shared store or in a map of
 * its own, moving from the first to the second only when a map is needed. Copying, comparing,
 * formatting and saving read through forEachAttribute, so they leave a store-backed block
 * untouched. getAttributes, getAttribute and load materialize it.
 */
#include "script/script_block.h"

#include <utility>
#include <vector>

namespace velorin {

// Copies share the store but get their own copy of any owned map, so editing a copy never changes
// the original.
CScriptBlock::CScriptBlock(const CScriptBlock& other)
    : ISerializable(other),
      name_(other.name_),
      line_(other.line_),
      first_(other.first_),
      count_(other.count_),
      store_(other.store_),
      owned_(other.owned_ ? std::make_unique<Attributes>(*other.owned_) : nullptr) {}

// Builds a full copy first and then move-assigns it, so a copy that throws leaves this block as it
// was.
CScriptBlock& CScriptBlock::operator=(const CScriptBlock& other) {
    if (this != &other) *this = CScriptBlock(other);
    return *this;
}

// A block with no store (already owning its map, or holding nothing) is left as is. Otherwise the
// run [first_, first_ + count_) becomes owned_, and dropping store_ keeps at most one of the two
// holding the attributes.
void CScriptBlock::materialize() const {
    if (!store_) return;
    auto owned = std::make_unique<Attributes>();
    // The entries come sorted: each insertion goes at the end.
    for (uint32_t i = first_; i < first_ + count_; ++i)
        owned->emplace_hint(owned->end(), std::string(store_->key(i)), std::string(store_->value(i)));
    owned_ = std::move(owned);
    store_.reset();
}

// A block with neither holder gets one shared empty map, so this form never allocates a map for an
// empty block.
const CScriptBlock::Attributes& CScriptBlock::getAttributes() const {
    static const Attributes empty;
    materialize();
    return owned_ ? *owned_ : empty;
}

// Unlike the const form, this always leaves the block owning a map, creating an empty one so that
// callers can insert.
CScriptBlock::Attributes& CScriptBlock::getAttributes() {
    materialize();
    if (!owned_) owned_ = std::make_unique<Attributes>();
    return *owned_;
}

// Scans the store run in place instead of materializing, so this check keeps a parsed block
// without a map.
bool CScriptBlock::hasAttribute(std::string_view key) const {
    if (store_) {
        for (uint32_t i = first_; i < first_ + count_; ++i)
            if (store_->key(i) == key) return true;
        return false;
    }
    return owned_ && owned_->count(std::string(key)) != 0;
}

// Unlike hasAttribute, this materializes a store-backed block, because the reference it returns
// must point into a map.
const std::string& CScriptBlock::getAttribute(const std::string& key) const {
    static const std::string empty;
    const Attributes& attributes = getAttributes();
    auto it = attributes.find(key);
    return it == attributes.end() ? empty : it->second;
}

// Example: block "image" with file="a,b" gives image,file,a\,b.
std::string CScriptBlock::toString() const {
    std::string out = name_;
    forEachAttribute([&](std::string_view key, std::string_view value) {
        out += ',';
        out += key;
        out += ',';
        // ',' is below every multibyte trail byte, so a byte-wise scan cannot split a character.
        for (char c : value) {
            if (c == ',') out += '\\';
            out += c;
        }
    });
    return out;
}

std::string CScriptBlock::formatMessage(const std::string& file, const std::string& message) const {
    std::string out = file;
    out += '(';
    out += std::to_string(line_);
    out += "): [";
    out += name_;
    forEachAttribute([&](std::string_view key, std::string_view value) {
        out += ' ';
        out += key;
        out += "=\"";
        out += value;
        out += '"';
    });
    out += "] ";
    out += message;
    return out;
}

namespace {

using AttributeViews = std::vector<std::pair<std::string_view, std::string_view>>;

// Collects views in key order without copying any text; they stay valid only while the block is
// unchanged, so each caller uses them at once.
AttributeViews viewsOf(const CScriptBlock& block) {
    AttributeViews views;
    block.forEachAttribute(
        [&](std::string_view key, std::string_view value) { views.emplace_back(key, value); });
    return views;
}

}  // namespace

// Comparing through views makes a store-backed block equal to an owned copy of itself, and
// materializes neither.
bool CScriptBlock::operator==(const CScriptBlock& other) const {
    return line_ == other.line_ && name_ == other.name_ && viewsOf(*this) == viewsOf(other);
}

void CScriptBlock::clear() {
    name_.clear();
    store_.reset();
    owned_.reset();
    first_ = count_ = 0;
    line_ = 0;
}

void CScriptBlock::save(CSerializer& serializer) {
    serializer.save(line_, 2);
    serializer.save(name_, 3);
    // A sequence of pairs is written as a map is: the count, then each key and value, in key order.
    serializer.save(viewsOf(*this), 4);
}

// Loading goes through the non-const getAttributes, so afterwards the block owns a map whatever it
// held before.
void CScriptBlock::load(CSerializer& serializer) {
    serializer.load(line_, 2);
    serializer.load(name_, 3);
    Attributes& attributes = getAttributes();
    serializer.load(attributes, 4);
    if (!serializer.isRaw()) {
        // Older streams marked text blocks with kind 0 and kept the text as the block's name.
        int32_t kind = 0;
        // Converts only when the load of tag 1 returns false and the kind read is 0; raw streams
        // are never converted.
        if (!serializer.load(kind, 1) && kind == 0) {
            std::string text = std::move(name_);
            name_ = "print";
            attributes["data"] = std::move(text);
        }
    }
}

}  // namespace velorin
