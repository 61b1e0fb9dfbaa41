// Runs the program on the game tests/games/black_screen headless and reads back the last frame it
// presented: the stage draws and presents every frame at the configured size.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/file_factory.h"
#include "foundation/pack_file.h"
#include "graphics/image_loaders.h"
#include "graphics/png_loader.h"
#include "graphics/surface.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

namespace fs = std::filesystem;

TEST(StageGameTest, AGameThatShowsNothingPresentsBlackFramesOfItsConfiguredSize) {
    testing::TempDir game;
    // The game is copied into a temporary folder, so the screenshot and anything else the run
    // writes land beside the copy and not in the test data.
    fs::copy(fs::path(VELORIN_TEST_DATA) / ".." / "games" / "black_screen", game.path());
    const fs::path shot = game.path() / "shot.png";
    // The headless platform needs no display, and VELORIN_SCREENSHOT names the PNG that receives
    // the last presented frame. timeout stops a hung run after 60 seconds with a nonzero status,
    // which the status checks below then reject.
    const std::string command = "VELORIN_PLATFORM=headless VELORIN_SCREENSHOT='" + shot.string() +
                                "' timeout 60 '" VELORIN_BINARY "' --game '" + game.path().string() +
                                "' >/dev/null 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    // std::system returns a wait status: a run killed by a signal fails here, and one that exited
    // must exit with 0.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(fs::exists(shot)) << "no frame was presented";

    clearPackCaches();
    CImageLoaders loaders(std::make_shared<CVelorinPackFileFactory>());
    loaders.addLoader(std::make_shared<CPng>());
    auto picture = std::make_shared<CSurface>();
    ASSERT_FALSE(loaders.loadFile(picture, shot.string()));
    ASSERT_EQ(picture->getWidth(), 200);
    ASSERT_EQ(picture->getHeight(), 150);
    for (int y = 0; y < picture->getHeight(); ++y) {
        for (int x = 0; x < picture->getWidth(); ++x) {
            // The mask keeps the three colour bytes and drops alpha, so a pixel such as 0xff000000
            // passes as black.
            ASSERT_EQ(picture->getPixel(CPoint(x, y)) & 0xffffffu, 0u) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace velorin
