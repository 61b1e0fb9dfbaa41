/*
 * Builds the default kinsoku sets and turns a set of strings into sorted 64-bit keys for binary
 * search. makeSet combines a list of single ASCII bytes with a full-width table whose rows give
 * each character in two encodings. Each member is packed by packChar, which puts its byte length
 * at bit 32 and its bytes in the low 32 bits, first byte lowest.
 */
#include "text/kinsoku.h"

#include <algorithm>

namespace velorin {

namespace {

// One full-width character in the two encodings that have a full-width part.
struct CKinsokuChar {
    const char* sjis;
    const char* utf8;
};

// 、 。 ， ． ・ ： ； ！ ？ 」 』 ） ｝ 〕 ］ 】
constexpr CKinsokuChar kWideNoStart[] = {
    {"\x81\x41", "\xE3\x80\x81"}, {"\x81\x42", "\xE3\x80\x82"}, {"\x81\x43", "\xEF\xBC\x8C"},
    {"\x81\x44", "\xEF\xBC\x8E"}, {"\x81\x45", "\xE3\x83\xBB"}, {"\x81\x46", "\xEF\xBC\x9A"},
    {"\x81\x47", "\xEF\xBC\x9B"}, {"\x81\x49", "\xEF\xBC\x81"}, {"\x81\x48", "\xEF\xBC\x9F"},
    {"\x81\x76", "\xE3\x80\x8D"}, {"\x81\x78", "\xE3\x80\x8F"}, {"\x81\x6A", "\xEF\xBC\x89"},
    {"\x81\x70", "\xEF\xBD\x9D"}, {"\x81\x6C", "\xE3\x80\x95"}, {"\x81\x6E", "\xEF\xBC\xBD"},
    {"\x81\x7A", "\xE3\x80\x91"},
};

// 「 『 （ ｛ 〔 ［ 【
constexpr CKinsokuChar kWideNoEnd[] = {
    {"\x81\x75", "\xE3\x80\x8C"}, {"\x81\x77", "\xE3\x80\x8E"}, {"\x81\x69", "\xEF\xBC\x88"},
    {"\x81\x6F", "\xEF\xBD\x9B"}, {"\x81\x6B", "\xE3\x80\x94"}, {"\x81\x6D", "\xEF\xBC\xBB"},
    {"\x81\x79", "\xE3\x80\x90"},
};

// Example: "!" (0x21) packs to (1 << 32) | 0x21. Empty or longer-than-four-byte text gives 0,
// which no packed key equals, because every key carries a length of at least 1.
uint64_t packChar(std::string_view text) {
    if (text.empty() || text.size() > 4) return 0;
    // The length keeps "A" apart from "A" followed by a zero byte, whose low bytes are the same.
    uint64_t key = uint64_t(text.size()) << 32;
    for (size_t i = 0; i < text.size(); ++i) key |= uint64_t(static_cast<unsigned char>(text[i])) << (8 * i);
    return key;
}

// Each ASCII byte becomes a one-byte member; an encoding other than 0 or 2 gets only the ASCII
// part.
template <size_t N>
std::vector<std::string> makeSet(const char* ascii, const CKinsokuChar (&wide)[N], int32_t encoding) {
    std::vector<std::string> set;
    for (const char* c = ascii; *c; ++c) set.emplace_back(1, *c);
    for (const CKinsokuChar& c : wide) {
        if (encoding == 0) set.emplace_back(c.sjis);
        if (encoding == 2) set.emplace_back(c.utf8);
    }
    return set;
}

}  // namespace

std::vector<std::string> defaultNoLineStart(int32_t encoding) {
    return makeSet("!?%)]},.:;", kWideNoStart, encoding);
}

std::vector<std::string> defaultNoLineEnd(int32_t encoding) { return makeSet("([{", kWideNoEnd, encoding); }

std::vector<uint64_t> packCharSet(const std::set<std::string>& set) {
    std::vector<uint64_t> packed;
    for (const std::string& member : set) {
        if (const uint64_t key = packChar(member)) packed.push_back(key);
    }
    // The string order of std::set does not match the order of the keys, so sorting is needed for
    // binary_search.
    std::sort(packed.begin(), packed.end());
    return packed;
}

bool containsChar(const std::vector<uint64_t>& packed, std::string_view text) {
    const uint64_t key = packChar(text);
    // Text that cannot be packed never matches.
    return key != 0 && std::binary_search(packed.begin(), packed.end(), key);
}

}  // namespace velorin
