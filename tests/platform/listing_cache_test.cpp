// The listings kept for matching names without regard to case: after each change the engine makes
// (writes, folders made, renames, removals, names in other letters), every lookup answers as one
// from an empty cache does, for relative and absolute names alike.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/files/fs.h"
#include "platform/files/staged_file.h"
#include "platform/system/charset.h"
#include "support/temp_dir.h"

namespace velorin::platform {
namespace {

struct Answer {
    std::string osPath;
    std::vector<std::string> twins;
    bool opens = false;
    bool exists = false;
    bool operator==(const Answer&) const = default;
};

Answer lookUp(const std::string& name) {
    Answer answer;
    answer.osPath = toOsPath(name);
    CReadMatch match;
    if (std::FILE* file = openFile(name, "rb", match)) {
        answer.opens = true;
        std::fclose(file);
    }
    answer.twins = match.twins;
    answer.exists = fileExists(name);
    return answer;
}

class ListingCache : public ::testing::Test {
protected:
    void SetUp() override {
        setGameCharset(2);
        game.write("Data/Image.PNG", "image");
        game.write("Data/Other.txt", "other");
        game.write("Readme.TXT", "readme");
        game.write("Sub/Deep/A.bin", "a");
        game.write("twin.dat", "lower");
        for (int i = 0; i < 20; ++i) game.write("filler" + std::to_string(i), "");
    }

    // Every probe, relative and under the game folder's absolute path.
    std::vector<std::string> probes() const {
        const std::vector<std::string> names = {"data\\image.png",
                                                "DATA\\IMAGE.PNG",
                                                "data\\NEW.png",
                                                "Data\\new.png",
                                                "data\\renamed.PNG",
                                                "MADE",
                                                "made\\INNER.TXT",
                                                "Made\\inner.txt",
                                                "sub\\deep\\a.bin",
                                                "MOVED\\DEEP\\A.BIN",
                                                "moved\\deep",
                                                "README.TXT",
                                                "readme.txt",
                                                "TWIN.DAT",
                                                "Twin.dat",
                                                "data\\STAGED.BIN",
                                                "missing\\x",
                                                "data\\missing.png",
                                                "FILLER7",
                                                "new.txt",
                                                "data\\other.TXT",
                                                "MADE\\inner.txt",
                                                "moved\\DEEP\\sibling.BIN"};
        std::vector<std::string> all = names;
        const std::string root = toEnginePath(game.path().string());
        for (const std::string& name : names) all.push_back(root + "\\" + name);
        return all;
    }

    std::vector<Answer> answers() const {
        std::vector<Answer> all;
        for (const std::string& name : probes()) all.push_back(lookUp(name));
        return all;
    }

    // The answers of the kept listings (after a change that mended them) against those of an empty
    // cache; the listings are then warm again for the next change.
    void expectFreshAnswers(const std::string& change) {
        const std::vector<Answer> kept = answers();
        clearPathCache();
        const std::vector<Answer> fresh = answers();
        const std::vector<std::string> names = probes();
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(kept[i].osPath, fresh[i].osPath) << change << ": " << names[i];
            EXPECT_EQ(kept[i].twins, fresh[i].twins) << change << ": " << names[i];
            EXPECT_EQ(kept[i].opens, fresh[i].opens) << change << ": " << names[i];
            EXPECT_EQ(kept[i].exists, fresh[i].exists) << change << ": " << names[i];
        }
    }

