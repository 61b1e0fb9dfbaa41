// The var tag's assignment and its operations on variables, texts, the clock and the platform.
#include "script/tags/var_operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "foundation/dynamic_variables.h"
#include "foundation/timer.h"
#include "script/values/file_time_format.h"
#include "script/var_test_fixture.h"

using namespace velorin;
using namespace velorin::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const char kRangeBeyondSource[] =
    "main.iet(7): positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。";
// Logged when either range attribute is negative. The cases show this check runs before the sum
// check: position -1 with length 99 gives this message, not the range one.
const char kNegativeRange[] =
    "main.iet(7): positionパラメータまたはlengthパラメータに負の値が設定されています。";

// A var carrying data assigns it and leaves the system attribute unused here: g.n survives the
// "delete". Because "5" equals the held 5, g.n keeps its integer kind and the global flag stays
// down.
TEST_F(VarTagTest, AssignmentOfAnEqualTextChangesNeitherTheKindNorTheGlobalData) {
    core->getVariables().setInt("g.n", 5);
    // Lower the flag so that only the two assignments below can raise it.
    core->getVariables().setGlobalDirty(false);
    var({{"name", "g.n"}, {"data", "5"}, {"system", "delete"}});
    EXPECT_TRUE(isInteger("g.n"));
    EXPECT_FALSE(core->getVariables().isGlobalDirty());

    // "05" reads as 5 but is a different text, so it counts as a change. It is stored as a string,
    // and because the name starts with "g." the global flag goes up.
    var({{"name", "g.n"}, {"data", "05"}});
    EXPECT_EQ(text("g.n"), "05");
    EXPECT_FALSE(isInteger("g.n"));
    EXPECT_TRUE(core->getVariables().isGlobalDirty());
}

// With local=1 only the innermost scope is searched. With no scope pushed yet, even an existing
// global reads as not found, and the 0 is written as an integer.
TEST_F(VarTagTest, VarExistWithLocalAsksOnlyTheInnermostScope) {
    core->getVariables().setString("global", "1");
    var({{"system", "var_exist"}, {"target", "global"}, {"local", "1"}, {"name", "r"}});
    EXPECT_EQ(number("r"), 0);
    EXPECT_TRUE(isInteger("r"));

    // pushScope returns the new innermost scope, so "arg" exists only there and not in the global
    // table.
    core->getVariables().pushScope()->setString("arg", "1");
    struct Case {
        const char* target;
        const char* local;
        int32_t found;
    };
    // local=1 finds only names of the scope ("arg" yes, "global" no). local=0 finds names of the
    // scope or of the global table. A name in neither gives 0.
    for (const Case& c : {Case{"arg", "1", 1}, Case{"global", "1", 0}, Case{"global", "0", 1},
                          Case{"arg", "0", 1}, Case{"missing", "0", 0}}) {
        var({{"system", "var_exist"}, {"target", c.target}, {"local", c.local}, {"name", "r"}});
        EXPECT_EQ(number("r"), c.found) << c.target << " local=" << c.local;
    }
    // The result went to the global table, not into the scope.
    EXPECT_EQ(core->getVariables().topScope()->find("r"), nullptr);
}

// The empty name erases every global-table variable except those under "s.", whatever their prefix
// ("g.", "t.", plain or array members). The pushed scope is left alone.
TEST_F(VarTagTest, DeleteWithTheEmptyNameKeepsSystemVariablesAndLocalScopes) {
    for (const char* name : {"s.kept", "g.gone", "t.gone", "gone", "arr.0"})
        core->getVariables().setString(name, "1");
    core->getVariables().pushScope()->setString("local", "1");
    var({{"system", "delete"}, {"name", ""}});
    EXPECT_TRUE(exists("s.kept"));
    for (const char* name : {"g.gone", "t.gone", "gone", "arr.0"}) EXPECT_FALSE(exists(name)) << name;
    EXPECT_NE(core->getVariables().topScope()->find("local"), nullptr);
}

