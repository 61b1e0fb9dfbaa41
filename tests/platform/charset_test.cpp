#include "platform/system/charset.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace velorin::platform;

TEST(Charset, RoundTripsShiftJisThroughUtf8) {
    const std::string sjis = "\x93\xfa\x96\x7b\x8c\xea";  // 日本語
    std::string utf8;
    ASSERT_TRUE(convertCharset(sjis, "CP932", "UTF-8", utf8).ok());
    EXPECT_EQ(utf8, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e");
    std::string back;
    ASSERT_TRUE(convertCharset(utf8, "UTF-8", "CP932", back).ok());
    EXPECT_EQ(back, sjis);
}

TEST(Charset, StrictFailsAndLenientReplacesBadBytes) {
    std::string out;
    EXPECT_TRUE(convertCharset("a\xff"
                               "b",
                               "UTF-8", "UTF-16LE", out)
                    .failed());
    EXPECT_EQ(convertCharsetLenient("a\xff"
                                    "b",
                                    "UTF-8", "UTF-8", "?"),
              "a?b");
    EXPECT_TRUE(convertCharset("x", "NO-SUCH-CHARSET", "UTF-8", out).failed());
}

TEST(Charset, GameTextToUtf8FollowsTheGameCharset) {
    setGameCharset(0);
    EXPECT_EQ(gameToUtf8("\x82\xa0"), "\xe3\x81\x82");  // あ
    EXPECT_EQ(utf8ToGame("\xe3\x81\x82"), "\x82\xa0");
    setGameCharset(2);
    EXPECT_EQ(gameToUtf8("\xe3\x81\x82"), "\xe3\x81\x82");
    setGameCharset(0);
}

// Converters are kept between calls: whatever one call left in a converter (a failure halfway
// through a character, a shift state) must not reach the next, and each thread converts alone.
TEST(Charset, AConverterKeptBetweenCallsStartsEachTextAfresh) {
    const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac";  // 日本, UTF-8
    std::string first;
    ASSERT_TRUE(convertCharset(japanese, "UTF-8", "ISO-2022-JP", first).ok());
    // Ends shifted back to ASCII; a second text must start there again, not in the kanji set.
    EXPECT_EQ(first, "\x1b$BF|K\\\x1b(B");
    std::string again;
    ASSERT_TRUE(convertCharset(japanese, "UTF-8", "ISO-2022-JP", again).ok());
    EXPECT_EQ(again, first);
    std::string out;
    // Stops inside the second character, and then a whole text converts as before.
    EXPECT_TRUE(convertCharset("\xe6\x97\xa5\xe6\x9c", "UTF-8", "CP932", out).failed());
    ASSERT_TRUE(convertCharset(japanese, "UTF-8", "CP932", out).ok());
    EXPECT_EQ(out, "\x93\xfa\x96\x7b");

    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&results, i, &japanese] {
            std::string sjis;
            for (int n = 0; n < 200; ++n) {
                if (convertCharset(japanese, "UTF-8", "CP932", sjis).failed()) return;
                results[i] += sjis;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::string expected;
    for (int n = 0; n < 200; ++n) expected += "\x93\xfa\x96\x7b";
    for (const std::string& result : results) EXPECT_EQ(result, expected);
}
