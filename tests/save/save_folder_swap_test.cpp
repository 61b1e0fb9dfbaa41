// The save folder swapped for a link while the game writes: another thread renames the real folder
// away, puts a link to a folder outside in its place, and puts the real one back, as fast as it can,
// while the game saves (scene, global and system data), writes a layer picture and copies a file. The
// save folder was opened once at start and every write goes through that handle, so nothing is made,
// replaced or even briefly created outside; a write that meets the swap fails with one line and the
// previous file stays. Both lookups below the handle are run: the kernel's and the component walk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "graphics/png_save.h"
#include "graphics/surface.h"
#include "platform/files/fs.h"
#include "platform/files/guarded_path.h"
#include "platform/files/save_directory.h"
#include "platform/files/save_folder_handle.h"
#include "save_core_test.h"

namespace velorin {
namespace {

namespace fs = std::filesystem;

class SaveFolderSwapTest : public testing::SaveCoreTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SaveCoreTest::SetUp();
        platform::detail::walkComponentsOnly(GetParam());
        const fs::path root = fs::canonical(dir.path());
        game = root / "game";
        save = game / "save";
        parked = game / "save.real";
        outside = root / "outside";
        fs::create_directories(save);
        fs::create_directories(outside);
        std::ofstream(game / "src.txt") << "copied bytes";
        // The game's data is read from the current folder, as the program sets it.
        inGame = std::make_unique<testing::CurrentDirectory>(game);
        CDynamicVariables& settings = CDynamicVariables::getInstance();
        settings.set("GameDataPath", platform::toEnginePath(game.string()));
        settings.set("SaveDataPath", platform::toEnginePath(save.string()));
        // As start-up does: the save folder is opened here, once.
        platform::setSaveDirectory(platform::toEnginePath(save.string()));
    }
    void TearDown() override {
        platform::setSaveDirectory("");
        platform::detail::walkComponentsOnly(false);
        CDynamicVariables::getInstance().set("GameDataPath", "");
        inGame.reset();
        SaveCoreTest::TearDown();
    }

    // Swaps the save folder for a link to `outside` and back until told to stop; the real folder is
    // in place when it returns.
    void swapUntilStopped() {
        while (!stop) {
            if (::rename(save.c_str(), parked.c_str()) != 0) continue;
            (void)::symlink(outside.c_str(), save.c_str());
            ++swaps;
            (void)::unlink(save.c_str());
            (void)::rename(parked.c_str(), save.c_str());
        }
    }

    std::unique_ptr<testing::CurrentDirectory> inGame;
    fs::path game;
    fs::path save;
    fs::path parked;
    fs::path outside;
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
};

