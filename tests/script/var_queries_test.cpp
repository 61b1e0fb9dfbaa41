// The var tag's queries of layers, sounds, recorded tags, the backlog, files and fonts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <set>

#include "display/display_object.h"
#include "display/stage.h"
#include "display/tween_registry.h"
#include "display/velorin_layer.h"
#include "foundation/dynamic_variables.h"
#include "script/var_test_fixture.h"
#include "support/temp_dir.h"
#include "text/message_tag_records.h"

using namespace velorin;
using namespace velorin::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A display object with a size, as an image layer's page has.
class SizedPage : public CDisplayObject {
public:
    // A fixed 640 by 480 that get_layer_info reports as width and height.
    int getWidth() const override { return 640; }
    int getHeight() const override { return 480; }
};

// The fakes' screen with a real stage behind it, whose layer tree the tests build.
class DisplayStage : public FakeStage {
public:
    using FakeStage::FakeStage;
    // The stage gets a null window handle, settings read from the dynamic variables store, and the
    // tween registry singleton.
    CStage display{platform::HWND{}, CEngineSettings::fromStore(CDynamicVariables::getInstance()),
                   CTweenRegistry::getInstance()};
};

class MixingSoundSet : public FakeSoundSet {
public:
    // An id not in playing reports volume -1 and pan 0; the "quiet" sound case expects exactly
    // these.
    int getVolume(int id) override { return playing.count(id) ? volumes[id] : -1; }
    int getPan(int id) override { return playing.count(id) ? pans[id] : 0; }
    std::map<int, int> volumes;
    std::map<int, int> pans;
};

// Answers for the message layer "msg" ahead of the text tags.
class RecordedMessageTags : public ITagModule, public IMessageTagRecords {
public:
    void registerTags(CTagTable&) override {}
    // Returns false when it answers, which happens only for "msg"; it then fills the font stack
    // and the tags separately.
    bool getMessageTagRecord(const std::string& layer, std::vector<std::string>& fonts,
                             std::vector<std::string>& tags) const override {
        // Any other layer gets true and no lists, and the var tag then writes nothing, not even a
        // size.
        if (layer != "msg") return true;
        fonts = {"font,size,20", "font,size,24"};
        tags = {"print,data,a", "rt"};
        return false;
    }
};

class PagedBacklog : public CMinimalBacklog {
public:
    // Pages 0 and 1, each carrying its number in both lists, so the tests can tell which page was
    // read.
    size_t getPageCount() override { return 2; }
    void getPageTexts(size_t page, std::vector<std::string>& fonts, std::vector<std::string>& tags) override {
        fonts = {"font,page," + std::to_string(page)};
        tags = {"print,data,p" + std::to_string(page)};
    }
};

class VarQueryTest : public VarTagTest {
protected:
    // A display-object layer at the path; the containers on the way are made.
    std::shared_ptr<SizedPage> addLayer(const std::string& path) {
        auto page = std::make_shared<SizedPage>();
        CStage& display = screen->display;
        display.rootLayer->setLayer(
            path, std::make_shared<CVelorinLayer>(display.getRenderer(), display.surfaceManager, page));
        return page;
    }

    void adjustServices(CCoreServices& services) override {
        // Both the stage factory and the modules use the fixture's one screen, so layers added by
        // addLayer are the ones the var tag reads.
        services.makeStage = [this](CMainWindow*) { return screen; };
        services.makeModules = [this](ITagContext& context) {
            auto modules = makeTagModules(context, &screen->display);
            modules.insert(modules.begin(), std::make_unique<RecordedMessageTags>());
            return modules;
        };
    }

    // The screen shares the fixture's call record with the other fakes.
    std::shared_ptr<DisplayStage> screen = std::make_shared<DisplayStage>(calls);
};

