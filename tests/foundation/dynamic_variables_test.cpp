/*
 * Tests the store of named settings: one shared instance that holds a single typed value per key,
 * either a 32-bit int, a bool, a text or a map of texts. Reading an absent key gives that type's
 * empty value, and set replaces both the value and its type. Reading a key as the wrong type
 * writes the quoted key to stderr and returns an empty value, while the stored value stays as it
 * was. releaseInstance throws the instance away, and the next getInstance starts an empty one.
 */
#include "foundation/dynamic_variables.h"

#include <gtest/gtest.h>

namespace velorin {
namespace {

class CDynamicVariablesTest : public ::testing::Test {
protected:
    // Releasing before and after each test means no test sees keys another one set in the shared
    // instance.
    void SetUp() override { CDynamicVariables::releaseInstance(); }
    void TearDown() override { CDynamicVariables::releaseInstance(); }
};

TEST_F(CDynamicVariablesTest, StoresEachTypeAndReadsEmptyValuesForAbsentKeys) {
    CDynamicVariables& store = CDynamicVariables::getInstance();
    EXPECT_EQ(&store, &CDynamicVariables::getInstance());

    EXPECT_EQ(store.getInt("ini.Width"), 0);
    EXPECT_FALSE(store.getBool("ini.SideCut"));
    EXPECT_EQ(store.getString("ini.Boot"), "");
    EXPECT_TRUE(store.getMap("ApplicationArguments").empty());
    EXPECT_FALSE(store.contains("ini.Width"));

    const CDynamicVariables::StringMap args = {{"fsr", ""}, {"s", "1"}};
    // Width is set negative to check that the sign comes back unchanged.
    store.set("ini.Width", int32_t{-800});
    store.set("ini.SideCut", true);
    store.set("ini.Boot", std::string("main.iet"));
    store.set("ini.Charset", "Shift_JIS");  // a literal must stay a text, not become a bool
    store.set("ApplicationArguments", args);

    EXPECT_EQ(store.getInt("ini.Width"), -800);
    EXPECT_TRUE(store.getBool("ini.SideCut"));
    EXPECT_EQ(store.getString("ini.Boot"), "main.iet");
    EXPECT_EQ(store.getString("ini.Charset"), "Shift_JIS");
    EXPECT_EQ(store.getMap("ApplicationArguments"), args);

    store.set("ini.Width", int32_t{1024});
    EXPECT_EQ(store.getInt("ini.Width"), 1024);
    store.set("ini.Width", std::string("wide"));
    EXPECT_EQ(store.getString("ini.Width"), "wide") << "set replaces the value and its type";
}

// tryGet reports true for an absent key and leaves the output alone; it reports false when it
// finds the key and writes the stored text, even an empty one.
TEST_F(CDynamicVariablesTest, TryGetLeavesOutputAloneForAbsentKeys) {
    CDynamicVariables& store = CDynamicVariables::getInstance();
    std::string out = "unchanged";
    EXPECT_TRUE(store.tryGet("SaveDataPath", out));
    EXPECT_EQ(out, "unchanged");

    store.set("SaveDataPath", "");
    EXPECT_FALSE(store.tryGet("SaveDataPath", out));
    EXPECT_EQ(out, "");
    store.set("GameDataPath", "/games/one");
    EXPECT_FALSE(store.tryGet("GameDataPath", out));
    EXPECT_EQ(out, "/games/one");
}

// Each read of the wrong type returns the empty value of the type asked for: "" for a text, false,
// 0 and an empty map.
TEST_F(CDynamicVariablesTest, WrongTypeReadIsReportedAndReadsEmpty) {
    CDynamicVariables& store = CDynamicVariables::getInstance();
    store.set("ini.Width", int32_t{1024});
    store.set("ini.Boot", "main.iet");

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(store.getString("ini.Width"), "");
    EXPECT_FALSE(store.getBool("ini.Width"));
    EXPECT_EQ(store.getInt("ini.Boot"), 0);
    EXPECT_TRUE(store.getMap("ini.Boot").empty());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\"ini.Width\""), std::string::npos) << err;
    EXPECT_NE(err.find("\"ini.Boot\""), std::string::npos) << err;

    // The failed reads above change nothing in the store, so the int written earlier can still be
    // read.
    EXPECT_EQ(store.getInt("ini.Width"), 1024) << "the stored value is untouched";
}

TEST_F(CDynamicVariablesTest, ReleaseGivesAFreshEmptyStore) {
    CDynamicVariables::getInstance().set("ini.Width", int32_t{1024});
    CDynamicVariables::getInstance().set("ini.Boot", "x.iet");
    CDynamicVariables::releaseInstance();
    CDynamicVariables::releaseInstance();  // releasing twice is harmless

    // After release, getInstance gives a new store in which keys set before are absent.
    CDynamicVariables& fresh = CDynamicVariables::getInstance();
    EXPECT_EQ(fresh.getInt("ini.Width"), 0);
    EXPECT_EQ(fresh.getString("ini.Boot"), "");
    EXPECT_FALSE(fresh.contains("ini.Width"));
}

}  // namespace
}  // namespace velorin
