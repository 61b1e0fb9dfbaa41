#include "script/language/script_block.h"

#include <utility>
#include <vector>

#include "foundation/text.h"

namespace velorin {

bool CScriptBlock::hasAttribute(std::string_view key) const {
    return attributes_.find(std::string(key)) != attributes_.end();
}

const std::string& CScriptBlock::getAttribute(const std::string& key) const {
    static const std::string empty;
    auto it = attributes_.find(key);
    return it == attributes_.end() ? empty : it->second;
}

bool CScriptBlock::fromString(const std::string& text, CScriptBlock& out) {
    std::vector<std::string> items;
    splitEscaped(text, items, ",", "\\");
    if (items.empty() || items.size() % 2 == 0) return true;
    out = CScriptBlock(items[0], 0);
    for (size_t i = 1; i + 1 < items.size(); i += 2) out.getAttributes().emplace(items[i], items[i + 1]);
    return false;
}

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

bool CScriptBlock::operator==(const CScriptBlock& other) const { return sameBlock(*this, other); }

void CScriptBlock::clear() {
    name_.clear();
    attributes_.clear();
    line_ = 0;
    origin_.reset();
}

void CScriptBlock::transfer(CFieldTransfer& fields) {
    fields.field(line_, 2);
    fields.field(name_, 3);
    // Written as the count, then each key and value, in key order.
    fields.field(attributes_, 4);
    // Older streams marked text blocks with kind 0 and kept the text as the block's name; no stream
    // is written with a kind any more.
    CSerializer& serializer = fields.getSerializer();
    if (fields.isSaving()) return;
    // Read from a stream, the block is no longer the one whose tag ran.
    origin_.reset();
    if (serializer.isRaw()) return;
    int32_t kind = 0;
    if (!serializer.load(kind, 1) && kind == 0) {
        std::string text = std::move(name_);
        name_ = "print";
        attributes_["data"] = std::move(text);
    }
}

}  // namespace velorin
