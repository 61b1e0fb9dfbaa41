// The look for a game folder's links, which the write guard takes as whole: it finds every link
// however deep (under an open-files limit, past the system's longest path), goes past a folder it
// cannot read and says so, says when it stops at its bound, and resolves a link's text level by level
// as the system does (".." after a linked folder, a target whose folder is not there yet).
#include "platform/files/link_search.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

using velorin::testing::TempDir;

namespace velorin::platform {
namespace {

namespace fs = std::filesystem;

bool holds(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// `levels` folders named `name`, each in the last, made level by level (the whole path may be longer
// than the system takes at once), with a link `leaf -> target` at the bottom; the link's path.
std::string deepLink(const fs::path& root, int levels, const std::string& name, const std::string& leaf,
                     const std::string& target) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    std::string path;
    for (int i = 0; i < levels; ++i) {
        EXPECT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        path += name + "/";
    }
    EXPECT_EQ(::symlinkat(target.c_str(), fd, leaf.c_str()), 0);
    ::close(fd);
    return path + leaf;
}

// Takes a chain of folders `name` apart from the top, so that no path of it is ever too long to remove.
void flatten(const fs::path& root, const std::string& name) {
    const fs::path top = root / name;
    const fs::path moved = root / (name + ".up");
    while (fs::exists(top / name)) {
        fs::rename(top / name, moved);
        fs::remove_all(top);
        fs::rename(moved, top);
    }
}

class LinkSearchTest : public ::testing::Test {
protected:
    void TearDown() override { setFolderEntryBound(kMaxFolderEntries); }
    TempDir dir;
    const fs::path root = fs::canonical(dir.path());
};

// A tree deeper than the open files a desktop allows, and one deeper than the longest path the
// system takes whole: the links at their bottoms are found, and the look is whole.
TEST_F(LinkSearchTest, FindsLinksAtAnyDepthUnderALowOpenFilesLimit) {
    const std::string deep = deepLink(root, 300, "d", "chap.iet", "chap.txt");
    const std::string deeper = deepLink(root, 1000, "long", "x.iet", "x.txt");
    ASSERT_GT(deeper.size() + root.string().size(), size_t{PATH_MAX});
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit lowered = before;
    lowered.rlim_cur = 128;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const CLinkSearch search = searchLinks(root.string());
    ::setrlimit(RLIMIT_NOFILE, &before);
    flatten(root, "long");
    EXPECT_EQ(search.failure, "");
    EXPECT_TRUE(holds(search.links, deep));
    EXPECT_TRUE(holds(search.links, deeper));
    EXPECT_EQ(search.links.size(), 2u);
}

// A folder that cannot be read is passed by, named in the failure, and the links after it are still
// found; the bound, when passed, is said, never a silent end.
TEST_F(LinkSearchTest, SaysWhatItCouldNotSee) {
    fs::create_directories(root / "a/locked");
    fs::create_directories(root / "z");
    fs::create_symlink("t.txt", root / "z/late.iet");
    fs::permissions(root, fs::perms::all);
    fs::permissions(root / "a", fs::perms::all);
    fs::permissions(root / "z", fs::perms::all);
    fs::permissions(root / "a/locked", fs::perms::none);
    // The look runs as a user the folder shuts out (root reads every folder).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const CLinkSearch search = searchLinks(root.string());
        const bool named = search.failure == "the folder \"a/locked\" could not be read (Permission denied)";
        ::_exit(named && holds(search.links, "z/late.iet") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    fs::permissions(root / "a/locked", fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no user to shut out of a folder";
    EXPECT_EQ(WEXITSTATUS(status), 0);

    for (int i = 0; i < 10; ++i) std::ofstream(root / ("f" + std::to_string(i)));
    setFolderEntryBound(8);
    EXPECT_EQ(searchLinks(root.string()).failure, "it holds more than 8 entries");
}

// Where a code name leads: each link on the way and the place it ends at, as the system resolves it.
TEST_F(LinkSearchTest, ResolvesLinksLevelByLevel) {
    fs::create_directories(root / "v2/deep");
    fs::create_directories(root / "text");
    fs::create_directory_symlink("v2/deep", root / "cur");
    fs::create_symlink("cur/../text/dd.txt", root / "dd.iet");
    fs::create_symlink("dlc/start.txt", root / "dlc.iet");
    fs::create_symlink("gone/../text/back.txt", root / "back.iet");
    fs::create_symlink("mid", root / "two.iet");
    fs::create_symlink("text/two.txt", root / "mid");
    fs::create_symlink("loop2", root / "loop1");
    fs::create_symlink("loop1", root / "loop2");
    const std::string r = root.string();
    struct Case {
        const char* name;
        std::vector<std::string> places;
    };
    const Case cases[] = {
        // ".." after the linked folder goes up from where it led, not back to the game folder.
        {"dd.iet", {r + "/dd.iet", r + "/cur", r + "/v2/text/dd.txt"}},
        // A target whose folder a write could make later is named.
        {"dlc.iet", {r + "/dlc.iet", r + "/dlc/start.txt"}},
        {"back.iet", {r + "/back.iet", r + "/text/back.txt"}},
        {"two.iet", {r + "/two.iet", r + "/mid", r + "/text/two.txt"}},
        {"cur/x", {r + "/cur", r + "/v2/deep/x"}},
        {"text/plain.txt", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(placesReached(r, c.name), c.places) << c.name;
    // A loop reaches nothing but its links.
    const std::vector<std::string> loop = placesReached(r, "loop1");
    EXPECT_TRUE(std::all_of(loop.begin(), loop.end(), [&](const std::string& place) {
        return place == r + "/loop1" || place == r + "/loop2";
    }));
}

}  // namespace
}  // namespace velorin::platform