TEST_P(SaveFolderSwapTest, NothingLandsOutsideAndAFailedWriteKeepsThePreviousFile) {
    // The game copies a file every frame, from its own data into the save folder.
    boot(
        {{"main.iet", "*top\n[file command=copy src=src.txt dst=c.txt]\n[wait time=1]\n[jump label=top]\n"}});
    auto surface = std::make_shared<CSurface>();
    ASSERT_FALSE(surface->create(4, 4, ISurface::PIXEL_BITS_32, 0));
    // Every file there once, before the swapping starts.
    saveData().save("s.dat", false, true);
    PngSave png;
    ASSERT_EQ(savePngToSaveFolder("x", surface, png), PngSaveResult::WRITTEN);
    frame();
    for (const char* file : {"s.dat", "saveg.dat", "system.dat", "x.png", "c.txt"})
        ASSERT_TRUE(fs::exists(save / file)) << file << ::testing::PrintToString(takeLog());
    takeLog();
    struct stat before {};
    ASSERT_EQ(::stat(outside.c_str(), &before), 0);

    std::thread swapper([this] { swapUntilStopped(); });
    int pictures = 0;
    // The writes meet the swap for a while, and for as long as a busy machine needs to give both
    // sides their turns (the 30 s only keep a fault from hanging the test).
    const auto start = std::chrono::steady_clock::now();
    const auto enough = [&] {
        const auto now = std::chrono::steady_clock::now();
        return now - start > std::chrono::seconds(30) ||
               (now - start > std::chrono::milliseconds(1500) && swaps.load() > 100 && pictures > 0);
    };
    while (!enough()) {
        saveData().save("s.dat", false, true);
        pictures += savePngToSaveFolder("x", surface, png) == PngSaveResult::WRITTEN;
        frame();
        // A write that met the swap says so once, and only once.
        for (const char* file : {"s.dat", "saveg.dat", "system.dat"})
            EXPECT_LE(takeLogWith("save file " + std::string(file)).size(), 1u) << file;
    }
    stop = true;
    swapper.join();
    takeLog();

    EXPECT_GT(swaps.load(), 100) << "the swap never raced the writes";
    EXPECT_GT(pictures, 0);
    // Nothing was made, replaced or removed outside: not even a temporary file for a moment.
    EXPECT_TRUE(fs::is_empty(outside));
    struct stat after {};
    ASSERT_EQ(::stat(outside.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // The real folder holds whole files, and no temporary one.
    for (const auto& entry : fs::directory_iterator(save))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    EXPECT_FALSE(saveData().load("s.dat", false));
    EXPECT_FALSE(saveData().load("saveg.dat", false));
    EXPECT_FALSE(saveData().load("system.dat", false));

    // A folder swapped and left so takes no write at all: one line a file, and the files it had stay.
    fs::rename(save, parked);
    fs::create_directory_symlink(outside, save);
    saveData().save("s.dat", false, true);
    const std::vector<std::string> log = takeLog();
    EXPECT_EQ(log.size(), 3u) << ::testing::PrintToString(log);
    for (const char* file : {"s.dat", "saveg.dat", "system.dat"}) {
        const std::string line = "save file " + std::string(file) + " cannot be written (" +
                                 platform::kSaveFolderReplaced + "); the previous file stays";
        EXPECT_EQ(std::count(log.begin(), log.end(), line), 1) << file;
    }
    EXPECT_EQ(savePngToSaveFolder("x", surface, png), PngSaveResult::NOT_WRITTEN);
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_TRUE(fs::exists(parked / "s.dat"));
}

// A player who clears the saves deletes the folder, and may make it again, while the game runs: the
// next save lands in the folder at its place, made again when it is missing. A folder deleted and put
// back as a link to elsewhere still takes nothing.
TEST_P(SaveFolderSwapTest, AFolderDeletedWhileTheGameRunsTakesTheNextSave) {
    boot({{"main.iet", "[stop]"}});
    saveData().save("s.dat", false, true);
    ASSERT_TRUE(fs::exists(save / "s.dat"));
    takeLog();

    fs::remove_all(save);
    fs::create_directory(save);
    saveData().save("s.dat", false, true);
    EXPECT_EQ(takeLog(), std::vector<std::string>());
    for (const char* file : {"s.dat", "saveg.dat", "system.dat"})
        EXPECT_TRUE(fs::exists(save / file)) << file;
    EXPECT_FALSE(saveData().load("s.dat", false));

    fs::remove_all(save);
    saveData().save("t.dat", false, true);
    EXPECT_EQ(takeLog(), std::vector<std::string>());
    EXPECT_TRUE(fs::exists(save / "t.dat"));

    fs::remove_all(save);
    fs::create_directory_symlink(outside, save);
    saveData().save("u.dat", false, true);
    const std::vector<std::string> log = takeLog();
    EXPECT_EQ(log.size(), 3u) << ::testing::PrintToString(log);
    EXPECT_TRUE(fs::is_empty(outside));
}

INSTANTIATE_TEST_SUITE_P(Lookups, SaveFolderSwapTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ComponentWalk") : std::string("Openat2");
                         });

}  // namespace
}  // namespace velorin