    testing::CurrentTempDir game;
};

bool writeFile(const std::string& name) {
    std::FILE* file = openFile(name, "wb");
    if (!file) return false;
    std::fputs("x", file);
    return std::fclose(file) == 0;
}

// A write by its exact letters, as writes in the save folder are made, beside a name in other letters.
bool writeExactly(const std::string& osName) {
    const int fd = ::open(osName.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return false;
    ::close(fd);
    mendListing(AT_FDCWD, osName);
    return true;
}

bool writeStaged(const std::string& name) {
    CStagedFile file;
    std::string error;
    return file.open(name, error).ok() && file.write("staged", error).ok() && file.commit(error).ok();
}

TEST_F(ListingCache, EveryChangeAnswersAsAnEmptyCache) {
    const std::vector<std::pair<std::string, std::function<bool()>>> changes = {
        {"a new file in a listed folder", [] { return writeFile("data\\NEW.png"); }},
        {"the same file in other letters", [] { return writeFile("DATA\\new.PNG"); }},
        {"a new folder", [] { return createDirectory("Made").ok(); }},
        {"a file in the new folder", [] { return writeFile("made\\Inner.txt"); }},
        {"a file renamed", [] { return renameFile("data\\image.png", "Data\\Renamed.png").ok(); }},
        {"a folder renamed", [] { return renameFile("SUB", "Moved").ok(); }},
        {"a twin in other letters", [] { return writeExactly("TWIN.DAT"); }},
        {"one of the twins removed", [] { return removeFile("twin.dat").ok(); }},
        {"a file removed", [] { return removeFile("readme.txt").ok(); }},
        {"a staged write", [] { return writeStaged("DATA\\staged.bin"); }},
        {"a file in a folder removed", [] { return removeFile("MADE\\INNER.TXT").ok(); }},
        {"a folder removed", [] { return removeFile("made").ok(); }},
        {"a folder made again where one was removed", [] { return createDirectory("made").ok(); }},
        {"a file renamed over another",
         [] { return renameFile("data\\other.txt", "data\\renamed.png").ok(); }},
    };
    (void)answers();
    for (const auto& [change, make] : changes) {
        ASSERT_TRUE(make()) << change;
        expectFreshAnswers(change);
    }
}

TEST_F(ListingCache, AChangeElsewhereKeepsTheListingOfTheGameFolderAndSeesWhatOthersWrite) {
    // The top of the game folder is listed for a name in other letters; a write in a folder below
    // leaves that listing as it was, and a file another process puts there is found at once.
    EXPECT_EQ(lookUp("README.TXT").osPath, "Readme.TXT");
    std::ofstream(game.path() / "Unseen.txt") << "";
    const uint64_t before = fileSystemChanges();
    ASSERT_TRUE(writeFile("data\\new.png"));
    EXPECT_GT(fileSystemChanges(), before);
    EXPECT_EQ(lookUp("UNSEEN.TXT").osPath, "Unseen.txt");
    // A write into the top mends its listing by the name written.
    ASSERT_TRUE(writeFile("written.txt"));
    EXPECT_EQ(lookUp("WRITTEN.TXT").osPath, "written.txt");
    // A lookup that changes nothing counts nothing.
    (void)answers();
    const uint64_t still = fileSystemChanges();
    (void)answers();
    EXPECT_EQ(fileSystemChanges(), still);
}

// Changes another process makes behind this layer's back (here std::filesystem's): every lookup, in
// the name's own letters and in others, answers at once as one from an empty cache does, whether
// the folders are watched or checked by their stamps (a network file system), and whether the
// change comes in the clock tick the folder was listed in or later.
class ListingsBehindTheBack : public ListingCache,
                              public ::testing::WithParamInterface<std::tuple<bool, bool>> {
protected:
    void SetUp() override {
        ListingCache::SetUp();
        checkFoldersByStamp(std::get<0>(GetParam()));
        clearPathCache();
    }
    void TearDown() override {
        checkFoldersByStamp(false);
        clearPathCache();
    }
};

TEST_P(ListingsBehindTheBack, EveryChangeAnswersAsAnEmptyCache) {
    namespace fs = std::filesystem;
    const fs::path root = game.path();
    const bool later = std::get<1>(GetParam());
    const auto write = [&root](const std::string& name, const std::string& bytes) {
        std::ofstream(root / name, std::ios::binary) << bytes;
        return fs::exists(root / name);
    };
    const std::vector<std::pair<std::string, std::function<bool()>>> changes = {
        {"a new file in a listed folder", [&] { return write("Data/New.PNG", "new"); }},
        {"the file renamed",
         [&] { return (fs::rename(root / "Data/New.PNG", root / "Data/renamed.png"), true); }},
        {"a file replaced by another",
         [&] {
             write("Data/replacement", "replaced");
             fs::rename(root / "Data/replacement", root / "Data/Other.txt");
             return true;
         }},
        {"a file removed", [&] { return fs::remove(root / "Readme.TXT"); }},
        {"a twin in other letters", [&] { return write("TWIN.DAT", "upper"); }},
        {"one of the twins removed", [&] { return fs::remove(root / "twin.dat"); }},
        {"a new folder", [&] { return fs::create_directory(root / "Made"); }},
        {"a file in the new folder", [&] { return write("Made/Inner.TXT", "inner"); }},
        {"a folder renamed", [&] { return (fs::rename(root / "Sub", root / "moved"), true); }},
        {"a folder removed", [&] { return fs::remove_all(root / "Made") == 2; }},
        {"a file where the folder was", [&] { return write("MADE", "file"); }},
        {"a file replaced by a folder",
         [&] { return fs::remove(root / "MADE") && fs::create_directory(root / "made"); }},
        {"a file in the folder that replaced it", [&] { return write("made/INNER.txt", "inner"); }},
        {"a file in a folder below the new one", [&] { return write("moved/Deep/Sibling.bin", "s"); }},
    };
    (void)answers();
    for (const auto& [change, make] : changes) {
        if (later) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ASSERT_TRUE(make()) << change;
        expectFreshAnswers(change);
    }
}

INSTANTIATE_TEST_SUITE_P(WatchedOrStamped, ListingsBehindTheBack,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                             return std::string(std::get<0>(info.param) ? "Stamped" : "Watched") +
                                    (std::get<1>(info.param) ? "Later" : "InTheSameTick");
                         });

}  // namespace
}  // namespace velorin::platform
