#include "platform/charset.h"

#include <gtest/gtest.h>

using namespace velorin::platform;

TEST(Charset, RoundTripsShiftJisThroughUtf8) {
    const std::string sjis = "\x93\xfa\x96\x7b\x8c\xea";  // 日本語
    std::string utf8;
    ASSERT_FALSE(convertCharset(sjis, "CP932", "UTF-8", utf8));
    EXPECT_EQ(utf8, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e");
    std::string back;
    ASSERT_FALSE(convertCharset(utf8, "UTF-8", "CP932", back));
    EXPECT_EQ(back, sjis);
}

TEST(Charset, StrictFailsAndLenientReplacesBadBytes) {
    std::string out;
    EXPECT_TRUE(convertCharset("a\xff" "b", "UTF-8", "UTF-16LE", out));
    EXPECT_EQ(convertCharsetLenient("a\xff" "b", "UTF-8", "UTF-8", "?"), "a?b");
    EXPECT_TRUE(convertCharset("x", "NO-SUCH-CHARSET", "UTF-8", out));
}

TEST(Charset, GameTextToUtf8FollowsTheGameCharset) {
    setGameCharset(0);
    EXPECT_EQ(gameToUtf8("\x82\xa0"), "\xe3\x81\x82");  // あ
    EXPECT_EQ(utf8ToGame("\xe3\x81\x82"), "\x82\xa0");
    setGameCharset(2);
    EXPECT_EQ(gameToUtf8("\xe3\x81\x82"), "\xe3\x81\x82");
    setGameCharset(0);
}
