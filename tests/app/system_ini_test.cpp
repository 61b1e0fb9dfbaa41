/*
 * Checks that loading system.ini fills the shared settings store under "ini." names and returns
 * typed engine settings that agree with it. Each fixture case writes the bytes into a scratch
 * folder, makes that folder current for the call to loadSystemIni, keeps the typed result in
 * typed_ and reads the rest back through the store's getInstance. The cases cover defaults, every
 * key, empty and non-numeric values, case and section rules, the byte order mark and the two text
 * encodings. Two standalone tests check the UTF-8 detector and the merge into a caller's own
 * store.
 */
#include "app/system_ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "foundation/dynamic_variables.h"
#include "foundation/ini.h"
#include "foundation/pack_file.h"
#include "foundation/unicode.h"
#include "support/settings_test.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

class SystemIniTest : public testing::SettingsTest {
protected:
    // Writes system.ini (unless `bytes` is null) and loads it from the folder.
    CDynamicVariables& load(const char* bytes) {
        // A null pointer writes nothing, so the missing-file and unreadable-file cases load
        // whatever the folder already holds at that path.
        if (bytes) dir_.write("system.ini", bytes);
        // The guard restores the previous current directory when load returns, so the relative
        // name system.ini resolves inside dir_ only during this call.
        testing::CurrentDirectory cd(dir_.path());
        typed_ = loadSystemIni();
        return CDynamicVariables::getInstance();
    }

    CEngineSettings typed_;
};

// These are the values the store holds when [WINDOWS] sets nothing. The empty-value and odd-value
// tests below also expect 800, 600, -1 and "main.iet" to survive.
void expectDefaults(const CDynamicVariables& s) {
    EXPECT_EQ(s.getInt("ini.Width"), 800);
    EXPECT_EQ(s.getInt("ini.Height"), 600);
    EXPECT_FALSE(s.getBool("ini.SideCut"));
    EXPECT_EQ(s.getString("ini.SidePicture"), "");
    EXPECT_EQ(s.getInt("ini.SurfaceCacheSize"), 0);
    EXPECT_EQ(s.getInt("ini.FontCacheSize"), 0);
    EXPECT_EQ(s.getString("ini.Boot"), "main.iet");
    EXPECT_EQ(s.getString("ini.Charset"), "Shift_JIS");
    EXPECT_EQ(s.getInt("ini.DebugMode"), 0);
    EXPECT_EQ(s.getInt("ini.DebugLevel"), 0);
    EXPECT_FALSE(s.getBool("ini.ScreenSaver"));
    EXPECT_EQ(s.getString("ini.ScreenSaverTitle"), "");
    EXPECT_EQ(s.getString("ini.SavePath"), "");
    EXPECT_EQ(s.getInt("ini.SavePathCSIDL"), -1);
    EXPECT_FALSE(s.getBool("ini.Frameless"));
    EXPECT_FALSE(s.getBool("ini.Resizable"));
    EXPECT_FALSE(s.getBool("ini.FixedAspectRatio"));
    EXPECT_FALSE(s.getBool("ini.ForceSoftwareRender"));
}

TEST_F(SystemIniTest, MissingFileLeavesEveryDefault) {
    expectDefaults(load(nullptr));
    // The typed settings start from the same defaults.
    EXPECT_EQ(typed_, CEngineSettings{});
}

TEST_F(SystemIniTest, UnreadableFileLeavesEveryDefault) {
    // A folder named system.ini exists but cannot be read as a file. Loading must then fail
    // quietly and keep each default.
    std::filesystem::create_directory(dir_.path() / "system.ini");
    expectDefaults(load(nullptr));
}

