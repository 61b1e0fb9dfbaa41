// The one form names are compared in: by characters of the game's charset, so that a multibyte
// character's trail byte is never a separator or a letter, and two names equal only when the OS and
// the script loader would take them for the same file.
#include "foundation/name_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        // Lexically normal, as the OS takes the name: empty and "." levels count for nothing.
        {"sub//x", kCharsetShiftJis, "sub\\x"},
        {"Sub/./X", kCharsetShiftJis, "sub\\x"},
        {"a\\.\\\\b/./", kCharsetUtf8, "a\\b"},
        {"/abs//x", kCharsetUtf8, "\\abs\\x"},
        {"./.", kCharsetUtf8, ""},
        {"a/../b", kCharsetUtf8, "a\\..\\b"},
        {"\x83\x5c//x", kCharsetShiftJis, "\x83\x5c\\x"},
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
        // A lead byte followed by no trail byte of its charset is a byte of its own: what follows
        // folds and splits as the file system takes it. In UTF-8 that is every ASCII byte after a
        // lead from F0 to FF, which announces up to 7 trail bytes.
        {"C\xff\xff.dlL.", kCharsetUtf8, "c\xff\xff.dll."},
        {"\xfd/X.IET", kCharsetUtf8, "\xfd\\x.iet"},
        {"\xf0\x9f.SO", kCharsetUtf8, "\xf0\x9f.so"},
        {"\xf4\x8f\xbf\xbf.IET", kCharsetUtf8, "\xf4\x8f\xbf\xbf.iet"},
        {"\xe3\x82\xbd\xbd.IET", kCharsetUtf8, "\xe3\x82\xbd\xbd.iet"},
        {"\xff/", kCharsetUtf8, "\xff"},
        // An EUC-JP trail byte is 0xA1..0xFE, never ASCII.
        {"\xa4\xa2.IET", kCharsetEucJp, "\xa4\xa2.iet"},
        {"\xa4/X.IET", kCharsetEucJp, "\xa4\\x.iet"},
        // A Shift_JIS lead byte before a byte that is no trail ('/' and '.' are none).
        {"\x83/X", kCharsetShiftJis, "\x83\\x"},
        {"", kCharsetShiftJis, ""},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(nameKey(c.name, c.charset), c.key) << c.name;
}

// A separator splits wherever it is a character of its own: never as a Shift_JIS trail byte, always in
// UTF-8, whatever lead byte stands before it.
TEST(NameKeyTest, LevelsSplitAtSeparatorsThatAreCharacters) {
    struct LevelCase {
        const char* name;
        int charset;
        std::vector<std::string> levels;
    };
    const LevelCase cases[] = {
        {"a//b", kCharsetShiftJis, {"a", "", "b"}},
        {"\x83\x5c\\x", kCharsetShiftJis, {"\x83\x5c", "x"}},
        {"\x83/x", kCharsetShiftJis, {"\x83", "x"}},
        {"\xff\xff/.ini/", kCharsetUtf8, {"\xff\xff", ".ini", ""}},
        {"x\xfd/y.LUA", kCharsetUtf8, {"x\xfd", "y.LUA"}},
        {"\xe3\x82\xbd/x", kCharsetUtf8, {"\xe3\x82\xbd", "x"}},
        {"\xa4\xa2\\\xa4/x", kCharsetEucJp, {"\xa4\xa2", "\xa4", "x"}},
    };
    for (const LevelCase& c : cases) EXPECT_EQ(nameLevels(c.name, c.charset), c.levels) << c.name;
    // Text keeps its own scan: there a UTF-8 lead byte announces its trail bytes, whatever they are.
    int trail = 0;
    EXPECT_TRUE(isLeadByte(0xff, &trail, kCharsetUtf8));
    EXPECT_EQ(trail, 7);
    EXPECT_EQ(getCharBytePosition("\xff\xff/.ini", 2, kCharsetUtf8), 3);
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
