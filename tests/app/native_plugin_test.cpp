#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/dynamic_variables.h"
#include "foundation/os_functions.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

namespace fs = std::filesystem;

// A game folder holding the test plug-ins as "plug.so" and "bare.so" (no "Delete").
class NativePluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(VELORIN_TEST_PLUGIN, game_.path() / "plug.so");
        fs::copy_file(VELORIN_TEST_PLUGIN_NODELETE, game_.path() / "bare.so");
        CDynamicVariables::getInstance().set("GameDataPath", game_.path().string());
    }
    void TearDown() override {
        freeNativeModules();
        CDynamicVariables::releaseInstance();
    }

    testing::TempDir game_;
};

TEST_F(NativePluginTest, CallsAndFreesThroughDelete) {
    EXPECT_EQ(callNativeFunction("plug.dll", "echo", "hi"), "echo:hi");
    EXPECT_EQ(callNativeFunction("plug.dll", "echo", ""), "echo:");
    // The library stayed loaded between calls, and "Delete" got exactly each returned text.
    EXPECT_EQ(callNativeFunction("plug.dll", "stats", ""), "deletes=2 stray=0");
    // Another spelling is an entry of its own, and reaches the same file.
    EXPECT_EQ(callNativeFunction("PLUG.dll", "echo", "x"), "echo:x");
}

TEST_F(NativePluginTest, FailuresGiveTheEmptyText) {
    EXPECT_EQ(callNativeFunction("plug.dll", "missing", "a"), "");
    const std::string before = callNativeFunction("plug.dll", "stats", "");
    EXPECT_EQ(callNativeFunction("plug.dll", "nothing", "a"), "");
    // Only the first "stats" text was freed since: a null result is not.
    const int deletes = std::stoi(before.substr(before.find('=') + 1));
    EXPECT_EQ(callNativeFunction("plug.dll", "stats", ""),
              "deletes=" + std::to_string(deletes + 1) + " stray=0");
    // Without "Delete" the result is not used.
    EXPECT_EQ(callNativeFunction("bare.dll", "constant", "a"), "");
    EXPECT_EQ(callNativeFunction("absent.dll", "echo", "a"), "");
    EXPECT_EQ(callNativeFunction("..\\plug.dll", "echo", "a"), "");
}

TEST_F(NativePluginTest, FreedModulesLoadAgain) {
    EXPECT_EQ(callNativeFunction("plug.dll", "echo", "1"), "echo:1");
    freeNativeModules();
    EXPECT_EQ(callNativeFunction("plug.dll", "echo", "2"), "echo:2");
}

TEST(OsFunctions, SpecialFoldersAndVersion) {
    EXPECT_EQ(getSpecialFolderPath(-5), "");
    EXPECT_EQ(getSpecialFolderPath(0x7FFF), "");
    EXPECT_FALSE(isWin9x());
    int major = -1;
    int minor = -1;
    EXPECT_FALSE(getWindowsVersion(major, minor));
    EXPECT_GT(major, 0);
    EXPECT_GE(minor, 0);
}

TEST(OsFunctions, FontFamiliesAreListedOnceAndFiltered) {
    std::vector<std::string> all{"Already There"};
    enumerateFonts(all, false, false, false, false);
    std::vector<std::string> sorted(all.begin(), all.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(all.front(), "Already There");

    // Filters only ever take names away.
    std::vector<std::string> japaneseFixed;
    enumerateFonts(japaneseFixed, true, true, true, true);
    for (const std::string& name : japaneseFixed) {
        EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name;
        EXPECT_NE(name.front(), '@');
    }
    EXPECT_LE(japaneseFixed.size(), all.size());
}

}  // namespace
}  // namespace velorin
