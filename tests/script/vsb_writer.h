/*
 * Appends a little-endian byte stream: the constructor writes "VSB", the version byte, a NUL and
 * the 32-bit record count, and each later call adds one record. A text is a 32-bit length, its
 * bytes and a NUL. A label record is tag 1 and its name; a block record is tag 0, then its name,
 * line, attribute count and key/value texts. The count is whatever the caller passed, whatever
 * number of records follow.
 */
#pragma once
// Test helper: builds compiled script ("VSB") bytes record by record.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

class VsbWriter {
public:
    explicit VsbWriter(uint32_t count, char version = 1) : bytes_(std::string("VSB") + version + '\0') {
        u32(count);
    }

    VsbWriter& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>(v >> (8 * i) & 0xFF);
        return *this;
    }
    VsbWriter& text(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes_ += s;
        bytes_ += '\0';
        return *this;
    }
    VsbWriter& label(const std::string& name) { return u32(1).text(name); }
    VsbWriter& block(const std::string& name, int32_t line,
                     std::initializer_list<std::pair<std::string, std::string>> attributes) {
        u32(0).text(name).u32(static_cast<uint32_t>(line)).u32(static_cast<uint32_t>(attributes.size()));
        for (const auto& [key, value] : attributes) text(key).text(value);
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};