TEST_F(SystemIniTest, EveryKeyFillsItsSetting) {
    // Lines end in CRLF, and string values such as "start.iet" must come back without the carriage
    // return.
    const CDynamicVariables& s = load(
        "[WINDOWS]\r\n"
        "WIDTH=1024\r\nHEIGHT=768\r\nSIDECUT=1\r\nSIDE_PICTURE=side.png\r\n"
        "SURFACE_CACHE_SIZE=64\r\nFONT_CACHE_SIZE=8\r\nBOOT=start.iet\r\nCHARSET=utf-8\r\n"
        "DEBUG_MODE=1\r\nDEBUG_LEVEL=3\r\nSCREEN_SAVER=1\r\nSCREEN_SAVER_TITLE=Saver\r\n"
        "SAVEPATH=save\r\nSAVEPATH_CSIDL=5\r\nFRAMELESS=1\r\nRESIZABLE=1\r\n"
        "FIXED_ASPECT_RATIO=1\r\nFORCE_SOFTWARE_RENDER=1\r\n");
    EXPECT_EQ(s.getInt("ini.Width"), 1024);
    EXPECT_EQ(s.getInt("ini.Height"), 768);
    EXPECT_TRUE(s.getBool("ini.SideCut"));
    EXPECT_EQ(s.getString("ini.SidePicture"), "side.png");
    EXPECT_EQ(s.getInt("ini.SurfaceCacheSize"), 64);
    EXPECT_EQ(s.getInt("ini.FontCacheSize"), 8);
    EXPECT_EQ(s.getString("ini.Boot"), "start.iet");
    EXPECT_EQ(s.getString("ini.Charset"), "utf-8");
    EXPECT_EQ(s.getInt("ini.DebugMode"), 1);
    EXPECT_EQ(s.getInt("ini.DebugLevel"), 3);
    EXPECT_TRUE(s.getBool("ini.ScreenSaver"));
    EXPECT_EQ(s.getString("ini.ScreenSaverTitle"), "Saver");
    EXPECT_EQ(s.getString("ini.SavePath"), "save");
    EXPECT_EQ(s.getInt("ini.SavePathCSIDL"), 5);
    EXPECT_TRUE(s.getBool("ini.Frameless"));
    EXPECT_TRUE(s.getBool("ini.Resizable"));
    EXPECT_TRUE(s.getBool("ini.FixedAspectRatio"));
    EXPECT_TRUE(s.getBool("ini.ForceSoftwareRender"));

    // EXPECT_EQ compares the whole struct. A key that reaches the store but not its typed member
    // fails here even though the store checks above pass.
    CEngineSettings expected;
    expected.width = 1024;
    expected.height = 768;
    expected.sideCut = true;
    expected.sidePicture = "side.png";
    expected.surfaceCacheSize = 64;
    expected.fontCacheSize = 8;
    expected.bootScript = "start.iet";
    expected.charset = "utf-8";
    expected.debugMode = 1;
    expected.debugLevel = 3;
    expected.screenSaver = true;
    expected.screenSaverTitle = "Saver";
    expected.savePath = "save";
    expected.savePathCsidl = 5;
    expected.frameless = true;
    expected.resizable = true;
    expected.fixedAspectRatio = true;
    expected.forceSoftwareRender = true;
    EXPECT_EQ(typed_, expected);
}

TEST_F(SystemIniTest, SoftwareIsRequestedByTheSwitchOrTheSetting) {
    struct Case {
        bool fsrSwitch;
        const char* ini;
        bool requested;
    };
    const Case cases[] = {{false, "[WINDOWS]\n", false},
                          {true, "[WINDOWS]\n", true},
                          {false, "[WINDOWS]\nFORCE_SOFTWARE_RENDER=1\n", true},
                          {true, "[WINDOWS]\nFORCE_SOFTWARE_RENDER=1\n", true}};
    for (const Case& c : cases) {
        // The store is a singleton that outlives each iteration. Releasing it drops the previous
        // case's arguments and ini values before this case sets its own.
        CDynamicVariables::releaseInstance();
        std::map<std::string, std::string> arguments;
        // Only the presence of the "fsr" key acts as the switch; its value is left empty.
        if (c.fsrSwitch) arguments["fsr"] = "";
        CDynamicVariables::getInstance().set("ApplicationArguments", arguments);
        load(c.ini);
        EXPECT_EQ(typed_.softwareSwitch, c.fsrSwitch) << c.ini;
        // Requested is the switch OR the setting, so only the first case, with neither, expects
        // false.
        EXPECT_EQ(typed_.isSoftwareRequested(), c.requested) << "switch " << c.fsrSwitch << ", " << c.ini;
    }
}

