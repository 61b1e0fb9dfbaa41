/*
 * Exercises the file layer: CFile's open, read, seek, tell, size, close and clone; the plain and
 * pack file factories; CFileName's byte-wise splitting of a path into parts; the confined relative
 * path check; and the platform functions that map engine paths, with backslashes and any letter
 * case, onto real files in the current temporary directory. open and writeBytes return true on
 * failure and false on success, so a failed call is expected with EXPECT_TRUE.
 */
#include "foundation/file.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "foundation/file_factory.h"
#include "foundation/file_name.h"
#include "foundation/pack_file.h"
#include "foundation/pack_writer.h"
#include "platform/files/fs.h"
#include "platform/system/charset.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

using testing::CurrentTempDir;
using testing::writeBytes;

// Byte i sits at offset i, so the value read tells the position it came from.
std::string hundredBytes() {
    std::string s;
    for (int i = 0; i < 100; ++i) s += static_cast<char>(i);
    return s;
}

TEST(CFileTest, ClosedFileReportsFailureEverywhere) {
    CurrentTempDir dir;
    CFile f;
    // Opening a missing file fails, and every later call on the closed object reports failure with
    // 0, -1 or an empty path.
    EXPECT_TRUE(f.open("missing.bin"));
    EXPECT_EQ(f.getPath(), "");
    char buf[4];
    EXPECT_EQ(f.read(buf, 4), 0u);
    EXPECT_EQ(f.seek(0, 0), -1);
    EXPECT_EQ(f.tell(), -1);
    EXPECT_EQ(f.getSize(), -1);
    EXPECT_EQ(f.close(), -1);
}

TEST(CFileTest, ReadSeekTellAndSize) {
    CurrentTempDir dir;
    ASSERT_FALSE(writeBytes("data.bin", hundredBytes()));
    CFile f;
    ASSERT_FALSE(f.open("data.bin"));
    EXPECT_EQ(f.getPath(), "data.bin");
    char buf[100];
    ASSERT_EQ(f.read(buf, 10), 10u);
    // Measuring the size never moves the position.
    EXPECT_EQ(f.getSize(), 100);
    EXPECT_EQ(f.tell(), 10);
    ASSERT_EQ(f.read(buf, 1), 1u);
    EXPECT_EQ(buf[0], 10);

    // Mode 2 counts from the end: 100 - 5 gives position 95, and only 5 bytes remain for the
    // 100-byte read.
    EXPECT_EQ(f.seek(-5, 2), 0);
    EXPECT_EQ(f.tell(), 95);
    EXPECT_EQ(f.read(buf, 100), 5u);
    EXPECT_EQ(buf[0], 95);
    EXPECT_EQ(f.read(buf, 1), 0u);
    // A short read at the end does not stick: seeking back reads again.
    EXPECT_EQ(f.seek(-10, 1), 0);
    EXPECT_EQ(f.read(buf, 1), 1u);
    EXPECT_EQ(buf[0], 90);
    // A seek before the start, one that overflows past LONG_MAX from 91, or one from the end by
    // LONG_MIN all fail and leave the position at 91.
    EXPECT_NE(f.seek(-1, 0), 0);
    EXPECT_NE(f.seek(LONG_MAX, 1), 0);
    EXPECT_NE(f.seek(LONG_MIN, 2), 0);
    EXPECT_EQ(f.tell(), 91);

    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(f.getPath(), "");
    EXPECT_EQ(f.read(buf, 1), 0u);
}

// Opening a directory reports failure and leaves the object closed.
TEST(CFileTest, OpeningADirectoryFails) {
    CurrentTempDir dir;
    std::filesystem::create_directory("sub");
    CFile f;
    EXPECT_TRUE(f.open("sub"));
    EXPECT_FALSE(f.isOpen());
}

// After a failed open the earlier file is closed and its path is cleared.
TEST(CFileTest, FailedOpenClosesThePreviousFile) {
    CurrentTempDir dir;
    ASSERT_FALSE(writeBytes("a.bin", "abc"));
    CFile f;
    ASSERT_FALSE(f.open("a.bin"));
    EXPECT_TRUE(f.open("b.bin"));
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.getPath(), "");
}

