// Writes of the engine's own names: a link in place of the file is replaced, never written through;
// temporary files are created fresh under unique names, and what killed runs left behind is removed
// at the next start. (Names from scripts, saves and peers are confined by the file guard's paths:
// tests/foundation/guarded_path_test.cpp.)
#include "platform/files/save_directory.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files/fs.h"
#include "platform/files/staged_file.h"
#include "platform/system/charset.h"
#include "support/temp_dir.h"

namespace velorin::platform {
namespace {

namespace fs = std::filesystem;
using velorin::testing::TempDir;

std::string enginePath(const fs::path& p) { return toEnginePath(p.string()); }

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The id of a process that has ended.
long endedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

// A save directory "save" with a folder "outside" beside it that holds "victim.txt".
class SaveDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        setGameCharset(0);
        save = root.path() / "save";
        outside = root.path() / "outside";
        fs::create_directories(save / "sub");
        root.write("outside/victim.txt", "keep");
        fs::create_directory_symlink(outside, save / "linked");
        fs::create_symlink(outside / "victim.txt", save / "victim-link.txt");
        fs::create_directory_symlink(save / "sub", save / "alias");
        setSaveDirectory(enginePath(save));
    }
    void TearDown() override { setSaveDirectory(""); }

    // Everything outside is as it was: the victim unchanged and nothing added.
    void expectOutsideUntouched(const std::string& what) {
        EXPECT_EQ(readFile(outside / "victim.txt"), "keep") << what;
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1) << what;
    }

    TempDir root;
    fs::path save;
    fs::path outside;
};

TEST_F(SaveDirectory, LinksAreFollowedOrReplacedAsTheOSDoes) {
    std::string error;
    // A link inside the save directory to a folder inside it is followed.
    EXPECT_TRUE(replaceFile(enginePath(save / "alias" / "slot.dat"), {"slot"}, error).ok()) << error;
    EXPECT_EQ(readFile(save / "sub" / "slot.dat"), "slot");
    // A link in place of the file is replaced by the file, never written through.
    EXPECT_TRUE(replaceFile(enginePath(save / "victim-link.txt"), {"new"}, error).ok()) << error;
    EXPECT_FALSE(fs::is_symlink(save / "victim-link.txt"));
    EXPECT_EQ(readFile(save / "victim-link.txt"), "new");
    // Deleting a link deletes the link.
    fs::create_symlink(outside / "victim.txt", save / "again.txt");
    EXPECT_TRUE(removeFile(enginePath(save / "again.txt")).ok());
    expectOutsideUntouched("links");
    // Files outside the save directory are not its business.
    EXPECT_TRUE(replaceFile(enginePath(root.path() / "elsewhere.txt"), {"e"}, error).ok()) << error;
    EXPECT_EQ(readFile(root.path() / "elsewhere.txt"), "e");
}

TEST_F(SaveDirectory, TemporaryFilesAreCreatedFreshBesideTheirTarget) {
    const std::string target = enginePath(save / "slot.dat");
    // Whatever already has the temporary name, a link above all, is never opened.
    const std::string planted = toOsPath(temporaryPathBeside(target, "download"));
    fs::create_symlink(outside / "victim.txt", planted);
    EXPECT_EQ(openFile(temporaryPathBeside(target, "download"), "wbx"), nullptr);
    expectOutsideUntouched("planted link");

    // Two staged files for one target do not share a name; neither is left behind.
    CStagedFile first, second;
    std::string error;
    ASSERT_TRUE(first.open(target, error).ok()) << error;
    ASSERT_TRUE(second.open(target, error).ok()) << error;
    ASSERT_TRUE(first.write("first", error).ok()) << error;
    ASSERT_TRUE(second.write("second", error).ok()) << error;
    ASSERT_TRUE(second.commit(error).ok()) << error;
    ASSERT_TRUE(first.commit(error).ok()) << error;
    EXPECT_EQ(readFile(save / "slot.dat"), "first");
    fs::remove(planted);
    // "sub", "alias", "linked", "victim-link.txt" and "slot.dat".
    EXPECT_EQ(std::distance(fs::directory_iterator(save), fs::directory_iterator()), 5);
    // One that is dropped takes its file with it, and the target stays.
    {
        CStagedFile dropped;
        ASSERT_TRUE(dropped.open(target, error).ok()) << error;
        ASSERT_TRUE(dropped.write("half", error).ok()) << error;
    }
    EXPECT_EQ(readFile(save / "slot.dat"), "first");
    EXPECT_EQ(std::distance(fs::directory_iterator(save), fs::directory_iterator()), 5);
}

