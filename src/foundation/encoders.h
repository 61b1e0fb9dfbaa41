#pragma once
// Encoders that scripts reach through the var tag and that the network code uses.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace velorin {

// RFC 4648 Base64 with the standard alphabet and "=" padding.
std::string encodeBase64(const void* data, size_t length);
std::string encodeBase64(const std::string& bytes);

// SHA-1 digest in its standard (big-endian) byte order.
std::array<uint8_t, 20> sha1Digest(const void* data, size_t length);

// Base64 of HMAC-SHA1(key, message). Keys shorter than 20 bytes give "": a shorter key is
// weaker than the digest it protects, and callers rely on the empty answer.
std::string hmacSha1Base64(const std::string& key, const std::string& message);

// A-Z, a-z, 0-9 and "-._~" stay; every other byte becomes "%XX" (upper-case hex).
std::string urlEncode(const std::string& text);

// "+" becomes a blank and "%" with the two bytes after it one byte (read as hex the way
// strtol does: no hex digit at all gives 0); a "%" too near the end stops the decoding.
std::string urlDecode(const std::string& text);

}  // namespace velorin
