// The one form names are compared in: by characters of the game's charset, so that a multibyte
// character's trail byte is never a separator or a letter, and two names equal only when the OS and
// the script loader would take them for the same file.
#include "foundation/name_key.h"

#include <gtest/gtest.h>

#include "foundation/text.h"

namespace velorin {
namespace {

struct KeyCase {
    const char* name;
    int charset;
    const char* key;
};

TEST(NameKeyTest, FoldsLettersAndSeparatorsOfSingleBytesOnly) {
    const KeyCase cases[] = {
        {"Chapter\\One.IET", kCharsetShiftJis, "chapter\\one.iet"},
        {"a/b/c.iet", kCharsetShiftJis, "a\\b\\c.iet"},
        {".\\.\\main.iet", kCharsetShiftJis, "main.iet"},
        {"./save/", kCharsetShiftJis, "save"},
        {"save\\\\", kCharsetShiftJis, "save"},
        // ソ (83 5C) ends in the byte of '\': it stays, and the name keeps its last character.
        {"\x83\x5c", kCharsetShiftJis, "\x83\x5c"},
        {"dir\\\x83\x5c\\", kCharsetShiftJis, "dir\\\x83\x5c"},
        // ア (83 41): a trail byte in the range of 'A' is not folded.
        {"\x83\x41.IET", kCharsetShiftJis, "\x83\x41.iet"},
        // Half-width katakana are single bytes.
        {"\xb1\xb2.iet", kCharsetShiftJis, "\xb1\xb2.iet"},
        // In UTF-8 no byte of a multibyte character is a separator or a letter anyway.
        {"Dir/\xe3\x82\xbd.IET", kCharsetUtf8, "dir\\\xe3\x82\xbd.iet"},
        // A lead byte cut off at the end is kept as it is.
        {"x\x83", kCharsetShiftJis, "x\x83"},
        {"", kCharsetShiftJis, ""},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(nameKey(c.name, c.charset), c.key) << c.name;
}

// Names that a byte-wise folding would merge stay apart.
TEST(NameKeyTest, NamesThatDifferInACharacterNeverCompareEqual) {
    const std::pair<const char*, const char*> apart[] = {
        {"\x83\x5c", "\x83"},     {"\x83\x5c.iet", "\x83.iet"},     {"\x83\x5c\\x", "\x83\\x"},
        {"\x83\x41", "\x83\x61"}, {"\x83\x5a.iet", "\x83\x7a.iet"},
    };
    for (const auto& [one, other] : apart)
        EXPECT_NE(nameKey(one, kCharsetShiftJis), nameKey(other, kCharsetShiftJis)) << one << " / " << other;
}

// The OS turns both codes of such a character into one file, so they are one name: in the code it
// gives back, whichever the game wrote.
TEST(NameKeyTest, TwoCodesOfOneCharacterAreOneName) {
    const std::pair<const char*, const char*> same[] = {
        // 纊: an NEC-selected IBM extension and the IBM extension.
        {"\xed\x40.txt", "\xfa\x5c.TXT"},
        // ∵ in the NEC special row and in JIS X 0208.
        {"dir\\\x87\x9a", "DIR/\x81\xe6"},
        // Ⅰ in the IBM extension and in the NEC special row.
        {"\xfa\x4a.iet", "\x87\x54.iet"},
        // ￢ in three places.
        {"\xee\xf9", "\x81\xca"},
        {"\xfa\x54", "\x81\xca"},
    };
    for (const auto& [one, other] : same) {
        EXPECT_EQ(nameKey(one, kCharsetShiftJis), nameKey(other, kCharsetShiftJis)) << one << " / " << other;
        // The form is the one the OS gives back: the same as the other spelling's, not a third.
        EXPECT_EQ(nameKey(other, kCharsetShiftJis),
                  nameKey(nameKey(other, kCharsetShiftJis), kCharsetShiftJis));
    }
    EXPECT_EQ(nameKey("\xed\x40", kCharsetShiftJis), "\xfa\x5c");
    EXPECT_EQ(nameKey("\x87\x9a", kCharsetShiftJis), "\x81\xe6");
    // A UTF-8 name is the OS's form already.
    EXPECT_EQ(nameKey("\xe7\xba\x8a", kCharsetUtf8), "\xe7\xba\x8a");
}

}  // namespace
}  // namespace velorin
