// The paths the file guard hands out, and the platform's calls that take them: a file of the save
// folder is reached through the folder's handle, by the kernel's confined lookup and by the walk one
// component at a time that stands in for it, so a link swapped in after the judgement moves nothing
// outside the folder.
#include "platform/files/guarded_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "foundation/dynamic_variables.h"
#include "foundation/file.h"
#include "foundation/file_guard.h"
#include "foundation/pack_file.h"
#include "platform/files/fs.h"
#include "platform/files/save_folder_handle.h"
#include "platform/files/staged_file.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

namespace fs = std::filesystem;
using platform::CGuardedPath;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Each test runs on the kernel's lookup and on the walk.
class GuardedPathTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        CDynamicVariables::releaseInstance();
        clearPackCaches();
        platform::detail::walkComponentsOnly(GetParam());
        fs::create_directories(game.path() / "save" / "sub");
        outside.write("secret.txt", "secret");
        roots = {platform::toEnginePath(game.path().string()), "save"};
    }
    void TearDown() override {
        platform::detail::walkComponentsOnly(false);
        CDynamicVariables::releaseInstance();
    }
    CGuardedPath write(const std::string& name) {
        const char* why = nullptr;
        std::optional<CGuardedPath> path = CFileGuard::writePath(roots, name, &why);
        EXPECT_TRUE(path) << name << ": " << (why ? why : "");
        return *path;
    }
    fs::path save() const { return game.path() / "save"; }

    testing::CurrentTempDir game;
    testing::TempDir outside;
    CFileRoots roots;
};

TEST_P(GuardedPathTest, WritesRenamesAndRemovalsStayInTheSaveFolder) {
    const CGuardedPath file = write("sub/a.txt");
    std::string error;
    ASSERT_TRUE(platform::replaceFile(file, {"one", "two"}, error).ok()) << error;
    EXPECT_EQ(contents(save() / "sub" / "a.txt"), "onetwo");
    // The kernel's lookup is taken where the kernel has it; the walk otherwise.
    EXPECT_NE(platform::detail::lastOpenUsedOpenat2(), GetParam());

    const CGuardedPath moved = write("b.txt");
    ASSERT_TRUE(platform::renameFile(file, moved).ok());
    EXPECT_EQ(contents(save() / "b.txt"), "onetwo");
    EXPECT_FALSE(fs::exists(save() / "sub" / "a.txt"));

    const CGuardedPath deep = write("new/deeper/c.txt");
    ASSERT_TRUE(platform::createParentDirectories(deep).ok());
    platform::CStagedFile staged;
    ASSERT_TRUE(staged.open(deep, error).ok()) << error;
    ASSERT_TRUE(staged.write("c", error).ok());
    ASSERT_TRUE(staged.commit(error).ok()) << error;
    EXPECT_EQ(contents(save() / "new" / "deeper" / "c.txt"), "c");

    std::FILE* read = platform::openFile(moved, "rb");
    ASSERT_NE(read, nullptr);
    char bytes[8] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, read), 6u);
    std::fclose(read);
    EXPECT_EQ(platform::openFile(CFileGuard::readPath(roots, "data.txt").value(), "wb"), nullptr);

    ASSERT_TRUE(platform::removeFile(moved).ok());
    EXPECT_FALSE(fs::exists(save() / "b.txt"));
}

// The check and the call are apart in time: a folder of the save folder that is a link to elsewhere
// by the time of the call (made by a game's own copy, or by anyone who can write there) stops it.
TEST_P(GuardedPathTest, ALinkSwappedInForAFolderStopsEveryCall) {
    const CGuardedPath file = write("sub/a.txt");
    const CGuardedPath other = write("b.txt");
    game.write("save/b.txt", "mine");
    fs::remove_all(save() / "sub");
    fs::create_directory_symlink(outside.path(), save() / "sub");

    std::string error;
    EXPECT_TRUE(platform::replaceFile(file, {"x"}, error).failed());
    platform::CStagedFile staged;
    EXPECT_TRUE(staged.open(file, error).failed());
    EXPECT_EQ(platform::openFile(file, "wb"), nullptr);
    EXPECT_TRUE(platform::createParentDirectories(file).failed());
    EXPECT_TRUE(platform::renameFile(other, file).failed());
    EXPECT_EQ(platform::openFile(write("sub/secret.txt"), "rb"), nullptr);
    EXPECT_TRUE(platform::removeFile(write("sub/secret.txt")).failed());

    EXPECT_FALSE(fs::exists(outside.path() / "a.txt"));
    EXPECT_EQ(contents(outside.path() / "secret.txt"), "secret");
    EXPECT_EQ(contents(save() / "b.txt"), "mine");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
}

// A link in the save folder to a file outside is never read, however the name reaches it; one to a
// file inside the folder is the folder's own file on the kernel's lookup (the walk takes no link).
TEST_P(GuardedPathTest, ReadsThroughLinksOfTheSaveFolderStayInside) {
    fs::create_symlink(outside.path() / "secret.txt", save() / "share.png");
    game.write("save/real.png", "png");
    fs::create_symlink("real.png", save() / "inner.png");
    const std::string savePath = platform::toEnginePath(save().string());
    const CFileRoots absolute{roots.game, savePath};
    const std::pair<CFileRoots, std::string> reads[] = {
        {roots, "save/share.png"}, {absolute, "save/share.png"}, {absolute, savePath + "\\share.png"}};
    for (const auto& [place, name] : reads) {
        SCOPED_TRACE(place.save + " " + name);
        const std::optional<CGuardedPath> path = CFileGuard::readPath(place, name);
        ASSERT_TRUE(path);
        EXPECT_TRUE(path->inSaveFolder());
        CVelorinPackFile file;
        EXPECT_TRUE(file.open(*path));
        EXPECT_EQ(platform::openFile(*path, "rb"), nullptr);
    }
    CVelorinPackFile inner;
    EXPECT_EQ(inner.open(CFileGuard::readPath(roots, "save/inner.png").value()), GetParam());
}

TEST_P(GuardedPathTest, ASuffixNeverAddsALevel) {
    const CGuardedPath file = write("a");
    EXPECT_EQ(file.withSuffix(".png").relative(), "a.png");
    for (const char* suffix : {"/x", "\\x", "\n"}) {
        const CGuardedPath bad = file.withSuffix(suffix);
        EXPECT_FALSE(bad.isUsable()) << suffix;
        std::string error;
        EXPECT_TRUE(platform::replaceFile(bad, {"x"}, error).failed());
        EXPECT_EQ(platform::openFile(bad, "rb"), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Lookups, GuardedPathTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ComponentWalk" : "KernelLookup"; });

}  // namespace
}  // namespace velorin
