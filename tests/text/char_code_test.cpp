#include "text/char_code.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/unicode.h"

namespace velorin {
namespace {

TEST(CharCode, OneCharacterAtTheStartOfTheText) {
    struct Case {
        std::string text;
        int encoding;
        uint16_t code;
    };
    const Case cases[] = {
        {"A", 0, 0x41},
        {"A", 1, 0x41},
        {"A", 2, 0x41},
        {"\x82\xA0rest", 0, 0x82A0},      // あ in Shift_JIS
        {"\xA4\xA2", 1, 0xA4A2},          // あ in EUC-JP
        {"\xB1", 0, 0xB1},                // half-width katakana: one byte
        {"\xE3\x81\x82xyz", 2, 0x3042},   // あ in UTF-8
        {"\xF0\x9F\x98\x80", 2, 0xD83D},  // beyond the BMP: the high surrogate
        // A lead byte at the end of the text is read alone, never past it.
        {std::string("\x82", 1), 0, 0x82},
        {"\xE3\x81", 2, 0xFFFD},
        {"", 0, 0},
        {"A", 3, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getCharCode(c.text, c.encoding), c.code) << c.text << " in " << c.encoding;
    }
}

TEST(CharCode, MalformedUtf8GoesTheConvertersWay) {
    for (const std::string text : {"\xC0\x80", "\xED\xA0\x80", "\x80", "\xE3\x41\x42", "\xF4\x90\x80\x80"}) {
        const std::u16string units = utf8ToUtf16(text.substr(0, text[0] == '\xE3' ? 3 : text.size()));
        EXPECT_EQ(getCharCode(text, 2), units.empty() ? 0 : units[0]) << text;
    }
}

TEST(CharCode, ShiftJisCodesAsUnicode) {
    EXPECT_EQ(codeToUnicode(0x82A0, 0), U'\u3042');
    EXPECT_EQ(codeToUnicode(0x8140, 0), U'\u3000');
    EXPECT_EQ(codeToUnicode(0x889F, 0), U'\u4E9C');  // 亜
    // Half-width katakana through CP932, not as Latin-1.
    EXPECT_EQ(codeToUnicode(0xB1, 0), U'\uFF71');
    EXPECT_EQ(codeToUnicode(0xA1, 0), U'\uFF61');
    EXPECT_EQ(codeToUnicode(0xDF, 0), U'\uFF9F');
    EXPECT_EQ(codeToUnicode(0x41, 0), U'A');
    // UTF-8 and EUC-JP codes go as they come.
    EXPECT_EQ(codeToUnicode(0x3042, 2), U'\u3042');
    EXPECT_EQ(codeToUnicode(0xB1, 2), U'\u00B1');
    EXPECT_EQ(codeToUnicode(0xA4A2, 1), char32_t(0xA4A2));
}

}  // namespace
}  // namespace velorin
