/*
 * Exercises the INI reader through parse and its typed getters. Parsing splits the text into
 * sections of key-value pairs, trims names and values, and steps over multibyte characters by the
 * charset kind set beforehand, so a trail byte is not read as a bracket, backslash or blank.
 * Getters return the caller's default when the section or key is absent, and the number getters
 * also when the value is empty.
 */
#include "foundation/ini.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace velorin {
namespace {

CIni parsed(const std::string& text, int kind = 0) {
    CIni ini;
    ini.setCharsetKind(kind);
    ini.parse(text);
    return ini;
}

TEST(CIniTest, TypedReadsAndDefaults) {
    const CIni ini = parsed(
        "[WINDOWS]\r\n"
        "WIDTH = 1024 ; note\r\n"
        "HEIGHT=abc\r\n"
        "BOOT=\r\n"
        "FLAG=1\r\n"
        "WORD=true\r\n"
        "HUGE=99999999999\r\n"
        "NEG=  -12px\r\n");
    EXPECT_EQ(ini.getString("WINDOWS", "WIDTH"), "1024 ; note") << "comments exist only at line start";
    // getInt reads the leading number: '1024 ; note' gives 1024, the trimmed '-12px' gives -12,
    // and digits past int32 saturate at INT32_MAX.
    EXPECT_EQ(ini.getInt("WINDOWS", "WIDTH", 800), 1024);
    EXPECT_EQ(ini.getInt("WINDOWS", "HEIGHT", 600), 0) << "a non-number is 0, not the default";
    EXPECT_EQ(ini.getInt("WINDOWS", "NEG"), -12);
    EXPECT_EQ(ini.getInt("WINDOWS", "HUGE"), INT32_MAX);
    EXPECT_EQ(ini.getInt("WINDOWS", "MISSING"), 0);
    EXPECT_EQ(ini.getInt("WINDOWS", "MISSING", 600), 600);
    EXPECT_EQ(ini.getInt("WINDOWS", "BOOT", 7), 7) << "an empty number keeps the default";

    // getBool goes through the number: 1 is true, 'true' reads as 0 and so false, and an empty or
    // missing value keeps the default.
    EXPECT_TRUE(ini.getBool("WINDOWS", "FLAG"));
    EXPECT_FALSE(ini.getBool("WINDOWS", "WORD", true)) << "booleans are numbers";
    EXPECT_TRUE(ini.getBool("WINDOWS", "BOOT", true));
    EXPECT_FALSE(ini.getBool("WINDOWS", "MISSING"));
    EXPECT_TRUE(ini.getBool("NOSECTION", "FLAG", true));

    EXPECT_EQ(ini.getString("WINDOWS", "BOOT", "main.iet"), "") << "a present empty text is kept";
    EXPECT_EQ(ini.getString("WINDOWS", "MISSING", "main.iet"), "main.iet");
    EXPECT_EQ(ini.getString("NOSECTION", "WIDTH"), "");
}

TEST(CIniTest, KeyWithoutEqualsRunsOnAcrossLines) {
    // A line without '=' does not end the key: it runs through the line break to the next '=',
    // giving the key FOO, newline, WIDTH with value 5.
    const CIni ini = parsed("[W]\nFOO\nWIDTH=5\nLAST");
    EXPECT_EQ(ini.getString("W", "WIDTH", "absent"), "absent");
    EXPECT_EQ(ini.getString("W", "FOO\nWIDTH"), "5");
    EXPECT_EQ(ini.getString("W", "LAST", "absent"), "") << "a final key without '=' gets the empty value";
}

TEST(CIniTest, NamesAreCaseSensitive) {
    const CIni ini = parsed("[WINDOWS]\nwidth=1\n[windows]\nWIDTH=2\n");
    EXPECT_EQ(ini.getString("WINDOWS", "WIDTH"), "");
    EXPECT_EQ(ini.getString("WINDOWS", "width"), "1");
    EXPECT_EQ(ini.getString("windows", "WIDTH"), "2");
}

TEST(CIniTest, RepeatedSectionKeepsOnlyItsLastOccurrence) {
    // The second [W] replaces the whole earlier section, so B is gone; a repeated key keeps its
    // last value, 10.
    const CIni ini = parsed("[W]\nA=1\nB=2\n[X]\nC=3\n[W]\nA=9\nA=10\n");
    EXPECT_EQ(ini.getString("W", "A"), "10");
    EXPECT_EQ(ini.getString("W", "B", "gone"), "gone");
    EXPECT_EQ(ini.getString("X", "C"), "3");
}

TEST(CIniTest, KeysBeforeAnySectionBelongToTheEmptySection) {
    const CIni ini = parsed("A=1\n[WINDOWS]\nB=2");
    EXPECT_EQ(ini.getString("", "A"), "1");
    EXPECT_EQ(ini.getString("WINDOWS", "A", "absent"), "absent");
    EXPECT_EQ(ini.getString("WINDOWS", "B"), "2") << "a last line without a line break counts";
}

TEST(CIniTest, LeadingByteOrderMarkIsSkipped) {
    for (int kind : {0, 2}) {
        const CIni ini = parsed("\xEF\xBB\xBF[WINDOWS]\nWIDTH=1024\nHEIGHT=768\n", kind);
        EXPECT_EQ(ini.getString("WINDOWS", "WIDTH"), "1024") << kind;
        EXPECT_EQ(ini.getString("WINDOWS", "HEIGHT"), "768") << kind;
    }
    // Only a mark at the very start is one; elsewhere those bytes are ordinary text.
    const CIni ini = parsed("[W]\n\xEF\xBB\xBFK=1\n", 2);
    EXPECT_EQ(ini.getString("W", "\xEF\xBB\xBFK"), "1");
}

TEST(CIniTest, CommentsBlanksAndLineEndings) {
    const CIni ini = parsed(
        "; leading comment [X]\n"
        "  \t ;indented comment=1\r\n"
        "[S]\r\n"
        "\r\n"
        "  KEY \t=\t spaced value \r\n"
        "=lead\n"
        "]odd=2\n");
    // A line whose first non-blank is ';' is dropped whole, so the [X] inside it makes no section.
    EXPECT_EQ(ini.getSections().count("X"), 0u);
    EXPECT_EQ(ini.getString("", ";indented comment", "absent"), "absent");
    EXPECT_EQ(ini.getString("S", "KEY"), "spaced value");
    // That line has no later '=', so its key runs on into the next line up to '=2'.
    EXPECT_EQ(ini.getString("S", "=lead\n]odd"), "2") << "'=' at line start is part of the key";
}

TEST(CIniTest, EscapesAndShiftJisTrailBytes) {
    // 0x95 0x5C, 0x90 0x5B and 0x90 0x5D are kanji whose trail bytes are "\", "[" and "]".
    const CIni ini = parsed(
        "[A\x90\x5D"
        "B\x95\x5C]\n"
        "K\x95\x5C=V\x90\x5B\x95\x5C\n"
        "[E\\]F]\n"
        "K\\=Y=V\\n\n");
    // A lead byte takes its trail byte along, so 0x5D closes no section and 0x5C escapes nothing,
    // while a lone backslash escapes the next character in section names and keys.
    EXPECT_EQ(ini.getString("A\x90\x5D"
                            "B\x95\x5C",
                            "K\x95\x5C"),
              "V\x90\x5B\x95\x5C");
    EXPECT_EQ(ini.getString("E]F", "K=Y"), "V\\n") << "values have no escapes";
}

TEST(CIniTest, CharactersCutOffByTheEndStopTheScan) {
    struct Case {
        std::string text;
        int kind;
        std::string section, key, value;
    };
    // Each text stops mid-character or after a backslash; what came before stays, and a cut-off
    // key still exists with an empty value rather than being absent.
    const Case cases[] = {
        {"[S]\nK=V\x81", 0, "S", "K", "V"},   {"[S]\nK=\xE3\x81", 2, "S", "K", ""},
        {"[S]\nK\x81", 0, "S", "K", ""},      {"[S]\nKEY\\", 0, "S", "KEY", ""},
        {"[S]\nA=1\n[T\\", 0, "S", "A", "1"},
    };
    for (const Case& c : cases) {
        const CIni ini = parsed(c.text, c.kind);
        EXPECT_EQ(ini.getString(c.section, c.key, "absent"), c.value) << c.text;
    }
    // A section header cut off by the end is still created, empty.
    EXPECT_EQ(parsed("[S]\nA=1\n[T\\").getSections().count("T"), 1u);
}

TEST(CIniTest, ParseReplacesEarlierContentAndStopsAtNul) {
    CIni ini;
    ini.parse("[A]\nX=1\n");
    // The 17 bytes include the NUL and the [C] section after it; parsing stops at the NUL, and the
    // earlier [A] is dropped.
    ini.parse(std::string("[B]\nY=2\n\0[C]\nZ=3\n", 17));
    EXPECT_EQ(ini.getString("A", "X", "absent"), "absent");
    EXPECT_EQ(ini.getString("B", "Y"), "2");
    EXPECT_EQ(ini.getSections().count("C"), 0u);
}

TEST(CIniTest, TrimKeepsMultibyteCharactersWhole) {
    CIni ini;
    EXPECT_EQ(ini.trim(" \t\r\na b \r\n\t "), "a b");
    EXPECT_EQ(ini.trim(" \r\n\t"), "");
    EXPECT_EQ(ini.trim(""), "");
    // Shift_JIS 0x81 0x20 is one (broken) character: its second byte is no blank.
    EXPECT_EQ(ini.trim("x\x81 "), "x\x81 ");
    ini.setCharsetKind(2);
    // Under kind 2 the 0x81 is not paired with the following space, so the space is trimmed.
    EXPECT_EQ(ini.trim("x\x81 "), "x\x81");
}

}  // namespace
}  // namespace velorin