// substr cuts by bytes. On bad ranges it logs exactly one line and leaves the target holding its
// old value.
TEST_F(VarTagTest, SubstrCutsBytesOrLogsAndSetsNothing) {
    struct Case {
        std::string source;
        std::string position;
        std::string length;
        std::string result;  // or the message
    };
    // Position 4 with length 0 is allowed at the end and gives the empty text. Empty position and
    // length read as 0. For "abcd", 3+2=5 exceeds 4, so that case logs the range message.
    const Case cases[] = {
        {"abcd", "1", "2", "bc"},
        {"abcd", "0", "4", "abcd"},
        {"abcd", "4", "0", ""},
        {"abcd", "", "", ""},
        // Bytes, not characters: the middle of the first of two three-byte characters.
        {"日本", "1", "2", "\x97\xA5"},
        {"abcd", "3", "2", kRangeBeyondSource},
        {"abcd", "5", "0", kRangeBeyondSource},
        // The sum is taken without overflow.
        {"abcd", "2147483647", "2147483647", kRangeBeyondSource},
        {"abcd", "-1", "1", kNegativeRange},
        {"abcd", "0", "-1", kNegativeRange},
        {"abcd", "-1", "99", kNegativeRange},
    };
    for (const Case& c : cases) {
        // Seeding "before" lets a refused case be told apart from one that writes an empty result.
        core->getVariables().setString("r", "before");
        var({{"system", "substr"},
             {"source", c.source},
             {"position", c.position},
             {"length", c.length},
             {"name", "r"}});
        // takeLog drains the fixture's log, so each case sees only the lines it caused.
        const std::vector<std::string> log = takeLog();
        // rfind from position 0 is a prefix test: only message cases begin with the script and
        // line.
        if (c.result.rfind("main.iet(7): ", 0) == 0) {
            EXPECT_THAT(log, ElementsAre(c.result)) << c.position << "+" << c.length;
            EXPECT_EQ(text("r"), "before");
        } else {
            EXPECT_THAT(log, IsEmpty());
            EXPECT_EQ(text("r"), c.result) << c.position << "+" << c.length;
        }
    }
}

// find gives the byte offset of the first match, or -1 when there is none. An empty needle gives 0
// even in an empty source. "本" comes after a three-byte "日", so it sits at 3. "bc" in "abcbc"
// gives the first match, at 1.
TEST_F(VarTagTest, FindAndLengthCountBytes) {
    struct Case {
        std::string string;
        std::string source;
        int32_t at;
    };
    for (const Case& c : {Case{"c", "abc", 2}, Case{"d", "abc", -1}, Case{"", "abc", 0}, Case{"", "", 0},
                          Case{"本", "日本", 3}, Case{"bc", "abcbc", 1}}) {
        var({{"system", "find"}, {"string", c.string}, {"source", c.source}, {"name", "r"}});
        EXPECT_EQ(number("r"), c.at) << c.string << " in " << c.source;
    }
    // length counts bytes, not characters: these four bytes give 4, stored as an integer.
    var({{"system", "length"}, {"source", "\x93\xfa\x96\x7b"}, {"name", "n"}});
    EXPECT_EQ(number("n"), 4);
    EXPECT_TRUE(isInteger("n"));
}

// implode joins a.0 up to a.(size-1). The missing a.1 joins as empty text and the integer a.2 as
// "7". With delimiter "--" that is "x" + "--" + "" + "--" + "7" = "x----7". The default delimiter
// is ",".
TEST_F(VarTagTest, ImplodeJoinsUpToTheCountAndRefusesACountNoScriptCanFill) {
    core->getVariables().setInt("a.size", 3);
    core->getVariables().setString("a.0", "x");
    core->getVariables().setInt("a.2", 7);
    struct Case {
        CScriptBlock::Attributes extra;
        std::string joined;
    };
    for (const Case& c :
         {Case{{}, "x,,7"}, Case{{{"delimiter", ""}}, "x7"}, Case{{{"delimiter", "--"}}, "x----7"}}) {
        CScriptBlock::Attributes attributes{{"system", "implode"}, {"source", "a"}, {"name", "r"}};
        attributes.insert(c.extra.begin(), c.extra.end());
        var(attributes);
        EXPECT_EQ(text("r"), c.joined);
    }

    // A negative count joins nothing and still writes the empty text; it is not refused.
    core->getVariables().setInt("a.size", -4);
    var({{"system", "implode"}, {"source", "a"}, {"name", "r"}});
    EXPECT_EQ(text("r"), "");

    // 2147483647 elements is refused with a log line, and no variable is created.
    core->getVariables().setInt("a.size", 2147483647);
    var({{"system", "implode"}, {"source", "a"}, {"name", "big"}});
    EXPECT_FALSE(exists("big"));
    EXPECT_THAT(takeLog(), ElementsAre("main.iet(7): [var system=\"implode\"] 配列の要素数が多すぎます。"));

    // Without "source" nothing happens, not even the empty result.
    var({{"system", "implode"}, {"name", "none"}});
    EXPECT_FALSE(exists("none"));
}

