#include "script/language/compiled_script.h"

#include <cstring>

namespace velorin {
namespace {

constexpr size_t kHeaderSize = 5;

// A bounds-checked little-endian cursor: every read fails instead of passing the end.
class CRecordReader {
public:
    explicit CRecordReader(std::string_view bytes) : bytes_(bytes) {}

    bool readU32(uint32_t& value) {
        if (bytes_.size() - pos_ < 4) return true;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + pos_);
        value = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        pos_ += 4;
        return false;
    }

    // A length, the bytes and the 0 that ends them; the text stops at its first 0 byte.
    bool readText(std::string& text) {
        uint32_t length = 0;
        if (readU32(length)) return true;
        if (bytes_.size() - pos_ < uint64_t{length} + 1) return true;
        std::string_view raw = bytes_.substr(pos_, length);
        text.assign(raw.substr(0, raw.find('\0')));
        pos_ += uint64_t{length} + 1;
        return false;
    }

private:
    std::string_view bytes_;
    size_t pos_ = kHeaderSize;
};

}  // namespace

bool isCompiledScript(std::string_view bytes) {
    if (bytes.size() < 4 || bytes.substr(0, 3) != "VSB") return false;
    return bytes.size() == 4 || bytes[4] == '\0';
}

bool readCompiledScript(std::string_view bytes, std::vector<CScriptBlock>& blocks,
                        std::map<std::string, int32_t>& labels) {
    if (bytes.size() < kHeaderSize) return true;
    CRecordReader reader(bytes);
    uint32_t count = 0;
    if (reader.readU32(count)) return true;
    // Every record takes at least 9 bytes, so a count too large for the file fails as soon as the
    // bytes run out; nothing is reserved from it.
    for (uint32_t record = 0; record < count; ++record) {
        uint32_t kind = 0;
        std::string text;
        if (reader.readU32(kind) || reader.readText(text)) return true;
        if (kind == 1) {
            labels[text] = static_cast<int32_t>(blocks.size());
            continue;
        }
        if (kind != 0) continue;
        uint32_t line = 0;
        uint32_t attributeCount = 0;
        if (reader.readU32(line) || reader.readU32(attributeCount)) return true;
        CScriptBlock block(std::move(text), static_cast<int32_t>(line));
        for (uint32_t i = 0; i < attributeCount; ++i) {
            std::string key;
            std::string value;
            if (reader.readText(key) || reader.readText(value)) return true;
            // A repeated key keeps its first value.
            block.getAttributes().emplace(std::move(key), std::move(value));
        }
        blocks.push_back(std::move(block));
    }
    return false;
}

}  // namespace velorin
