#include "foundation/text.h"

#include <gtest/gtest.h>

#include <climits>

#include "foundation/unicode.h"

namespace velorin {
namespace {

using Pieces = std::vector<std::string>;

// Shift_JIS kanji whose trail bytes are ASCII delimiters: 0x95 0x5C ("\"), 0x90 0x5D ("]").
const std::string kKanjiBackslash = "\x95\x5C";
// "あ" in Shift_JIS and in UTF-8.
const std::string kSjisA = "\x82\xA0";
const std::string kUtf8A = "\xE3\x81\x82";

TEST(IsLeadByte, RangesAndTrailCountsPerCharset) {
    struct Case {
        unsigned char byte;
        int kind;
        bool lead;
        int trail;
    };
    const Case cases[] = {
        {'A', 0, false, 0},  {0x80, 0, false, 0}, {0x81, 0, true, 1},  {0x9F, 0, true, 1},
        {0xA0, 0, false, 0}, {0xDF, 0, false, 0}, {0xE0, 0, true, 1},  {0xFC, 0, true, 1},
        {0xFD, 0, false, 0}, {0x8E, 1, true, 1},  {0x8F, 1, false, 0}, {0xA0, 1, false, 0},
        {0xA1, 1, true, 1},  {0xF4, 1, true, 1},  {0xF5, 1, false, 0}, {0x7F, 2, false, 0},
        {0x80, 2, true, 0},  {0xBF, 2, true, 0},  {0xC3, 2, true, 1},  {0xE3, 2, true, 2},
        {0xF0, 2, true, 3},  {0xFF, 2, true, 7},  {0x81, 3, false, 0}, {0x81, -1, false, 0},
    };
    for (const Case& c : cases) {
        int trail = 99;
        EXPECT_EQ(isLeadByte(c.byte, &trail, c.kind), c.lead)
            << std::hex << int(c.byte) << " kind " << c.kind;
        EXPECT_EQ(trail, c.lead ? c.trail : 99) << "trail count is written only for lead bytes";
        EXPECT_EQ(isLeadByte(c.byte, nullptr, c.kind), c.lead);
    }
}

TEST(GetCharBytePosition, PositionsInsideCharacters) {
    const std::string sjis = kSjisA + "a";
    EXPECT_EQ(getCharBytePosition(sjis, 0, 0), 1);
    EXPECT_EQ(getCharBytePosition(sjis, 1, 0), 2);
    EXPECT_EQ(getCharBytePosition(sjis, 2, 0), 0);
    EXPECT_EQ(getCharBytePosition(sjis, 3, 0), -1);
    EXPECT_EQ(getCharBytePosition(sjis, 1000, 0), -1);

    EXPECT_EQ(getCharBytePosition("x" + kUtf8A, 3, 2), 3);
    EXPECT_EQ(getCharBytePosition("\x80"
                                  "a",
                                  0, 2),
              1)
        << "a stray continuation byte is a character";
    // The same bytes read as Shift_JIS: 0xE3 0x81 is one character, 0x82 0x?? runs off the end.
    EXPECT_EQ(getCharBytePosition(kUtf8A, 2, 0), 1);

    // A lead byte cut off by the end still counts; past the NUL nothing does.
    EXPECT_EQ(getCharBytePosition("a\x81", 1, 0), 1);
    EXPECT_EQ(getCharBytePosition("a\x81", 2, 0), -1);
    EXPECT_EQ(getCharBytePosition(std::string("ab\0cd", 5), 3, 0), -1);
}

TEST(NumberText, DecimalAndHex) {
    EXPECT_EQ(toString(int32_t{0}), "0");
    EXPECT_EQ(toString(int32_t{-42}), "-42");
    EXPECT_EQ(toString(int32_t{INT32_MIN}), "-2147483648");
    EXPECT_EQ(toString(uint32_t{UINT32_MAX}), "4294967295");

    EXPECT_EQ(toHexString(255, true, true), "0xFF");
    EXPECT_EQ(toHexString(255, true, false), "0xff");
    EXPECT_EQ(toHexString(255, false, true), "FF");
    EXPECT_EQ(toHexString(0xDEADBEEF, false, false), "deadbeef");
    EXPECT_EQ(toHexString(0, true, true), "0x0");
}

TEST(CaseConversion, OnlyAsciiLettersChangeAndTrailBytesStay) {
    // 0x83 0x41 and 0x83 0x61 are double-byte characters whose trail bytes are "A" and "a".
    EXPECT_EQ(toLowerCase("ABC xyz \x83\x41 Q"), "abc xyz \x83\x41 q");
    EXPECT_EQ(toUpperCase("abc XYZ \x83\x61 q"), "ABC XYZ \x83\x61 Q");
    EXPECT_EQ(toLowerCase("\xC0\xC9"), "\xC0\xC9") << "half-width katakana are not letters";
    EXPECT_EQ(toUpperCase("ab\x83"), "AB\x83") << "a lead byte at the end is copied";
}

TEST(ReplaceAll, SkipsMatchesOnTrailBytes) {
    struct Case {
        std::string text, search, replacement, expected;
    };
    const Case cases[] = {
        {kKanjiBackslash + "\\", "\\", "/", kKanjiBackslash + "/"},
        {"\\" + kKanjiBackslash + "\\\\", "\\", "\\\\", "\\\\" + kKanjiBackslash + "\\\\\\\\"},
        {"abcabc", "bc", "X", "aXaX"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"},
        {"a\nb", "\n", "\\n", "a\\nb"},
        // A search text that begins with a trail byte never matches inside the character.
        {kKanjiBackslash + "x", "\\x", "Y", kKanjiBackslash + "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(replaceAll(c.text, c.search, c.replacement), c.expected) << c.text;
}

TEST(SubstringByChars, CountsWholeCharacters) {
    const std::string sjis = kSjisA + "b" + kKanjiBackslash;
    EXPECT_EQ(substringByChars(sjis, 0, 1, 0), kSjisA);
    EXPECT_EQ(substringByChars(sjis, 1, 2, 0), "b" + kKanjiBackslash);
    EXPECT_EQ(substringByChars(sjis, 1, 100, 0), "b" + kKanjiBackslash);
    EXPECT_EQ(substringByChars(sjis, 3, 1, 0), "");
    EXPECT_EQ(substringByChars(sjis, -1, 1, 0), kSjisA);

    const std::string utf8 = "a" + kUtf8A +
                             "\xF0\x9F\x98\x80"
                             "z";
    EXPECT_EQ(substringByChars(utf8, 1, 2, 2), kUtf8A + "\xF0\x9F\x98\x80");
    EXPECT_EQ(substringByChars(utf8, 3, 5, 2), "z");
    // A cut-off character is taken up to the end of the text.
    EXPECT_EQ(substringByChars("a\xE3\x81", 1, 1, 2), "\xE3\x81");
}

TEST(Split, PiecesBetweenSeparators) {
    struct Case {
        std::string text, separator;
        Pieces expected;
    };
    const Case cases[] = {
        {"", ",", {""}},
        {",,", ",", {"", "", ""}},
        {"a,b", ",", {"a", "b"}},
        {"a,", ",", {"a", ""}},
        {"a::b::c", "::", {"a", "b", "c"}},
        // A separator cut off by the end of the text still closes the last piece.
        {"a:", "::", {"a", ""}},
        {"a:b", "::", {"a:b"}},
        {kKanjiBackslash + "\\x", "\\", {kKanjiBackslash, "x"}},
        {"abc", "", {"abc"}},
        {std::string("a,b\0,c", 6), ",", {"a", "b"}},
    };
    for (const Case& c : cases) {
        Pieces out;
        split(c.text, out, c.separator);
        EXPECT_EQ(out, c.expected) << c.text;
    }

    Pieces kept = {"old"};
    split("x,y", kept, ",");
    EXPECT_EQ(kept, (Pieces{"old", "x", "y"})) << "split appends to the list";
}

TEST(SplitEscaped, EscapesTakeTheNextByteLiterally) {
    struct Case {
        std::string text, separator, escapes;
        Pieces expected;
    };
    const Case cases[] = {
        {"a,b\\,c", ",", "\\", {"a", "b,c"}},
        {"a\\\\,b", ",", "\\", {"a\\", "b"}},
        {"a\\", ",", "\\", {"a"}},
        {"\\,", ",", "\\", {","}},
        {"a^,b|,c,d", ",", "^|", {"a,b,c", "d"}},
        // Before a line feed the escape only drops itself; the line feed is still a separator.
        {"a\\\nb", "\n", "\\", {"a", "b"}},
        {"a\\\nb", ",", "\\", {"a\nb"}},
        // The escaped byte is one byte even when it is a lead byte: here its trail byte is
        // then read as a second escape.
        {"\\" + kKanjiBackslash + "x", ",", "\\", {"\x95x"}},
        // A trail byte equal to the escape is part of its character.
        {kKanjiBackslash + ",y", ",", "\\", {kKanjiBackslash, "y"}},
    };
    for (const Case& c : cases) {
        Pieces out;
        splitEscaped(c.text, out, c.separator, c.escapes);
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(FindChar, SkipsMultibyteCharacters) {
    std::string prefix;
    const char* path = "layer.child.leaf";
    EXPECT_EQ(findChar(path, '.', 0, &prefix), path + 5);
    EXPECT_EQ(prefix, "layer");

    const std::string sjis = kKanjiBackslash + "\\x";
    EXPECT_EQ(findChar(sjis.c_str(), '\\', 0, &prefix), sjis.c_str() + 2);
    EXPECT_EQ(prefix, kKanjiBackslash);
    // The same bytes in UTF-8: 0x95 is a lone character, so the first backslash is found.
    EXPECT_EQ(findChar(sjis.c_str(), '\\', 2), sjis.c_str() + 1);

    const char* none = "abc";
    EXPECT_EQ(findChar(none, '.', 0, &prefix), none + 3);
    EXPECT_EQ(prefix, "abc");

    // A lead byte whose trail would pass the NUL stops at the NUL.
    const char* cut = "ab\xE3";
    EXPECT_EQ(findChar(cut, '.', 2, &prefix), cut + 3);
    EXPECT_EQ(prefix, "ab\xE3");
}

TEST(Utf16, ConversionsAndRoundTrips) {
    EXPECT_EQ(sjisToUtf16(kSjisA), u"\u3042");
    EXPECT_EQ(sjisToUtf16("A" + kKanjiBackslash + "\\"), u"A\u8868\\") << "0x5C stays a backslash";
    EXPECT_EQ(sjisToUtf16("\xB1"), u"\uFF71");
    EXPECT_EQ(utf8ToUtf16(kUtf8A + "\xF0\x9F\x98\x80"), u"\u3042\U0001F600");
    EXPECT_EQ(charsetToUtf16("\xA4\xA2", 1), u"\u3042");

    const std::string sjisText = "Ver 1.0 " + kSjisA + kKanjiBackslash + "\xB1~\\\x81\x40";
    EXPECT_EQ(utf16ToSjis(sjisToUtf16(sjisText)), sjisText);
    const std::string utf8Text = "caf\xC3\xA9 " + kUtf8A + "\xF0\x9F\x98\x80";
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(utf8Text)), utf8Text);

    // Bytes that do not convert become U+FFFD and the rest still converts.
    EXPECT_EQ(sjisToUtf16("a\x81"), u"a\uFFFD");
    EXPECT_EQ(utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
    EXPECT_EQ(utf16ToUtf8(u"a\xD800"
                          "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(utf16ToSjis(u"x\U0001F600y"), "x?y");
}

}  // namespace
}  // namespace velorin
