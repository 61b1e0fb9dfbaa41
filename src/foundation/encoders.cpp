/*
 * Byte-level encoders: Base64, SHA-1 through Boost's digest, HMAC-SHA1 built from two SHA-1 passes
 * and given back in Base64, and percent encoding and decoding for URLs. hmacSha1Base64 calls
 * sha1Digest and encodeBase64; none of the functions keeps state.
 */
#include "foundation/encoders.h"

#include <boost/uuid/detail/sha1.hpp>
#include <cstdlib>
#include <cstring>

namespace velorin {
namespace {

constexpr size_t kHmacBlock = 64;
constexpr size_t kShortestHmacKey = 20;

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string encodeBase64(const void* data, size_t length) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes reserve 8.
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    // Each whole three-byte group becomes four 6-bit indexes, high bits first.
    for (; i + 3 <= length; i += 3) {
        const uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += kAlphabet[group & 63];
    }
    // One or two leftover bytes are zero-padded to a group; one byte gives two characters and
    // "==", two give three and "=". Example: "M" (0x4D) makes the group 0x4D0000, indexes 19 and
    // 16, so "TQ==".
    const size_t rest = length - i;
    if (rest > 0) {
        uint32_t group = bytes[i] << 16;
        if (rest == 2) group |= bytes[i + 1] << 8;
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string encodeBase64(const std::string& bytes) { return encodeBase64(bytes.data(), bytes.size()); }

std::array<uint8_t, 20> sha1Digest(const void* data, size_t length) {
    boost::uuids::detail::sha1 sha;
    sha.process_bytes(data, length);
    boost::uuids::detail::sha1::digest_type words;
    sha.get_digest(words);
    std::array<uint8_t, 20> digest{};
    for (size_t w = 0; w < 5; ++w) {
        // Boost gives the digest as five 32-bit words; each is unpacked most significant byte
        // first, so a word 0x12345678 gives 12 34 56 78.
        for (size_t b = 0; b < 4; ++b) digest[w * 4 + b] = static_cast<uint8_t>(words[w] >> (24 - 8 * b));
    }
    return digest;
}

std::string hmacSha1Base64(const std::string& key, const std::string& message) {
    if (key.size() < kShortestHmacKey) return std::string();

    // The key, zero-padded to the 64-byte block; a key longer than the block is first replaced by
    // its 20-byte SHA-1.
    unsigned char block[kHmacBlock] = {};
    if (key.size() > kHmacBlock) {
        const auto hashed = sha1Digest(key.data(), key.size());
        std::memcpy(block, hashed.data(), hashed.size());
    } else {
        std::memcpy(block, key.data(), key.size());
    }

    unsigned char pad[kHmacBlock];
    // Inner pass: SHA-1 of (block XOR 0x36) followed by the message.
    for (size_t i = 0; i < kHmacBlock; ++i) pad[i] = block[i] ^ 0x36;
    std::string inner(reinterpret_cast<const char*>(pad), kHmacBlock);
    inner += message;
    const auto innerDigest = sha1Digest(inner.data(), inner.size());

    // Outer pass: SHA-1 of (block XOR 0x5C) followed by the 20-byte inner digest; its Base64 is 28
    // characters.
    for (size_t i = 0; i < kHmacBlock; ++i) pad[i] = block[i] ^ 0x5C;
    std::string outer(reinterpret_cast<const char*>(pad), kHmacBlock);
    outer.append(reinterpret_cast<const char*>(innerDigest.data()), innerDigest.size());
    const auto outerDigest = sha1Digest(outer.data(), outer.size());

    return encodeBase64(outerDigest.data(), outerDigest.size());
}

std::string urlEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            // High nibble, then low: a blank (0x20) becomes "%20".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string urlDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
            ++i;
        } else if (c == '%') {
            // Fewer than two bytes after the "%": the "%" and all after it are dropped, so "a%4"
            // decodes to "a".
            if (text.size() - i < 3) break;
            // strtol on exactly the two bytes: it skips blanks, takes a sign or "0x", and a byte
            // that is no hex digit ends the number, so "%G1" decodes to 0 and "%-1" to 0xFF.
            const char digits[3] = {text[i + 1], text[i + 2], '\0'};
            const long value = std::strtol(digits, nullptr, 16);
            out += static_cast<char>(static_cast<unsigned long>(value) & 0xFF);
            i += 3;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace velorin
