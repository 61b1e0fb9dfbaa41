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
    std::ofstream(game.path() / "input.txt") << "500ms screenshot mid.png\n1300ms mouse click 32 24\n";
    const fs::path out = game.path() / "stdout.txt";
    const std::string command = "VELORIN_PLATFORM=headless VELORIN_INPUT='" +
                                (game.path() / "input.txt").string() +
                                "' timeout 60 '" VELORIN_BINARY "' --game '" + game.path().string() + "' >'" +
                                out.string() + "' 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << readText(out);
    EXPECT_EQ(readText(out),
              "main.iet(1): video file=\"clip.avi\"\n"
              "main.iet(2): var data=\"$s.clickskip\"(0) name=\"t\"\n"
              "main.iet(3): video file=\"clip.avi\"\n"
              "main.iet(4): var data=\"$s.clickskip\"(1) name=\"t\"\n"
              "main.iet(5): exit\n");

    // Half way through the first movie the window shows its picture.
    clearPackCaches();
    CImageLoaders loaders(std::make_shared<CVelorinPackFileFactory>());
    loaders.addLoader(std::make_shared<CPng>());
    auto picture = std::make_shared<CSurface>();
    ASSERT_FALSE(loaders.loadFile(picture, (game.path() / "mid.png").string()));
    const uint32_t centre = picture->getPixel(CPoint(32, 24));
    EXPECT_NEAR(int(centre >> 16 & 0xff), 0x20, 30);
    EXPECT_NEAR(int(centre >> 8 & 0xff), 0xC0, 30);
    EXPECT_NEAR(int(centre & 0xff), 0x40, 30);
}

}  // namespace
}  // namespace velorin