// Scales are 16.16 fixed point: 65536 is 100 % and 98304 is 150 %. 655 gives 65500/65536, just
// under 1 %, so it shows 0, while -655 floors to -1.
TEST_F(VarQueryTest, LayerInfoReportsTheCurrentPageWithScalesInPercent) {
    SizedPage& page = *addLayer("bg");
    page.setX(-12);
    page.setY(34);
    page.setAlpha(128);
    page.setRotate(-45);
    page.setLayerMode(LAYER_MODE_SCREEN);
    page.setVisible(false);

    struct Case {
        int fixed;
        int32_t percent;
        int32_t mirrored;  // the percent of -fixed
    };
    // Percents round toward minus infinity: a mirrored 1 % shows as -1.
    for (const Case& c :
         {Case{65536, 100, -100}, Case{98304, 150, -150}, Case{32768, 50, -50}, Case{655, 0, -1}}) {
        page.setXScale(c.fixed);
        page.setYScale(-c.fixed);
        var({{"system", "get_layer_info"}, {"id", "bg"}, {"name", "info"}});
        EXPECT_EQ(number("info.xscale"), c.percent) << c.fixed;
        EXPECT_EQ(number("info.yscale"), c.mirrored) << c.fixed;
    }
    // LAYER_MODE_SCREEN is reported as 4, and the hidden page as visible 0; all these members are
    // integers.
    const std::pair<const char*, int32_t> members[] = {{"left", -12},    {"top", 34},    {"width", 640},
                                                       {"height", 480},  {"alpha", 128}, {"rotate", -45},
                                                       {"layermode", 4}, {"visible", 0}};
    for (const auto& [member, value] : members) {
        EXPECT_EQ(number(std::string("info.") + member), value) << member;
        EXPECT_TRUE(isInteger(std::string("info.") + member)) << member;
    }
    // A single-layer query writes no id member; only listings do.
    EXPECT_FALSE(exists("info.id"));

    // An unknown id writes nothing at all under the target name.
    var({{"system", "get_layer_info"}, {"id", "missing"}, {"name", "none"}});
    EXPECT_FALSE(exists("none.left"));
}

// Without an id every layer is listed, sorted as text: "10" before "a" before "a.b" before "c". An
// empty tree still writes size 0 as an integer.
TEST_F(VarQueryTest, LayerListingIsInPathOrderUnderIndexesOrPaths) {
    var({{"system", "get_layer_info"}, {"name", "none"}});
    EXPECT_EQ(number("none.size"), 0);
    EXPECT_TRUE(isInteger("none.size"));

    addLayer("c")->setX(3);
    addLayer("a.b")->setX(2);
    addLayer("10")->setX(1);

    // The container "a" made on the way is listed too.
    var({{"system", "get_layer_info"}, {"name", "all"}});
    EXPECT_EQ(number("all.size"), 4);
    EXPECT_EQ(text("all.0.id"), "10");
    EXPECT_EQ(text("all.1.id"), "a");
    EXPECT_EQ(text("all.2.id"), "a.b");
    EXPECT_EQ(text("all.3.id"), "c");
    EXPECT_EQ(number("all.2.left"), 2);
    EXPECT_EQ(number("all.3.width"), 640);
    // The container made on the way keeps the default scale, 100 %.
    EXPECT_EQ(number("all.1.xscale"), 100);

    // The map style keys each entry by its layer path instead of an index, and still writes a
    // size.
    var({{"system", "get_layer_info"}, {"style", "map"}, {"name", "map"}});
    EXPECT_EQ(number("map.size"), 4);
    EXPECT_EQ(text("map.a.b.id"), "a.b");
    EXPECT_EQ(number("map.a.b.left"), 2);
    EXPECT_EQ(number("map.c.left"), 3);
    EXPECT_EQ(number("map.10.left"), 1);
    EXPECT_FALSE(exists("map.0.id"));
}

// The unnamed query puts the music's fields at the top of "all" and lists the effects by index.
// The effects come sorted by name, se1 before voice, though they were given the other way round.
TEST_F(VarQueryTest, SoundInfoReportsTheMusicAndEveryNamedEffect) {
    auto music = std::make_shared<MixingSoundSet>();
    auto effects = std::make_shared<MixingSoundSet>();
    music->playing[3] = 2;
    music->volumes[3] = 800;
    music->pans[3] = -250;
    effects->playing[7] = 1;
    effects->volumes[7] = 1000;
    effects->pans[7] = 1000;
    effects->playing[9] = 0;
    effects->volumes[9] = 300;
    core->getSounds().getSets().bgm = music;
    core->getSounds().getSets().se = effects;
    core->getSounds().getSets().musicId = 3;
    core->getSounds().getSets().effectIds = {{"voice", 9}, {"se1", 7}};

    var({{"system", "get_sound_info"}, {"id", "se1"}, {"name", "one"}});
    EXPECT_EQ(number("one.playing"), 1);
    EXPECT_EQ(number("one.gain"), 1000);
    EXPECT_EQ(number("one.pan"), 1000);

    // An unknown effect id writes only playing 0, with no gain or pan.
    var({{"system", "get_sound_info"}, {"id", "unknown"}, {"name", "none"}});
    EXPECT_EQ(number("none.playing"), 0);
    EXPECT_TRUE(isInteger("none.playing"));
    EXPECT_FALSE(exists("none.gain"));

    var({{"system", "get_sound_info"}, {"name", "all"}});
    EXPECT_EQ(number("all.playing"), 2);
    EXPECT_EQ(number("all.gain"), 800);
    EXPECT_EQ(number("all.pan"), -250);
    EXPECT_EQ(number("all.size"), 2);
    EXPECT_EQ(text("all.0.id"), "se1");
    EXPECT_EQ(number("all.0.playing"), 1);
    EXPECT_EQ(text("all.1.id"), "voice");
    EXPECT_EQ(number("all.1.gain"), 300);

    // No music in use: the answers for an id that is not in use.
    core->getSounds().getSets().musicId = 0;
    var({{"system", "get_sound_info"}, {"name", "quiet"}});
    EXPECT_EQ(number("quiet.playing"), 0);
    EXPECT_EQ(number("quiet.gain"), -1);
    EXPECT_EQ(number("quiet.pan"), 0);
}

