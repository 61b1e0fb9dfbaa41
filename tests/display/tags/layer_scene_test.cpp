// The layer tags' records in a scene save: written and read back in both stream forms, emptied by
// every boot, and replayed into the layer tree after a load.
#include <gtest/gtest.h>

#include <algorithm>

#include "display/tags/layer_tags.h"
#include "save/scene_layout.h"
#include "script/layer_tags_fixture.h"
#include "support/scene_stream.h"

namespace velorin::testing {
namespace {

class LayerSceneTest : public LayerTagsTest {
protected:
    CLayerTags& tags() { return *core->findModule<CLayerTags>(); }

    std::shared_ptr<CMemory> save(bool raw) { return writeOwnerScene(tags(), raw); }
    // Reads the stream into a stage and commits it, as a load does after its boot.
    void load(const std::shared_ptr<CMemory>& stream, bool raw) { readOwnerScene(tags(), stream, raw); }
    bool logged(const std::vector<std::string>& log, const std::string& text) {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

TEST_F(LayerSceneTest, TheRecordsGoThroughASaveAndTheLoadsBootAndRebuildTheTree) {
    const std::string file = image("a.png", 4, 4, 0xffffffff);
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "untagged" : "tagged");
        run("");
        // "a" is made on the way to "a.b": its property runs before any layer of that name exists
        // unless the replay makes every layer first.
        exec("lyc", {{"id", "a.b"}, {"file", file}});
        exec("lyprop", {{"id", "a"}, {"left", "9"}});
        exec("lyprop", {{"id", "a.b"}, {"left", "4"}});
        exec("setonclick", {{"id", "a.b"}, {"label", "*x"}});
        const CLayerTagRecords::RecordMap saved = layerRecords().getRecords();
        ASSERT_EQ(recordsOf("a"), "lyprop");
        ASSERT_EQ(recordsOf("a.b"), "lyc,lyprop,setonclick");
        const std::shared_ptr<CMemory> stream = save(raw);

        ASSERT_FALSE(core->boot(true));
        EXPECT_TRUE(layerRecords().getRecords().empty());
        EXPECT_FALSE(layer("a.b"));

        load(stream, raw);
        EXPECT_TRUE(layerRecords().getRecords() == saved);
        takeLog();
        tags().rebuildScene();
        ASSERT_TRUE(layer("a"));
        ASSERT_TRUE(layer("a.b"));
        EXPECT_EQ(layer("a")->getCurrentPage()->getX(), 9);
        EXPECT_EQ(layer("a.b")->getCurrentPage()->getX(), 4);
        EXPECT_TRUE(layer("a.b")->getEventHandler(ILayer::EVENT_CLICK));
        EXPECT_TRUE(complaints().empty());
        EXPECT_TRUE(layerRecords().getRecords() == saved) << "a replay records nothing";
    }
}

// A save is outside bytes: a tag that the layer records never hold is skipped and said so; the
// others still run.
TEST_F(LayerSceneTest, ARebuildSkipsTagsTheRecordsNeverHold) {
    const std::string file = image("a.png", 4, 4, 0xffffffff);
    run("");
    CScriptBlock jump("jump", 1);
    jump.setAttribute("label", "*elsewhere");
    CScriptBlock make("lyc", 1);
    make.setAttribute("id", "a");
    make.setAttribute("file", file);
    layerRecords().assign({{"a", {jump, make}}});
    takeLog();
    tags().rebuildScene();
    EXPECT_TRUE(layer("a"));
    const std::vector<std::string> log = takeLog();
    EXPECT_TRUE(logged(
        log, "save data: the layer records hold the tag [jump], which is never recorded there; skipped"));
    EXPECT_EQ(core->getCaret().file, "main.iet");
}

// A save may name a picture outside the game in a layer record: it is not read, and one line each
// says why, whether the layer then stands as a plain colour or not at all.
TEST_F(LayerSceneTest, ARecordedPictureOutsideTheGameIsRefusedWithOneLine) {
    run("");
    CScriptBlock bare("lyc", 1);
    bare.setAttribute("id", "a");
    bare.setAttribute("file", "../outside/x.png");
    CScriptBlock filled = bare;
    filled.setAttribute("id", "b");
    filled.setAttribute("width", "4");
    filled.setAttribute("height", "4");
    filled.setAttribute("color", "ff0000");
    layerRecords().assign({{"a", {bare}}, {"b", {filled}}});
    takeLog();
    tags().rebuildScene();
    EXPECT_FALSE(layer("a"));
    EXPECT_TRUE(layer("b"));
    const std::vector<std::string> log = takeLog();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                                return line.find("[lyc file=\"../outside/x.png\"] not read: it is neither") !=
                                       std::string::npos;
                            }),
              2)
        << ::testing::PrintToString(log);
}

}  // namespace
}  // namespace velorin::testing
