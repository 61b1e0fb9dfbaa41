// lyedit and lysave over the real stage: whose picture an edit changes, what is recorded, and what
// lysave writes where.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/dynamic_variables.h"
#include "foundation/file.h"
#include "foundation/text.h"
#include "graphics/png_loader.h"
#include "graphics/surface_lock.h"
#include "layer_tags_fixture.h"
#include "platform/system/charset.h"

namespace velorin::testing {
namespace {

const std::string kLayerMessage = "指定されたレイヤーが見つかりません。";
const std::string kNoPixels = "このレイヤーはピクセル操作できません。";

uint32_t pixelOf(const std::shared_ptr<ISurface>& surface, int x, int y) {
    SurfaceLock lock(*surface);
    return surface->getPixel(CPoint(x, y));
}

class ImageEditTagsTest : public LayerTagsTest {};

TEST_F(ImageEditTagsTest, TheSoleUserEditsTheLoadedPictureWhichTheCacheForgets) {
    const std::string file = image("a.png", 4, 3, 0xff102030);
    run("");
    exec("lyc", {{"id", "a"}, {"file", file}});
    std::shared_ptr<ISurface> loaded = layer("a")->getSurface();
    exec("lyedit", {{"id", "a"}, {"mode", "negative"}});
    EXPECT_EQ(layer("a")->getSurface(), loaded);
    EXPECT_EQ(pixelOf(loaded, 3, 2), 0xffefdfcfu);
    CSurfaceManager& cache = *display().surfaceManager;
    EXPECT_EQ(cache.getRefCount(loaded.get()), 0);
    EXPECT_EQ(cache.getCacheMap().count(file), 0u);
    // A later load of the file gets clean pixels.
    exec("lyc", {{"id", "b"}, {"file", file}});
    EXPECT_NE(layer("b")->getSurface(), loaded);
    EXPECT_EQ(pixelOf(layer("b")->getSurface(), 0, 0), 0xff102030u);
    EXPECT_EQ(recordsOf("a"), "lyc,lyedit");
}

TEST_F(ImageEditTagsTest, ASharedPictureIsCopiedAndTheMaskStays) {
    const std::string file = image("a.png", 4, 3, 0xff102030);
    const std::string mask = image("m.png", 4, 3, 0x80, ISurface::PIXEL_BITS_8);
    run("");
    exec("lyc", {{"id", "a"}, {"file", file}, {"mask", mask}});
    exec("lyc", {{"id", "b"}, {"file", file}});
    std::shared_ptr<ISurface> shared = layer("b")->getSurface();
    exec("lyedit", {{"id", "a"}, {"mode", "add"}, {"color", "0x01010101"}});
    std::shared_ptr<ISurface> own = layer("a")->getSurface();
    ASSERT_NE(own, shared);
    EXPECT_EQ(pixelOf(own, 0, 0), 0xff112131u);
    EXPECT_EQ(pixelOf(shared, 0, 0), 0xff102030u);
    EXPECT_EQ(display().surfaceManager->getRefCount(shared.get()), 1);
    ASSERT_TRUE(layer("a")->getMask());
    EXPECT_EQ(layer("a")->getMask()->getPixelBits(), ISurface::PIXEL_BITS_8);
    // The copy is the layer's own: a second edit works on it in place.
    exec("lyedit", {{"id", "a"}, {"mode", "gray"}});
    EXPECT_EQ(layer("a")->getSurface(), own);
}

TEST_F(ImageEditTagsTest, FailuresChangeNothingAndRecordNothing) {
    const std::string file = image("a.png", 2, 2, 0xff808080);
    run("");
    exec("lyc", {{"id", "a"}, {"file", file}});
    exec("lyc", {{"id", "g"}, {"file", file}});
    // No file gives a layer a one-byte picture (a grey file is read as a picture of four bytes); an
    // engine's own one-byte surface is set by hand.
    auto levels = std::make_shared<CSurface>();
    ASSERT_FALSE(levels->create(2, 2, ISurface::PIXEL_BITS_8, 0));
    layer("g")->setSurface(levels);
    takeLog();
    exec("lyedit", {{"id", "none"}, {"mode", "negative"}});
    exec("lyedit", {{"id", "g"}, {"mode", "negative"}});
    exec("lyedit", {{"id", "a"}, {"mode", "blend"}, {"file", "missing.png"}});
    EXPECT_EQ(complaints(), (std::vector<std::string>{
                                "main.iet(7): [lyedit id=\"none\"] " + kLayerMessage,
                                "main.iet(7): [lyedit id=\"g\"] " + kNoPixels,
                                "main.iet(7): [lyedit file=\"missing.png\"] "
                                "指定されたファイルは見つからないか、非対応形式です。",
                            }));
    EXPECT_EQ(recordsOf("a"), "lyc");
    EXPECT_EQ(recordsOf("g"), "lyc");
    // A mode outside the six changes no pixel but is recorded; a replayed edit is not.
    exec("lyedit", {{"id", "a"}, {"mode", "emboss"}});
    exec("lyedit", {{"id", "a"}, {"mode", "negative"}}, true);
    EXPECT_EQ(recordsOf("a"), "lyc,lyedit");
    EXPECT_EQ(pixelOf(layer("a")->getSurface(), 1, 1), 0xff7f7f7fu);
}

// A grey file makes a layer's picture of four bytes per pixel, which every filter edits.
TEST_F(ImageEditTagsTest, AGreyFilesPictureIsEdited) {
    const std::string grey = image("g.png", 2, 2, 0x40, ISurface::PIXEL_BITS_8);
    run("");
    exec("lyc", {{"id", "g"}, {"file", grey}});
    takeLog();
    exec("lyedit", {{"id", "g"}, {"mode", "negative"}});
    EXPECT_EQ(complaints(), std::vector<std::string>{});
    EXPECT_EQ(pixelOf(layer("g")->getSurface(), 1, 1), 0xffbfbfbfu);
    EXPECT_EQ(recordsOf("g"), "lyc,lyedit");
}

class LysaveTest : public LayerTagsTest {
protected:
    void SetUp() override {
        LayerTagsTest::SetUp();
        std::filesystem::create_directories(dir / "save");
        CDynamicVariables::getInstance().set("SaveDataPath", (dir / "save").string());
    }
    void TearDown() override {
        CDynamicVariables::getInstance().set("SaveDataPath", std::string());
        LayerTagsTest::TearDown();
    }
    // The PNG at the path, read back with the engine's loader; empty when it does not read.
    std::shared_ptr<CSurface> readBack(const std::filesystem::path& path) {
        auto file = std::make_shared<CFile>();
        auto surface = std::make_shared<CSurface>();
        if (file->open(path.string().c_str()) || CPng().load(surface, file)) return nullptr;
        return surface;
    }
};

TEST_F(LysaveTest, WritesTheLayerAsPngUnderTheSaveFolder) {
    const std::string file = image("a.png", 3, 2, 0x80102030);
    run("");
    exec("lyc", {{"id", "a"}, {"file", file}});
    exec("lyc", {{"id", "c"}, {"file", "none"}, {"width", "5"}, {"height", "4"}, {"color", "A0B0C0"}});
    exec("lysave", {{"id", "a"}, {"file", "shot"}});
    exec("lysave", {{"id", "c"}, {"file", "pics\\deep\\plain.bmp"}});

    std::shared_ptr<CSurface> shot = readBack(dir / "save/shot.png");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->getPixelBits(), ISurface::PIXEL_BITS_32);
    EXPECT_EQ(pixelOf(shot, 2, 1), 0x80102030u);
    // The name keeps its own extension and still holds PNG data; its folders are made.
    std::shared_ptr<CSurface> plain = readBack(dir / "save/pics/deep/plain.bmp");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->getPixelBits(), ISurface::PIXEL_BITS_24);
    EXPECT_EQ(plain->getWidth(), 5);
    EXPECT_EQ(pixelOf(plain, 4, 3), 0xffa0b0c0u);
    EXPECT_EQ(recordsOf("a"), "lyc");
}