// explode splits at the delimiter (default ",") and honours an escape character (default
// backslash). An empty source still gives one empty part, and an empty delimiter gives the whole
// source. An empty escape turns escaping off, so the backslash stays in the part.
TEST_F(VarTagTest, ExplodeWritesThePartsOfTheEscapedSplit) {
    struct Case {
        CScriptBlock::Attributes attributes;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {{{"source", "a\\,b,c"}}, {"a,b", "c"}},
        {{{"source", ""}}, {""}},
        {{{"source", "a::b"}, {"delimiter", "::"}}, {"a", "b"}},
        {{{"source", "a,b"}, {"delimiter", ""}}, {"a,b"}},
        {{{"source", "p\\,q"}, {"escape", ""}}, {"p\\", "q"}},
        {{{"source", "p|,q"}, {"escape", "|"}}, {"p,q"}},
        // The Shift_JIS character 0x95 0x5C ends in a backslash byte that is no escape.
        {{{"source", "\x95\x5C,x"}}, {"\x95\x5C", "x"}},
    };
    for (const Case& c : cases) {
        // The cases hold only the source, delimiter and escape; the operation and the target are
        // added here.
        CScriptBlock::Attributes attributes = c.attributes;
        attributes["system"] = "explode";
        attributes["name"] = "p";
        var(attributes);
        // ASSERT ends the test on a wrong count, because the part checks below would otherwise
        // compare leftovers of an earlier case.
        ASSERT_EQ(number("p.size"), static_cast<int32_t>(c.parts.size())) << c.attributes.at("source");
        EXPECT_TRUE(isInteger("p.size"));
        for (size_t i = 0; i < c.parts.size(); ++i) {
            EXPECT_EQ(text("p." + std::to_string(i)), c.parts[i]) << c.attributes.at("source");
            EXPECT_FALSE(isInteger("p." + std::to_string(i)));
        }
    }
}