TEST(CFileTest, ClonesShareTheStreamButNotThePosition) {
    CurrentTempDir dir;
    ASSERT_FALSE(writeBytes("data.bin", hundredBytes()));
    auto original = std::make_shared<CFile>();
    ASSERT_FALSE(original->open("data.bin"));
    char buf[4];
    ASSERT_EQ(original->read(buf, 4), 4u);

    auto closedCopy = original->clone(false);
    EXPECT_FALSE(closedCopy->isOpen());

    // clone(true) takes the path and the current position, 4.
    auto copy = original->clone(true);
    EXPECT_EQ(copy->getPath(), "data.bin");
    EXPECT_EQ(copy->tell(), 4);
    // The original moves to 8; the copy still reads byte 4 from its own position.
    ASSERT_EQ(original->read(buf, 4), 4u);
    // The copy reads from where it stood, not where the original moved the shared stream.
    ASSERT_EQ(copy->read(buf, 1), 1u);
    EXPECT_EQ(buf[0], 4);

    // Closing one object never closes the stream the other still reads.
    EXPECT_EQ(original->close(), 0);
    ASSERT_EQ(copy->read(buf, 1), 1u);
    EXPECT_EQ(buf[0], 5);
    EXPECT_EQ(copy->close(), 0);
}

// Each factory returns a closed object, and only the pack factory's objects are CVelorinPackFile.
TEST(CFileFactoryTest, MakesClosedObjectsOfItsClass) {
    CFileFactory plain;
    CVelorinPackFileFactory packs;
    auto a = plain.create();
    auto b = packs.create();
    EXPECT_FALSE(a->isOpen());
    EXPECT_FALSE(b->isOpen());
    EXPECT_EQ(dynamic_cast<CVelorinPackFile*>(a.get()), nullptr);
    EXPECT_NE(dynamic_cast<CVelorinPackFile*>(b.get()), nullptr);
    EXPECT_NE(dynamic_cast<CVelorinPackFile*>(b->clone(false).get()), nullptr);
}