TEST_F(SystemIniTest, OnlyTheGivenKeysChange) {
    // WIDTH=1024 has no trailing newline and must still read as 1024, while the keys not given
    // keep their defaults.
    const CDynamicVariables& s = load("[WINDOWS]\nWIDTH=1024");
    EXPECT_EQ(s.getInt("ini.Width"), 1024);
    EXPECT_EQ(s.getInt("ini.Height"), 600);
    EXPECT_EQ(s.getString("ini.Boot"), "main.iet");
}

TEST_F(SystemIniTest, EmptyValuesKeepNumbersButEmptyTexts) {
    // An empty numeric value keeps its default (800, -1, false). An empty text value replaces
    // "main.iet" with "".
    const CDynamicVariables& s = load("[WINDOWS]\nWIDTH=\nSAVEPATH_CSIDL=\nRESIZABLE=\nBOOT=\n");
    EXPECT_EQ(s.getInt("ini.Width"), 800);
    EXPECT_EQ(s.getInt("ini.SavePathCSIDL"), -1);
    EXPECT_FALSE(s.getBool("ini.Resizable"));
    EXPECT_EQ(s.getString("ini.Boot"), "");
}

TEST_F(SystemIniTest, NumbersAreReadLikeAtoi) {
    // A trailing comment is part of the value; only the leading digits count. Booleans are
    // numbers, so "true" is false.
    const CDynamicVariables& s =
        load("[WINDOWS]\nHEIGHT = 720 ; note\nDEBUG_LEVEL=abc\nSIDECUT=true\nFRAMELESS=2\n");
    // "HEIGHT = 720 ; note" gives 720 once the spaces around it are trimmed and the digits stop at
    // the space. "abc" has no leading digits, so it gives 0.
    EXPECT_EQ(s.getInt("ini.Height"), 720);
    EXPECT_EQ(s.getInt("ini.DebugLevel"), 0);
    EXPECT_FALSE(s.getBool("ini.SideCut"));
    // Any nonzero number counts as true, so 2 sets Frameless.
    EXPECT_TRUE(s.getBool("ini.Frameless"));
}

TEST_F(SystemIniTest, NonPositiveWindowSizeFallsBackToTheDefault) {
    // "wide" reads as 0 and -480 is negative. Neither is positive, so both sizes fall back to 800
    // and 600.
    const CDynamicVariables& s = load("[WINDOWS]\nWIDTH=wide\nHEIGHT=-480\n");
    EXPECT_EQ(s.getInt("ini.Width"), 800);
    EXPECT_EQ(s.getInt("ini.Height"), 600);
}

TEST_F(SystemIniTest, KeysAndSectionsAreCaseSensitive) {
    // Both the lower-case key in the right section and the right key in the lower-case section are
    // ignored.
    const CDynamicVariables& s = load("[WINDOWS]\nwidth=1024\n[windows]\nHEIGHT=768\n");
    EXPECT_EQ(s.getInt("ini.Width"), 800);
    EXPECT_EQ(s.getInt("ini.Height"), 600);
}

TEST_F(SystemIniTest, KeysOutsideTheSectionAreIgnored) {
    const CDynamicVariables& s = load("WIDTH=1024\n[OTHER]\nHEIGHT=768\n");
    EXPECT_EQ(s.getInt("ini.Width"), 800);
    EXPECT_EQ(s.getInt("ini.Height"), 600);
}