// A fixed seed makes every run draw the same sequence, so the coverage checks below cannot fail by
// chance from one run to the next.
TEST_F(VarTagTest, RandomDrawsEveryValueOfItsRangeAndNothingElse) {
    core->getRandomEngine().seed(1);
    // Runs the random operation count times with the given bounds and returns the distinct values
    // seen.
    auto draws = [&](const CScriptBlock::Attributes& bounds, int count) {
        std::set<int32_t> seen;
        CScriptBlock::Attributes attributes = bounds;
        attributes["system"] = "random";
        attributes["name"] = "r";
        for (int i = 0; i < count; ++i) {
            var(attributes);
            seen.insert(number("r"));
        }
        return seen;
    };

    EXPECT_EQ(draws({{"min", "1"}, {"max", "6"}}, 600), (std::set<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(draws({{"min", "-7"}, {"max", "-7"}}, 5), (std::set<int32_t>{-7}));
    // An absent bound reads 0.
    EXPECT_EQ(draws({{"min", "-2"}}, 200), (std::set<int32_t>{-2, -1, 0}));

    // With neither bound given, the draws stay within 0..65535 and come near the top. That differs
    // from a single absent bound, which reads as 0.
    const std::set<int32_t> plain = draws({}, 2000);
    EXPECT_GE(*plain.begin(), 0);
    EXPECT_LE(*plain.rbegin(), 65535);
    EXPECT_GT(*plain.rbegin(), 60000);

    // A range wider than one draw of 16 bits still reaches both of its ends' halves.
    const std::set<int32_t> wide = draws({{"min", "-2147483648"}, {"max", "2147483647"}}, 200);
    // Values beyond ±1000000 show that the full 32-bit range is reached, not only a 16-bit slice
    // of it.
    EXPECT_LT(*wide.begin(), -1000000);
    EXPECT_GT(*wide.rbegin(), 1000000);
    EXPECT_THAT(takeLog(), IsEmpty());

    // When max is below min, the operation logs and leaves the existing "kept" text untouched.
    core->getVariables().setString("kept", "x");
    var({{"system", "random"}, {"min", "5"}, {"max", "2"}, {"name", "kept"}});
    EXPECT_EQ(text("kept"), "x");
    EXPECT_THAT(takeLog(), ElementsAre("main.iet(7): [var system=\"random\"] "
                                       "maxパラメータにminパラメータより小さい値が設定されています。"));
}

// date writes year through second as integer members of d. unixtime writes the seconds since the
// epoch into u, which must fall between the two clock readings taken around the calls.
TEST_F(VarTagTest, DateAndUnixtimeWriteIntegersOfTheClock) {
    const std::time_t before = std::time(nullptr);
    var({{"system", "date"}, {"name", "d"}});
    var({{"system", "unixtime"}, {"name", "u"}});
    const std::time_t after = std::time(nullptr);

    for (const char* member : {"d.year", "d.month", "d.day", "d.hour", "d.minute", "d.second", "u"}) {
        EXPECT_TRUE(isInteger(member)) << member;
    }
    int year, month, day, hour, minute, second;
    getLocalDateTime(year, month, day, hour, minute, second);
    // A tolerance of 1 allows for the year changing between the var call and this reading.
    EXPECT_NEAR(number("d.year"), year, 1);
    EXPECT_GE(number("d.month"), 1);
    EXPECT_LE(number("d.month"), 12);
    EXPECT_GE(number("d.day"), 1);
    EXPECT_LE(number("d.hour"), 23);
    EXPECT_GE(number("u"), static_cast<int32_t>(before));
    EXPECT_LE(number("u"), static_cast<int32_t>(after));
}

// Each operation writes text: base64 of raw bytes, and url_encode turning a space into %20.
// url_decode reads "+" as a space and %41 as "A".
TEST_F(VarTagTest, OsAndTheEncodersWriteTexts) {
    var({{"system", "os"}, {"name", "os"}});
    EXPECT_EQ(text("os"), "windows");
    var({{"system", "base64_encode"}, {"source", "ab\xff"}, {"name", "b"}});
    EXPECT_EQ(text("b"), "YWL/");
    var({{"system", "url_encode"}, {"source", "a b"}, {"name", "u"}});
    EXPECT_EQ(text("u"), "a%20b");
    var({{"system", "url_decode"}, {"source", "a+b%41"}, {"name", "u"}});
    EXPECT_EQ(text("u"), "a bA");
    // Keys shorter than the digest give nothing.
    var({{"system", "hmac_sha1_base64"}, {"key", "0123456789abcdefghi"}, {"message", "m"}, {"name", "h"}});
    EXPECT_EQ(text("h"), "");
    EXPECT_FALSE(isInteger("h"));
}

// Each numeric reference, decimal or x/X hex, becomes one 16-bit unit written as UTF-8. For
// example, 65601 minus 65536 is 65, so "A". The over-long decimal comes out as U+FFFF. 128 needs
// two UTF-8 bytes.
TEST(CharacterReferences, DecodeEachNumericReferenceAsOneUtf16Unit) {
    struct Case {
        std::string text;
        std::string decoded;
    };
    const Case cases[] = {
        {"&#65;", "A"},
        {"&#x3042;", "\xE3\x81\x82"},
        {"&#X3042;", "\xE3\x81\x82"},
        {"&#128;", "\xC2\x80"},
        // The byte after the digits ends the reference whatever it is; the end of the text ends the scan.
        {"&#65 x", "Ax"},
        {"&#65", "A"},
        {"&#65;;", "A;"},
        // Reduced to 16 bits.
        {"&#65601;", "A"},
        {"&#99999999999999999999;", "\xEF\xBF\xBF"},
        // Not a reference: kept as written.
        {"&#;", "&#;"},
        {"&#x;", "&#x;"},
        {"&#xg;", "&#xg;"},
        {"a&b#c&", "a&b#c&"},
        {"&&#66;", "&B"},
        // A lone surrogate has no UTF-8 form; the code 0 would end the text early.
        {"&#xD800;", "\xEF\xBF\xBD"},
        {"a&#0;b", "ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(characterReferencesToUtf8(c.text), c.decoded) << c.text;
}

// 5 March 2014, 07:08:09 local time.
std::tm fixedLocalTime() {
    std::tm time{};
    time.tm_year = 2014 - 1900;
    // tm_mon counts from 0, so 2 is March.
    time.tm_mon = 2;
    time.tm_mday = 5;
    time.tm_hour = 7;
    time.tm_min = 8;
    time.tm_sec = 9;
    // -1 lets mktime decide whether daylight saving applies to this local time.
    time.tm_isdst = -1;
    return time;
}

// The empty format gives the default "yyyy/MM/dd hh:mm:ss". Each field is replaced once, by its
// long token when present, otherwise by its short one. So in "MM/M" only "MM" becomes 03, and in
// "yyyy yy" only "yyyy" becomes 2014.
TEST(DateFormat, ReplacesEachPairByItsLongOrElseItsShortToken) {
    std::tm time = fixedLocalTime();
    struct Case {
        std::string format;
        std::string text;
    };
    for (const Case& c : {Case{"", "2014/03/05 07:08:09"}, Case{"yy-M-d h:m:s", "14-3-5 7:8:9"},
                          Case{"MM/M", "03/M"}, Case{"yyyy yy", "2014 yy"}, Case{"written", "written"},
                          // Shift_JIS text between the tokens.
                          Case{"hh\x8E\x9Emm\x95\xAA",
                               "07\x8E\x9E"
                               "08\x95\xAA"}}) {
        EXPECT_EQ(formatDateTime(c.format, time), c.text) << c.format;
    }
    // The short year still pads to two digits (2005 gives "05"), while the short hour shows 23 in
    // full.
    time.tm_year = 2005 - 1900;
    time.tm_hour = 23;
    EXPECT_EQ(formatDateTime("yy h", time), "05 23");
}

// A fresh save directory and game directory; the game directory is current.
class FileTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The steady-clock count makes the directory name differ between runs.
        root_ =
            std::filesystem::temp_directory_path() /
            ("velorin-vartag-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(root_ / "save");
        std::filesystem::create_directories(root_ / "game");
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(root_ / "game");
        // The singleton is released first, so these two paths are set on a fresh instance;
        // TearDown releases it again.
        CDynamicVariables::releaseInstance();
        CDynamicVariables::getInstance().set("SaveDataPath", (root_ / "save").string());
        CDynamicVariables::getInstance().set("GameDataPath", (root_ / "game").string());
    }
    void TearDown() override {
        // The previous directory is restored before the tree is removed, so later tests run where
        // they started.
        std::filesystem::current_path(previous_);
        CDynamicVariables::releaseInstance();
        std::filesystem::remove_all(root_);
    }

    std::filesystem::path root_;
    std::filesystem::path previous_;
};

TEST_F(FileTimeTest, FormatsTheLastWriteTimeOfASaveDirectoryFile) {
    const std::filesystem::path slot = root_ / "save" / "slot.dat";
    std::ofstream(slot) << "slot";
    std::tm local = fixedLocalTime();
    // mktime reads the tm as local time. The time is then carried to the file clock, so the file
    // reads 07:08:09 local.
    const auto written = std::chrono::system_clock::from_time_t(std::mktime(&local));
    std::filesystem::last_write_time(slot, std::chrono::file_clock::from_sys(written));

    CVelorinVariables store;
    // false means success here: the time is written in the default format.
    EXPECT_FALSE(formatFileTime(store, "g.when", "slot.dat", ""));
    EXPECT_EQ(store.getString("g.when"), "2014/03/05 07:08:09");
    // Restored, not assigned: the global data is not marked for rewriting.
    EXPECT_FALSE(store.isGlobalDirty());
    EXPECT_EQ(std::filesystem::current_path(), root_ / "game");

    store.setString("g.when", "kept");
    // A missing file returns true, leaves the old value, and changes the current directory no more
    // than success does.
    EXPECT_TRUE(formatFileTime(store, "g.when", "missing.dat", ""));
    EXPECT_EQ(store.getString("g.when"), "kept");
    EXPECT_EQ(std::filesystem::current_path(), root_ / "game");
}

// The name may come from a save: only a file of the save folder gives its time, named relative to it
// or by the folder's own path. Anything else is refused (and says why), a link out of the folder too.
TEST_F(FileTimeTest, OnlyFilesOfTheSaveFolderGiveATime) {
    std::ofstream(root_ / "save" / "slot.dat") << "slot";
    std::ofstream(root_ / "outside.dat") << "outside";
    std::filesystem::create_symlink(root_ / "outside.dat", root_ / "save" / "out.dat");
    CVelorinVariables store;
    for (const std::string& name : {std::string("../outside.dat"), (root_ / "outside.dat").string(),
                                    std::string("/etc/hostname"), std::string("..\\game\\x.dat")}) {
        SCOPED_TRACE(name);
        const char* refused = nullptr;
        EXPECT_TRUE(formatFileTime(store, "g.when", name, "", &refused));
        EXPECT_NE(refused, nullptr);
    }
    // Starting non-null shows that the call itself writes null into the reason.
    const char* refused = "before";
    // The link inside the folder also fails, yet it clears the reason to null, and no variable is
    // created.
    EXPECT_TRUE(formatFileTime(store, "g.when", "out.dat", "", &refused));
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(store.find("g.when"), nullptr);

    // The folder's own full path is accepted, and the "yyyy" format yields a non-empty year.
    EXPECT_FALSE(formatFileTime(store, "g.when", (root_ / "save" / "slot.dat").string(), "yyyy", &refused));
    EXPECT_EQ(refused, nullptr);
    EXPECT_FALSE(store.getString("g.when").empty());
}

}  // namespace
