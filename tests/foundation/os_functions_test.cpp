#include "foundation/os_functions.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/system/charset.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

namespace fs = std::filesystem;

// A scratch folder made the current directory for the test, so engine paths stay relative.
class OsFunctionsTest : public ::testing::Test {
protected:
    void TearDown() override { platform::setGameCharset(0); }

    static std::string readAll(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testing::CurrentTempDir scratch_;
    const fs::path& dir_ = scratch_.path();
};

TEST_F(OsFunctionsTest, CreateFileMakesEveryMissingLevel) {
    EXPECT_FALSE(createFileWithDirectories("save/slot/data.dat"));
    EXPECT_TRUE(fs::is_directory(dir_ / "save"));
    EXPECT_TRUE(fs::is_directory(dir_ / "save/slot"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / "save/slot/data.dat"));

    // Existing levels are fine, and the handle is handed over for writing; the file is truncated.
    std::FILE* file = nullptr;
    ASSERT_FALSE(createFileWithDirectories("save\\slot\\data.dat", &file));
    ASSERT_NE(file, nullptr);
    std::fputs("bytes", file);
    std::fclose(file);
    EXPECT_EQ(readAll(dir_ / "save/slot/data.dat"), "bytes");
    ASSERT_FALSE(createFileWithDirectories("save\\slot\\data.dat"));
    EXPECT_EQ(readAll(dir_ / "save/slot/data.dat"), "");
}

TEST_F(OsFunctionsTest, MultibyteTrailByteDoesNotEndALevel) {
    // Shift_JIS 0x95 0x5C is one kanji (U+8868) whose trail byte is '\'.
    EXPECT_FALSE(createFileWithDirectories("\x95\x5C\\a.dat"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / fs::u8path("\xE8\xA1\xA8/a.dat")));
    // Nothing was made of the lead byte alone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    // In a UTF-8 game the last byte of U+3042 (E3 81 82) would be a Shift_JIS lead byte; scanned
    // in the game's charset the '\' after it still ends the level.
    platform::setGameCharset(2);
    EXPECT_FALSE(createFileWithDirectories("\xE3\x81\x82\\b.dat"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / fs::u8path("\xE3\x81\x82/b.dat")));
}

TEST_F(OsFunctionsTest, CreateFileFailsBelowAFile) {
    std::ofstream(dir_ / "plain.txt") << "x";
    EXPECT_TRUE(createFileWithDirectories("plain.txt\\inner.dat"));
    std::FILE* file = reinterpret_cast<std::FILE*>(1);
    EXPECT_TRUE(createFileWithDirectories("plain.txt\\inner.dat", &file));
    EXPECT_EQ(file, reinterpret_cast<std::FILE*>(1));  // untouched on failure
}

TEST_F(OsFunctionsTest, WriteFileReplacingSwapsTheWholeFileIn) {
    EXPECT_TRUE(writeFileReplacing("out\\deep\\shot.png", "first", 5).ok());
    EXPECT_EQ(readAll(dir_ / "out/deep/shot.png"), "first");
    EXPECT_TRUE(writeFileReplacing("out\\deep\\shot.png", "2nd", 3).ok());
    EXPECT_EQ(readAll(dir_ / "out/deep/shot.png"), "2nd");
    // A target that cannot be replaced (a folder stands there) keeps what it had, and no temporary
    // file stays behind.
    fs::create_directories(dir_ / "out/taken");
    std::ofstream(dir_ / "out/taken/keep") << "kept";
    EXPECT_TRUE(writeFileReplacing("out\\taken", "new", 3).failed());
    EXPECT_EQ(readAll(dir_ / "out/taken/keep"), "kept");
    const auto entries = std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator());
    EXPECT_EQ(entries, 2);  // "deep" and "taken"
}

TEST_F(OsFunctionsTest, CreateDirectoriesMakesTheLastLevelToo) {
    EXPECT_TRUE(createDirectories("a\\b/c").ok());
    EXPECT_TRUE(fs::is_directory(dir_ / "a/b/c"));
    EXPECT_TRUE(createDirectories("a\\b\\c").ok());
    EXPECT_TRUE(createDirectories((dir_ / "abs/olute").string()).ok());
    EXPECT_TRUE(fs::is_directory(dir_ / "abs/olute"));
    std::ofstream(dir_ / "plain.txt") << "x";
    EXPECT_TRUE(createDirectories("plain.txt\\below").failed());
    // No stray file is left in a created save directory.
    EXPECT_TRUE(fs::is_empty(dir_ / "a/b/c"));
}

TEST_F(OsFunctionsTest, FileTimeInLocalFields) {
    std::ofstream(dir_ / "dated.dat") << "x";
    std::tm when{};
    when.tm_year = 120;
    when.tm_mon = 2;
    when.tm_mday = 4;
    when.tm_hour = 5;
    when.tm_min = 6;
    when.tm_sec = 7;
    when.tm_isdst = -1;
    const std::time_t stamp = std::mktime(&when);
    const utimbuf times{stamp, stamp};
    ASSERT_EQ(utime((dir_ / "dated.dat").c_str(), &times), 0);

    std::tm record{};
    const std::time_t result = getFileTime("dated.dat", &record);
    EXPECT_EQ(record.tm_year, 120);
    EXPECT_EQ(record.tm_mon, 2);
    EXPECT_EQ(record.tm_mday, 4);
    EXPECT_EQ(record.tm_hour, 5);
    EXPECT_EQ(record.tm_min, 6);
    EXPECT_EQ(record.tm_sec, 7);
    EXPECT_EQ(record.tm_wday, 3);  // a Wednesday
    EXPECT_EQ(record.tm_yday, 0);
    EXPECT_EQ(record.tm_isdst, 0);
    std::tm copy = record;
    EXPECT_EQ(result, std::mktime(&copy));
    EXPECT_EQ(getFileTime("dated.dat"), result);
}

TEST_F(OsFunctionsTest, FileTimeOfMissingFileOrDirectoryIsZero) {
    std::tm record{};
    record.tm_year = 99;
    EXPECT_EQ(getFileTime("missing.dat", &record), 0);
    EXPECT_EQ(record.tm_year, 99);
    fs::create_directory(dir_ / "folder");
    EXPECT_EQ(getFileTime("folder"), 0);
}

TEST_F(OsFunctionsTest, SetCurrentDirectory) {
    fs::create_directory(dir_ / "inner");
    setCurrentDirectory("inner");
    EXPECT_EQ(fs::current_path(), fs::canonical(dir_ / "inner"));
    ::testing::internal::CaptureStderr();
    setCurrentDirectory("no-such-folder");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "velorin: cannot make \"no-such-folder\" the current directory\n");
    EXPECT_EQ(fs::current_path(), fs::canonical(dir_ / "inner"));
}

}  // namespace
}  // namespace velorin