TEST_F(SystemIniTest, SecondSectionReplacesTheFirst) {
    // The later [WINDOWS] replaces the earlier one whole rather than merging with it. WIDTH from
    // the first section is lost and reads 800, while HEIGHT is 720.
    const CDynamicVariables& s = load("[WINDOWS]\nWIDTH=1024\nHEIGHT=768\n[WINDOWS]\nHEIGHT=720\n");
    EXPECT_EQ(s.getInt("ini.Width"), 800);
    EXPECT_EQ(s.getInt("ini.Height"), 720);
}

TEST_F(SystemIniTest, ByteOrderMarkIsSkipped) {
    // EF BB BF is the UTF-8 byte order mark. It must be dropped before the section header, or
    // [WINDOWS] would not be recognised and the width would stay 800.
    const CDynamicVariables& s = load("\xEF\xBB\xBF[WINDOWS]\nWIDTH=1280\n");
    EXPECT_EQ(s.getInt("ini.Width"), 1280);
}

TEST_F(SystemIniTest, Utf8FileIsReadAsUtf8) {
    // The last byte of "\u3042" (E3 81 82) is a Shift_JIS lead byte: read as Shift_JIS it would
    // swallow the line break, and BOOT would become part of the title.
    const CDynamicVariables& s = load("[WINDOWS]\nSCREEN_SAVER_TITLE=\xE3\x81\x82\nBOOT=a.iet\n");
    EXPECT_EQ(s.getString("ini.ScreenSaverTitle"), "\xE3\x81\x82");
    EXPECT_EQ(s.getString("ini.Boot"), "a.iet");
}

TEST_F(SystemIniTest, ShiftJisKanjiWithBackslashTrailStaysWhole) {
    // 0x95 0x5C is a kanji whose trail byte is '\': it must not escape the following '='.
    const CDynamicVariables& s = load("[WINDOWS]\nSCREEN_SAVER_TITLE=\x95\x5C\nSAVEPATH=\x95\x5C\x8E\xA6\n");
    EXPECT_EQ(s.getString("ini.ScreenSaverTitle"), "\x95\x5C");
    EXPECT_EQ(s.getString("ini.SavePath"), "\x95\x5C\x8E\xA6");
}

TEST(LooksLikeUtf8, Cases) {
    struct Case {
        std::string text;
        bool utf8;
    };
    // Empty and plain ASCII text count as not UTF-8. Only a byte order mark or a valid multi-byte
    // sequence gives true, and any invalid sequence anywhere, even after a valid one as in the
    // last case, gives false.
    const Case cases[] = {
        {"", false},
        {"plain ascii", false},
        {"\xEF\xBB\xBF", true},
        {"\xEF\xBB\xBFplain", true},
        {"caf\xC3\xA9", true},
        {"\xE6\x97\xA5\xE6\x9C\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\x93\xFA\x96\x7B", false},  // Shift_JIS
        {"\xC3", false},              // truncated
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xC3\xA9\x80", false},      // stray trail byte
    };
    for (const Case& c : cases) {
        // The brackets make the empty case visible in a failure message.
        EXPECT_EQ(looksLikeUtf8(c.text.data(), c.text.size()), c.utf8) << "[" << c.text << "]";
    }
}

TEST(ApplyIniSettings, UsesTheStoreAsDefaults) {
    CDynamicVariables store;
    store.set("ini.Width", 640);
    store.set("ini.Boot", "keep.iet");
    CIni ini;
    ini.parse("[S]\nHEIGHT=480\n");
    // The store's current values act as the defaults. So Width stays 640 and Boot stays "keep.iet"
    // rather than becoming 800 and "main.iet", and only HEIGHT, present in section S, changes.
    applyIniSettings(store, ini, "S");
    EXPECT_EQ(store.getInt("ini.Width"), 640);
    EXPECT_EQ(store.getInt("ini.Height"), 480);
    EXPECT_EQ(store.getString("ini.Boot"), "keep.iet");
}

}  // namespace
}  // namespace velorin