TEST_F(LysaveTest, NamesOutsideTheSaveFolderAreRefused) {
    const std::string file = image("a.png", 3, 2, 0xff102030);
    run("");
    exec("lyc", {{"id", "a"}, {"file", file}});
    takeLog();
    const std::string outside = (dir / "outside.png").string();
    for (const std::string& name :
         {std::string("..\\outside.png"), std::string("a\\..\\..\\outside"), outside}) {
        exec("lysave", {{"id", "a"}, {"file", name}});
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "outside.png"));
    const std::vector<std::string> log = complaints();
    ASSERT_EQ(log.size(), 3u);
    for (const std::string& line : log)
        EXPECT_NE(line.find("ファイルを保存できません。 (the name leaves the save directory)"),
                  std::string::npos)
            << line;
    // Nothing was written in the save folder either.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "save"));
}

// Names are split by characters: a Shift_JIS trail byte 0x5C (ソ is 83 5C) ends no level, so it
// hides no library's extension behind it; the same character in a plain name is written.
TEST_F(LysaveTest, ATrailByteHidesNoLibraryName) {
    const std::string file = image("a.png", 3, 2, 0xff102030);
    run("");
    exec("lyc", {{"id", "a"}, {"file", file}});
    platform::setGameCharset(kCharsetShiftJis);
    takeLog();
    for (const char* name : {"lib.so.\x83\x5c.png", "x.dll.\x83\x5c.png", "\x83\x5c.png"})
        exec("lysave", {{"id", "a"}, {"file", name}});
    const std::vector<std::string> log = complaints();
    ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
    for (const std::string& line : log)
        EXPECT_NE(line.find("(the engine loads .dll and .so files as native plug-ins)"), std::string::npos)
            << line;
    // Only the plain name, as the OS names it.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "save/\xe3\x82\xbd.png"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "save"), {}), 1);
}