// With allfont=1 the font stack comes before the tags (2 + 2 = 4 entries); with allfont=0 only the
// tags are written. A layer that gets no answer writes nothing.
TEST_F(VarQueryTest, TagListingsPutTheFontStackFirstWhenAskedFor) {
    core->getMessages().backlog = std::make_shared<PagedBacklog>();

    var({{"system", "get_message_tags"}, {"id", "msg"}, {"allfont", "1"}, {"name", "m"}});
    EXPECT_EQ(number("m.size"), 4);
    EXPECT_EQ(text("m.0"), "font,size,20");
    EXPECT_EQ(text("m.1"), "font,size,24");
    EXPECT_EQ(text("m.2"), "print,data,a");
    EXPECT_EQ(text("m.3"), "rt");

    var({{"system", "get_message_tags"}, {"id", "msg"}, {"allfont", "0"}, {"name", "n"}});
    EXPECT_EQ(number("n.size"), 2);
    EXPECT_EQ(text("n.0"), "print,data,a");

    var({{"system", "get_message_tags"}, {"id", "other"}, {"name", "o"}});
    EXPECT_FALSE(exists("o.size"));

    var({{"system", "get_backlog_size"}, {"name", "pages"}});
    EXPECT_EQ(number("pages"), 2);
    // A negative page, page 2 (equal to the count), and 4294967296 (past 32 bits) are all refused
    // without any log line.
    for (const char* page : {"-1", "2", "4294967296"}) {
        var({{"system", "get_backlog_tags"}, {"page", page}, {"name", "out"}});
        EXPECT_FALSE(exists("out.size")) << page;
    }
    // " 1" with a leading space reads as page 1.
    var({{"system", "get_backlog_tags"}, {"page", " 1"}, {"allfont", "1"}, {"name", "p"}});
    EXPECT_EQ(number("p.size"), 2);
    EXPECT_EQ(text("p.0"), "font,page,1");
    EXPECT_EQ(text("p.1"), "print,data,p1");
    EXPECT_THAT(takeLog(), IsEmpty());
}

TEST_F(VarQueryTest, FileCrcCoversEveryBlockOfALargeFile) {
    CurrentTempDir dir;

    // Past the first block, so that a checksum of only the first read is caught.
    std::string bytes(1048576 + 3, '\0');
    // The i >> 13 term shifts the byte pattern every 8192 bytes, so the content is not one short
    // period repeated.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 13));
    std::ofstream("big.bin", std::ios::binary) << bytes;
    const uLong expected = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                                 static_cast<uInt>(bytes.size()));
    char hex[16];
    // The expected text is lowercase hex without leading zeros, as "%lx" writes it.
    std::snprintf(hex, sizeof hex, "%lx", expected);

    var({{"system", "file_crc"}, {"file", "big.bin"}, {"name", "crc"}});
    EXPECT_EQ(text("crc"), hex);
    // Flushing an empty stream leaves a zero-byte file, whose checksum is written as "0".
    std::ofstream("empty.bin", std::ios::binary).flush();
    var({{"system", "file_crc"}, {"file", "empty.bin"}, {"name", "crc"}});
    EXPECT_EQ(text("crc"), "0");
}

// The plain list has no duplicates and no name starting with "@". Every monospace name appears in
// the plain list, and the vertical list holds only "@" names.
TEST_F(VarQueryTest, FontListsKeepTheVerticalFormsApart) {
    var({{"system", "get_font"}, {"name", "all"}});
    var({{"system", "get_font"}, {"monospace", "1"}, {"name", "mono"}});
    var({{"system", "get_font"}, {"vertical", "1"}, {"name", "vertical"}});
    auto names = [&](const std::string& list) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < number(list + ".size"); ++i)
            out.push_back(text(list + "." + std::to_string(i)));
        return out;
    };
    const std::vector<std::string> all = names("all");
    const std::set<std::string> unique(all.begin(), all.end());
    EXPECT_EQ(unique.size(), all.size());
    for (const std::string& name : all) EXPECT_NE(name.substr(0, 1), "@") << name;
    for (const std::string& name : names("mono")) EXPECT_TRUE(unique.count(name)) << name;
    for (const std::string& name : names("vertical")) EXPECT_EQ(name.substr(0, 1), "@") << name;
    EXPECT_TRUE(isInteger("all.size"));
}

}  // namespace
