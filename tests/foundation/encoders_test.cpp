/*
 * Checks the byte-to-text encoders against fixed expected outputs: Base64 against the RFC 4648
 * vectors plus high and NUL bytes, HMAC-SHA1 in Base64 for keys of 20 bytes or more,
 * percent-encoding of every byte outside the unreserved set, and percent-decoding with plus signs,
 * lower-case hex and cut-short escapes.
 */
#include "foundation/encoders.h"

#include <gtest/gtest.h>

namespace velorin {
namespace {

TEST(EncodeBase64, Rfc4648Vectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"abc", "YWJj"},
        // Bytes above 0x7F are read unsigned and NUL bytes are data.
        {"\xFF\xFE\xFD", "//79"},
        {std::string("\0\0", 2), "AAA="},
    };
    // The input is streamed after a failed check, so the failing case is named in the output.
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(encodeBase64(bytes), expected) << bytes;
}

TEST(HmacSha1Base64, Rfc2202VectorsForKeysOfAtLeast20Bytes) {
    struct Case {
        std::string key, message, expected;
    };
    std::string counting;
    // Builds the 25-byte key whose bytes run from 1 to 25, longer than the 20-byte minimum the
    // encoder demands.
    for (char c = 1; c <= 25; ++c) counting += c;
    const Case cases[] = {
        {std::string(20, '\x0b'), "Hi There", "thcxhlUFcmTii8C2+zeMjvFGvgA="},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "El1zQrmsEc2Ro5r0iqF7T2PxddM="},
        {counting, std::string(50, '\xcd'), "TJAH9AJiUMa8hBT5v1DIbC1yNdo="},
        {std::string(20, '\x0c'), "Test With Truncation", "TBoDQktV4H/n8nvh1Yu5MkqaWgQ="},
        // Keys longer than the 64-byte block are hashed first.
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "qkrl4VJy0A6VcFY3zoo7Ve1AIRI="},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6OmdD0UjfXhta7qnllx4CLv/GpE="},
        // Either side of the block size.
        {std::string(64, 'k'), "msg", "GzcpVcUWK4uiChl0gzSY0/fscoo="},
        {std::string(65, 'k'), "msg", "t1oGce0t4DnAM+VED0v4Vk83/v4="},
    };
    for (const Case& c : cases) EXPECT_EQ(hmacSha1Base64(c.key, c.message), c.expected) << c.message;
}

TEST(HmacSha1Base64, KeysShorterThan20BytesGiveEmptyText) {
    // Any key under 20 bytes gives empty text instead of a digest, so this standard short-key
    // vector yields "".
    EXPECT_EQ(hmacSha1Base64("Jefe", "what do ya want for nothing?"), "");
    EXPECT_EQ(hmacSha1Base64(std::string(19, 'k'), "msg"), "");
    EXPECT_EQ(hmacSha1Base64("", "msg"), "");
    // An empty message is still signed: the 20-byte SHA-1 digest encodes to ceil(20/3)*4 = 28
    // Base64 characters.
    EXPECT_EQ(hmacSha1Base64(std::string(20, 'k'), "").size(), 28u);
}

TEST(UrlEncode, KeepsUnreservedBytesOnly) {
    EXPECT_EQ(urlEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(urlEncode(" "), "%20");
    EXPECT_EQ(urlEncode("a/b?c=d&e+f"), "a%2Fb%3Fc%3Dd%26e%2Bf");
    EXPECT_EQ(urlEncode("\x82\xA0"), "%82%A0");
    EXPECT_EQ(urlEncode(std::string("\0\xFF", 2)), "%00%FF");
}

TEST(UrlDecode, PlusPercentAndShortEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"a+b%41", "a bA"},
        {"%4a%4A", "JJ"},
        {"%82%A0", "\x82\xA0"},
        {"100%", "100"},
        {"x%4", "x"},
        // The two bytes are read as a number: a non-hex byte ends it, none at all gives 0.
        {"%4G", "\x04"},
        {"%G4", std::string(1, '\0')},
        {"%-1", "\xFF"},
        {"%%41", std::string(1, '\0') + "1"},
        {"a%20b", "a b"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(urlDecode(text), expected) << text;

    // Builds a string holding each of the 256 byte values once, NUL and bytes above 0x7F included.
    std::string every;
    for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
    // Encoding then decoding must give back every byte unchanged.
    EXPECT_EQ(urlDecode(urlEncode(every)), every);
}

}  // namespace
}  // namespace velorin