// The save folder as the game folder (the default): neither lysave nor savess writes over the game's
// scripts or settings, whatever the name; a picture beside them is written.
TEST_F(LysaveTest, PicturesNeverReplaceTheGamesCodeOrSettings) {
    CDynamicVariables::getInstance().set("SaveDataPath", (dir / "game").string());
    CDynamicVariables::getInstance().set("GameDataPath", (dir / "game").string());
    scratch.write("game/main.iet", "[stop]");
    scratch.write("game/system.ini", "[ini]");
    image("game/a.png", 3, 2, 0xff102030);
    const std::string file = "a.png";
    CurrentDirectory inGame(dir / "game");
    run("");
    exec("lyc", {{"id", "a"}, {"file", file}});
    exec("takess", {});
    takeLog();
    exec("lysave", {{"id", "a"}, {"file", "Main.iet"}});
    exec("lysave", {{"id", "a"}, {"file", "system.INI"}});
    exec("savess", {{"file", "main.iet"}, {"width", "8"}, {"height", "8"}});
    exec("savess", {{"file", "system.ini"}, {"width", "8"}, {"height", "8"}});
    exec("lysave", {{"id", "a"}, {"file", "picture"}});
    std::vector<std::string> refusals;
    for (const std::string& line : takeLog()) {
        if (line.find("the engine") != std::string::npos) refusals.push_back(line);
    }
    EXPECT_EQ(refusals,
              (std::vector<std::string>{
                  "main.iet(7): [lysave file=\"Main.iet\"] ファイルを保存できません。 (the engine runs "
                  ".iet files as scripts)",
                  "main.iet(7): [lysave file=\"system.INI\"] ファイルを保存できません。 (the engine reads "
                  ".ini files as settings)",
                  "main.iet(7): screenshot main.iet: the engine runs .iet files as scripts; not written",
                  "main.iet(7): screenshot system.ini: the engine reads .ini files as settings; not written",
              }));
    EXPECT_EQ(readBack(dir / "game/main.iet"), nullptr);
    std::ifstream script(dir / "game/main.iet");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(script), {}), "[stop]");
    std::ifstream settings(dir / "game/system.ini");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(settings), {}), "[ini]");
    EXPECT_TRUE(readBack(dir / "game/picture.png"));
    // The script, the settings, the picture the layer shows and the one written.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "game"), {}), 4);
}

}  // namespace
}  // namespace velorin::testing
