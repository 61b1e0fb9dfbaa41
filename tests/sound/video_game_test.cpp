// The program itself, headless, on a game whose clip is made here: the first movie plays to its end
// (its completion reaches the script through the main window's messages), the second is skipped by a
// click, and the script goes on after each.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/pack_file.h"
#include "graphics/image_loaders.h"
#include "graphics/png_loader.h"
#include "graphics/surface.h"
#include "support/movie_clip.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One run of the program on the game folder, headless, with the input script `input`; its exit
// code, and its standard output and error in `output`.
int runGame(const fs::path& game, const std::string& input, std::string& output) {
    std::ofstream(game / "input.txt") << input;
    const fs::path out = game / "stdout.txt";
    const std::string command = "VELORIN_PLATFORM=headless VELORIN_INPUT='" + (game / "input.txt").string() +
                                "' timeout 60 '" VELORIN_BINARY "' --game '" + game.string() + "' >'" +
                                out.string() + "' 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    output = readText(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The colour at the centre of a picture the run wrote.
uint32_t centreOf(const fs::path& picture, int width, int height) {
    clearPackCaches();
    CImageLoaders loaders(std::make_shared<CVelorinPackFileFactory>());
    loaders.addLoader(std::make_shared<CPng>());
    auto surface = std::make_shared<CSurface>();
    if (loaders.loadFile(surface, picture.string())) return 0xDEAD;
    return surface->getPixel(CPoint(width / 2, height / 2)) & 0xFFFFFFu;
}

TEST(VideoGameTest, AMoviePlaysToItsEndThenOneIsSkippedByAClick) {
    testing::TempDir game;
    test::MovieClip clip;
    clip.colour = [](int) { return 0x20C040; };
    ASSERT_FALSE(test::writeMovieClip((game.path() / "clip.avi").string(), clip));
    std::ofstream(game.path() / "system.ini")
        << "[WINDOWS]\nWIDTH=64\nHEIGHT=48\nDEBUG_MODE=1\nDEBUG_LEVEL=3\n";
    std::ofstream(game.path() / "main.iet")
        << "[video file=clip.avi]\n[var name=t data=$s.clickskip]\n"
           "[video file=clip.avi]\n[var name=t data=$s.clickskip]\n[exit]\n";
    // The first movie runs from about 0 to 1000 ms, the second from there on: the click lands in it.
    std::string output;
    EXPECT_EQ(runGame(game.path(), "500ms screenshot mid.png\n1300ms mouse click 32 24\n", output), 0)
        << output;
    EXPECT_EQ(output,
              "main.iet(1): video file=\"clip.avi\"\n"
              "main.iet(2): var data=\"$s.clickskip\"(0) name=\"t\"\n"
              "main.iet(3): video file=\"clip.avi\"\n"
              "main.iet(4): var data=\"$s.clickskip\"(1) name=\"t\"\n"
              "main.iet(5): exit\n");

    // Half way through the first movie the window shows its picture.
    const uint32_t centre = centreOf(game.path() / "mid.png", 64, 48);
    EXPECT_NEAR(int(centre >> 16 & 0xff), 0x20, 30);
    EXPECT_NEAR(int(centre >> 8 & 0xff), 0xC0, 30);
    EXPECT_NEAR(int(centre & 0xff), 0x40, 30);
}

// A save made during a movie over the whole window keeps no movie: the window closed half way into
// it, the game continued from the automatic save goes on after the "video" tag at once, with the
// stage on the screen and no movie playing: the movie counts as ended, as the story does.
TEST(VideoGameTest, ASaveDuringAWholeWindowMovieLoadsAfterTheMovie) {
    testing::TempDir game;
    test::MovieClip clip;
    clip.seconds = 2;
    clip.colour = [](int) { return 0x20C040; };
    ASSERT_FALSE(test::writeMovieClip((game.path() / "clip.avi").string(), clip));
    std::ofstream(game.path() / "system.ini")
        << "[WINDOWS]\nWIDTH=64\nHEIGHT=48\nFORCE_SOFTWARE_RENDER=1\nDEBUG_MODE=1\nDEBUG_LEVEL=1\n";
    std::ofstream(game.path() / "main.iet")
        << "[var name=g.runs data=\"$g.runs + 1\"]\n[debugprint level=1 data=\"$'start ' + g.runs\"]\n"
           "[load file=autosave.dat]\n[autosave allow=1]\n"
           "[lyc id=0 width=64 height=48 color=203040]\n[flip]\n"
           "[video file=clip.avi]\n[debugprint level=1 data=\"after the movie\"]\n[stop]\n";
    std::string output;
    EXPECT_EQ(runGame(game.path(), "500ms screenshot playing.png\n1000ms close\n", output), 0) << output;
    EXPECT_EQ(output, "main.iet(2): debugprint start 1\n");
    EXPECT_NEAR(int(centreOf(game.path() / "playing.png", 64, 48) >> 8 & 0xff), 0xC0, 30);

    EXPECT_EQ(runGame(game.path(), "300ms screenshot continued.png\n1000ms close\n", output), 0) << output;
    EXPECT_EQ(output, "main.iet(2): debugprint start 2\nmain.iet(8): debugprint after the movie\n");
    EXPECT_EQ(centreOf(game.path() / "continued.png", 64, 48), 0x203040u);
}

}  // namespace
}  // namespace velorin