// Whatever the file is called, no write leaves a library, a program or a pack, and none puts its file
// in the place of one: the bytes decide, right before the rename. Other bytes, however close, land.
TEST_F(SaveDirectory, NoWriteLeavesOrReplacesAProgramOrAPack) {
    struct Case {
        std::string written;
        std::string there;  // what the target holds before; empty: no file
        const char* refusal;
    };
    const std::string elf = std::string(
        "\x7f"
        "ELF\x02\x01",
        6);
    const Case cases[] = {
        {elf, "", kWritesProgram},
        {"MZ\x90\x00", "", kWritesProgram},
        {"pf0\x01\x00\x00\x00", "", kWritesPack},
        {"pf9", "", kWritesPack},
        {"MZ then pf2", "", kWritesProgram},
        {"data", elf, kReplacesProgram},
        {"data", "pf8 a pack", kReplacesPack},
        {"pf3", "pf3", kWritesPack},
        // Data that merely begins like one of them.
        {"pfx", "", nullptr},
        {"pf", "", nullptr},
        {"p", "", nullptr},
        {"PF1", "", nullptr},
        {"M", "", nullptr},
        {"ELF", "", nullptr},
        {"", "", nullptr},
        {"data", "pf", nullptr},
        {"data", "text", nullptr},
    };
    const fs::path target = save / "file";
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.written + "\" over \"" + c.there + "\"");
        fs::remove(target);
        if (!c.there.empty()) root.write("save/file", c.there);
        std::string error;
        CStagedFile file;
        ASSERT_TRUE(file.open(enginePath(target), error).ok()) << error;
        ASSERT_TRUE(file.write(c.written, error).ok()) << error;
        const bool placed = file.commit(error).ok();
        EXPECT_EQ(placed, c.refusal == nullptr) << error;
        if (c.refusal) {
            EXPECT_STREQ(file.refusal(), c.refusal);
            EXPECT_EQ(error, c.refusal);
            EXPECT_EQ(fs::exists(target), !c.there.empty());
            if (!c.there.empty()) {
                EXPECT_EQ(readFile(target), c.there);
            }
        } else {
            EXPECT_EQ(readFile(target), c.written);
        }
        // "sub", "alias", "linked", "victim-link.txt" and the file when there is one: no temporary left.
        EXPECT_EQ(std::distance(fs::directory_iterator(save), fs::directory_iterator()),
                  fs::exists(target) ? 5 : 4);
    }
}

TEST_F(SaveDirectory, LeftoversOfEndedRunsAreRemovedAtStart) {
    const std::string gone = std::to_string(endedProcess());
    const std::string running = "1";
    const char* removed[] = {"slot.dat.tmp-PID-3", "sub/shot.png.tmp-PID-download", "a.tmp-PID-17"};
    const char* kept[] = {"running.dat.tmp-RUN-0", "notes.tmp",    "notes.tmp-PID-", "notes.tmp-PID-a-b",
                          "copy.bin.copying",      "x.tmp-PIDx-1", "slot.dat"};
    auto name = [&](std::string text) {
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"PID", gone}, {"RUN", running}}) {
            for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        }
        return text;
    };
    for (const char* file : removed) std::ofstream(save / name(file)) << "x";
    for (const char* file : kept) std::ofstream(save / name(file)) << "x";
    // Never through a link: the outside folder is not the save directory's.
    std::ofstream(outside / name("far.dat.tmp-PID-1")) << "x";

    setSaveDirectory(enginePath(save));
    for (const char* file : removed) EXPECT_FALSE(fs::exists(save / name(file))) << name(file);
    for (const char* file : kept) EXPECT_TRUE(fs::exists(save / name(file))) << name(file);
    EXPECT_TRUE(fs::exists(outside / name("far.dat.tmp-PID-1")));
}

}  // namespace
}  // namespace velorin::platform
