// Reads arbitrary bytes as a serializer stream. The first byte picks the form: bit 0 the inline
// tables, bit 1 raw reading. Every load must end cleanly, whatever the bytes.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/serializer.h"

namespace {

using velorin::CMemory;
using velorin::CSerializer;
using velorin::ISerializable;

// Save and load pass the same tag for each field, 2 to 4, in the same order; the fuzzer uses only
// load.
struct CBlock : ISerializable {
    int32_t line = 0;
    std::string name;
    std::map<std::string, std::string> attributes;
    void save(CSerializer& s) override {
        s.save(line, 2);
        s.save(name, 3);
        s.save(attributes, 4);
    }
    void load(CSerializer& s) override {
        s.load(line, 2);
        s.load(name, 3);
        s.load(attributes, 4);
    }
};

struct CScopeLike : ISerializable {
    std::set<char> quotes;
    std::map<std::string, std::string> variables;
    // Holds pointers to its own type, so one input can nest scopes inside scopes.
    std::deque<std::shared_ptr<CScopeLike>> scopes;
    void save(CSerializer& s) override {
        s.save(quotes, 1);
        s.save(variables, 2);
        s.save(scopes, 3);
    }
    void load(CSerializer& s) override {
        s.load(quotes, 1);
        s.load(variables, 2);
        s.load(scopes, 3);
    }
};

// The fields have no tags, so load reads them in the order save wrote them; this type is the value
// of the map loaded when bit 2 is set.
struct CEntry : ISerializable {
    std::string name;
    uint32_t offset = 0, size = 0;
    void save(CSerializer& s) override {
        s.save(name);
        s.save(offset);
        s.save(size);
    }
    void load(CSerializer& s) override {
        s.load(name);
        s.load(offset);
        s.load(size);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t form = data[0];
    // The buffer covers the bytes after the form byte; a one-byte input gives a buffer of length
    // 0.
    auto buffer = std::make_shared<CMemory>(data + 1, static_cast<uint32_t>(size - 1));
    CSerializer reader;
    reader.setRaw((form & 2) != 0);
    // A true result from beginRead ends the run before any load.
    if (reader.beginRead(buffer, form & 1)) {
        return 0;
    }
    if (form & 4) {
        // The shape of a pack index.
        std::unordered_map<std::string, CEntry> entries;
        reader.load(entries);
        std::unordered_map<std::string, std::pair<int32_t, int32_t>> pairs;
        reader.load(pairs);
        return 0;
    }
    int32_t number = 0;
    float real = 0;
    bool flag = false;
    std::string text;
    std::map<int32_t, std::set<int32_t>> roles;
    std::map<std::string, std::unordered_set<int32_t>> alreadyRead;
    std::deque<CBlock> blocks;
    std::map<std::string, std::vector<CBlock>> blockLists;
    std::deque<std::deque<std::string>> texts;
    CScopeLike variables;
    CBlock single;
    // Tags 1 to 11 are read in rising order, each into a different container shape, so one input
    // reaches many load overloads.
    reader.load(number, 1);
    reader.load(text, 2);
    reader.load(real, 3);
    reader.load(flag, 4);
    reader.load(roles, 5);
    reader.load(alreadyRead, 6);
    reader.load(blocks, 7);
    reader.load(variables, 8);
    reader.load(blockLists, 9);
    reader.load(single, 10);
    reader.load(texts, 11);
    // Two untagged loads follow, reading again into number and blocks, which already hold what
    // tags 1 and 7 gave.
    reader.load(number);
    reader.load(blocks);
    return 0;
}