// Only the backslash separates levels by default, so "a/b.png" has no directory. The extension
// follows the last dot of the file name: ".hidden" has an empty base name, and stripping its
// extension leaves "dir\\". A trailing dot gives an empty extension.
TEST(CFileNameTest, Parts) {
    struct Case {
        const char* path;
        const char* directory;
        const char* directoryWithSeparator;
        const char* fileName;
        const char* baseName;
        const char* extension;
        const char* withoutExtension;
    };
    const Case cases[] = {
        {"a\\b\\c.d.png", "a\\b", "a\\b\\", "c.d.png", "c.d", "png", "a\\b\\c.d"},
        {"image", "", "", "image", "image", "", "image"},
        {"\\x.png", "", "", "x.png", "x", "png", "x"},
        {"dir\\.hidden", "dir", "dir\\", ".hidden", "", "hidden", "dir\\"},
        {"name.", "", "", "name.", "name", "", "name"},
        {"dir.old\\file", "dir.old", "dir.old\\", "file", "file", "", "dir.old\\file"},
        {"a/b.png", "", "", "a/b.png", "a/b", "png", "a/b"},
        // The search is byte-wise: the second byte of this Shift_JIS character is 0x5C.
        {"\x95\x5C.txt", "\x95", "\x95\\", ".txt", "", "txt", "\x95\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CFileName name(c.path);
        EXPECT_EQ(name.getPath(), c.path);
        EXPECT_EQ(name.getDirectory(), c.directory);
        EXPECT_EQ(name.getDirectoryWithSeparator(), c.directoryWithSeparator);
        EXPECT_EQ(name.getFileName(), c.fileName);
        EXPECT_EQ(name.getBaseName(), c.baseName);
        EXPECT_EQ(name.getExtension(), c.extension);
        EXPECT_EQ(name.getPathWithoutExtension(), c.withoutExtension);
    }
}

// A derived class can set another separator, and every part is then found by that byte.
TEST(CFileNameTest, DerivedClassesScanWithTheirSeparator) {
    struct Url : CFileName {
        explicit Url(const std::string& p) : CFileName(p) { setSeparator('/'); }
    };
    Url url("http://host/dir/page.html");
    EXPECT_EQ(url.getDirectory(), "http://host/dir");
    EXPECT_EQ(url.getFileName(), "page.html");
    EXPECT_EQ(url.getPathWithoutExtension(), "http://host/dir/page");
}

// ".." is refused only as a whole level, so "a..b\\..c" stays inside. Empty paths, a leading
// separator, a drive letter and any colon are refused.
TEST(CFileNameTest, ConfinedRelativePaths) {
    struct Case {
        const char* path;
        bool inside;
    };
    const Case cases[] = {
        {"shot.png", true},    {"a\\b/c.png", true},    {"a..b\\..c", true},  {"..a\\b..", true},
        {"", false},           {"..", false},           {"..\\x.png", false}, {"a\\..\\x", false},
        {"a/../x", false},     {"slot/../../x", false}, {"a\\..", false},     {"\\x.png", false},
        {"/tmp/x.png", false}, {"C:x.png", false},      {"c:\\x.png", false}, {"a.txt:stream", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isConfinedRelativePath(c.path), c.inside) << c.path;
}

// Each test runs in its own temporary current directory, and the game charset is reset after it.
class FsTest : public ::testing::Test {
protected:
    void TearDown() override { platform::setGameCharset(0); }
    CurrentTempDir dir;
};

// Each level is matched without regard to case against what is on disk, and backslashes become
// '/'.
TEST_F(FsTest, MissingPathsMatchComponentsWithoutRegardToCase) {
    std::filesystem::create_directories("Data/Image");
    ASSERT_FALSE(writeBytes("Data/Image/Bg.PNG", "png"));
    EXPECT_EQ(platform::toOsPath("data\\image\\bg.png"), "Data/Image/Bg.PNG");
    EXPECT_EQ(platform::toOsPath("Data\\Image\\Bg.PNG"), "Data/Image/Bg.PNG");
    // A missing component keeps the rest as given, so a new file lands in the existing directory.
    EXPECT_EQ(platform::toOsPath("DATA\\new\\x.png"), "Data/new/x.png");
    EXPECT_TRUE(platform::isRegularFile("DATA\\IMAGE\\BG.png"));
    EXPECT_TRUE(platform::isDirectory("data\\image"));
    EXPECT_EQ(platform::fileSize("data\\image\\bg.png"), 3);

    CFile f;
    ASSERT_FALSE(f.open("data\\image\\bg.png"));
    EXPECT_EQ(f.getSize(), 3);
    // An absolute path resolves too.
    std::string absolute = platform::toEnginePath(dir.path()) + "\\DATA\\image\\BG.png";
    // The absolute engine path of the temporary folder resolves level by level as well.
    EXPECT_FALSE(f.open(absolute));
}

// An exact name wins, so "a.txt" and "A.txt" each map to themselves.
TEST_F(FsTest, ExactNameWinsOverOtherCaseVariants) {
    ASSERT_FALSE(writeBytes("a.txt", "lower"));
    ASSERT_FALSE(writeBytes("A.txt", "upper"));
    EXPECT_EQ(platform::toOsPath("A.txt"), "A.txt");
    EXPECT_EQ(platform::toOsPath("a.txt"), "a.txt");
    std::filesystem::create_directory("d");
    ASSERT_FALSE(writeBytes("d/X.txt", "x"));
    ASSERT_FALSE(writeBytes("d/x.TXT", "y"));
    // No exact match: the first of the variants in byte order, every time.
    EXPECT_EQ(platform::toOsPath("D\\x.txt"), "d/X.txt");
}

// Files created, renamed and removed through openFile, renameFile and removeFile show up at once
// under any case.
TEST_F(FsTest, ListingsFollowChangesMadeThroughThisLayer) {
    EXPECT_FALSE(platform::fileExists("NEW.TXT"));
    std::FILE* f = platform::openFile("new.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(platform::fileExists("NEW.TXT"));
    EXPECT_TRUE(platform::renameFile("NEW.txt", "other.txt").ok());
    EXPECT_FALSE(platform::fileExists("new.txt"));
    EXPECT_TRUE(platform::fileExists("OTHER.TXT"));
    EXPECT_TRUE(platform::removeFile("Other.Txt").ok());
    EXPECT_FALSE(platform::fileExists("other.txt"));

    // Changes behind the layer's back show at once, as after a fresh start.
    EXPECT_FALSE(platform::fileExists("OUTSIDE.TXT"));
    ASSERT_FALSE(writeBytes("outside.txt", "x"));
    EXPECT_TRUE(platform::fileExists("OUTSIDE.TXT"));
    std::filesystem::remove("outside.txt");
    EXPECT_FALSE(platform::fileExists("OUTSIDE.TXT"));
}

// createDirectory fails when the name already exists under another case, or when the parent is
// missing. It resolves "Save" to the existing "save".
TEST_F(FsTest, DirectoriesAndTimes) {
    EXPECT_TRUE(platform::createDirectory("save").ok());
    EXPECT_TRUE(platform::createDirectory("SAVE").failed());  // exists already, under another case
    EXPECT_TRUE(platform::createDirectory("no\\such\\parent").failed());
    EXPECT_TRUE(platform::createDirectory("Save\\slot").ok());
    EXPECT_TRUE(std::filesystem::is_directory("save/slot"));
    // openFile on a directory returns null.
    EXPECT_TRUE(platform::openFile("save", "rb") == nullptr);

    ASSERT_FALSE(writeBytes("t.bin", "x"));
    // Written behind the layer's back, after it listed the folder for "SAVE".
    platform::clearPathCache();
    // Sets the modification time to 1000000000 seconds after the epoch; fileModificationTime must
    // report that same count.
    std::filesystem::last_write_time("t.bin",
                                     std::filesystem::file_time_type::clock::from_sys(
                                         std::chrono::sys_seconds(std::chrono::seconds(1000000000))));
    int64_t seconds = 0;
    EXPECT_TRUE(platform::fileModificationTime("T.BIN", seconds).ok());
    EXPECT_EQ(seconds, 1000000000);
    EXPECT_TRUE(platform::fileModificationTime("none.bin", seconds).failed());
}

// Under the default charset, names are converted from Shift_JIS to UTF-8 before backslashes are
// replaced, so the folder made on disk has the UTF-8 name.
TEST_F(FsTest, PathsConvertFromTheGameCharsetBeforeSeparators) {
    // Shift_JIS "表" is 0x95 0x5C: its second byte must not become a separator.
    const std::string sjisDir = "\x95\x5C";
    const std::string utf8Dir = "\xE8\xA1\xA8";
    EXPECT_TRUE(platform::createDirectory(sjisDir).ok());
    EXPECT_TRUE(std::filesystem::is_directory(utf8Dir));
    std::FILE* f = platform::openFile(sjisDir + "\\a.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(std::filesystem::exists(utf8Dir + "/a.txt"));
    // toEnginePath converts back, turning '/' into '\\' and the UTF-8 name into the Shift_JIS
    // bytes.
    EXPECT_EQ(platform::toEnginePath(utf8Dir + "/a.txt"), sjisDir + "\\a.txt");

    // Once the charset changes, the UTF-8 folder name is still found, with the file under another
    // case.
    platform::setGameCharset(2);
    EXPECT_TRUE(platform::fileExists(utf8Dir + "\\A.TXT"));
}

// getCurrentDirectory returns the engine form of the path, and setCurrentDirectory resolves "sub"
// to the existing "Sub". A missing folder fails.
TEST_F(FsTest, CurrentDirectoryAndExecutable) {
    std::filesystem::create_directory("Sub");
    std::string start = platform::getCurrentDirectory();
    EXPECT_EQ(start, platform::toEnginePath(std::filesystem::current_path().string()));
    EXPECT_TRUE(platform::setCurrentDirectory("sub").ok());
    EXPECT_EQ(platform::getCurrentDirectory(), start + "\\Sub");
    EXPECT_TRUE(platform::setCurrentDirectory("missing").failed());
    EXPECT_TRUE(platform::setCurrentDirectory(start).ok());

    std::string exe = platform::getExecutablePath();
    ASSERT_FALSE(exe.empty());
    // The executable path is absolute in engine form, so it begins with a backslash, and it names
    // this test binary.
    EXPECT_EQ(exe[0], '\\');
    EXPECT_EQ(CFileName(exe).getFileName(), "test_foundation");
    EXPECT_TRUE(platform::isRegularFile(exe));
}

}  // namespace
}  // namespace velorin
