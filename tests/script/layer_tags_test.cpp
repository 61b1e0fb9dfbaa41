// The tags that build the layer tree and set layer properties, over the real stage.
#include <gtest/gtest.h>

#include "display/layer.h"
#include "display/tags/layer_properties.h"
#include "foundation/fixed_point.h"
#include "layer_tags_fixture.h"

namespace velorin::testing {
namespace {

// The whole-line complaint text a tag adds when its picture or mask cannot be used; below it
// follows both missing files and a four-byte picture given as a mask.
const std::string kFileMessage = "指定されたファイルは見つからないか、非対応形式です。";
// The complaint text a tag adds when its id names no layer.
const std::string kLayerMessage = "指定されたレイヤーが見つかりません。";

// A lyc picture layer is kind 2 here (a container made on the way to a path is kind 0, as the
// subtree test shows).
TEST_F(LayerTagsTest, LycAnchorsTheImageAtItsCentreAndShowsAfterFlip) {
    const std::string file = image("a.png", 101, 51, 0xff00ff00);
    run("");
    exec("lyc", {{"id", "a"}, {"file", file}});
    std::shared_ptr<CVelorinLayer> a = layer("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getKind(), 2);
    EXPECT_EQ(a->getWidth(), 101);
    // The anchor is the integer half of each side: 101 / 2 = 50 and 51 / 2 = 25.
    EXPECT_EQ(a->getAnchorX(), 50);
    EXPECT_EQ(a->getAnchorY(), 25);
    // Only the edited page holds it until the pages flip.
    EXPECT_EQ(display().rootLayer->getPreviousChildren().count("a"), 0u);
    exec("flip", {});
    EXPECT_EQ(display().rootLayer->getPreviousChildren().count("a"), 1u);
    EXPECT_EQ(recordsOf("a"), "lyc");
    // One reference: the new layer is the surface's only holder in the cache.
    EXPECT_EQ(display().surfaceManager->getRefCount(a->getSurface().get()), 1);
}

TEST_F(LayerTagsTest, LycMakesPlainColourSurfacesFromTheColourText) {
    struct Case {
        const char* color;
        ISurface::PIXEL_BITS bits;
        uint32_t pixel;  // B, G, R, A as one little-endian value
    };
    // Six hex digits give a 24-bit surface with no alpha; eight give 32 bits with the first pair
    // as alpha.
    const Case cases[] = {
        {"FF0000", ISurface::PIXEL_BITS_24, 0x00ff0000},
        {"80FF0000", ISurface::PIXEL_BITS_32, 0x80ff0000},
        // Eight characters: with alpha, and the alpha is 0.
        {"0xFF0000", ISurface::PIXEL_BITS_32, 0x00ff0000},
    };
    run("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        // The file is missing, so the width, height and colour make the plain surface instead.
        exec("lyc",
             {{"id", "p"}, {"file", "nothing.png"}, {"width", "200"}, {"height", "100"}, {"color", c.color}});
        std::shared_ptr<ISurface> surface = layer("p")->getSurface();
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->getPixelBits(), c.bits);
        EXPECT_EQ(layer("p")->getWidth(), 200);
        EXPECT_EQ(layer("p")->getHeight(), 100);
        surface->lock();
        // The last pixel of the last line: row 99, column 199. Both depths are read at four bytes
        // a pixel, and the fourth byte is taken only for 32 bits.
        const uint8_t* line = surface->getLine(99);
        // For "FF0000" the bytes are B=00, G=00, R=FF, giving 0x00ff0000.
        uint32_t pixel = line[199 * 4] | line[199 * 4 + 1] << 8 | line[199 * 4 + 2] << 16;
        if (c.bits == ISurface::PIXEL_BITS_32) pixel |= static_cast<uint32_t>(line[199 * 4 + 3]) << 24;
        surface->unlock();
        EXPECT_EQ(pixel, c.pixel);
    }
}

// Each refused lyc must leave layer "a" as it was, with one complaint line naming the attribute at
// fault.
TEST_F(LayerTagsTest, LycThatCannotReadItsPicturesLeavesTheOldLayer) {
    const std::string file = image("a.png", 4, 4, 0xffffffff);
    const std::string colourMask = image("m.png", 4, 4, 0xffffffff);
    run("");
    exec("lyc", {{"id", "a"}, {"file", file}});
    exec("lyc", {{"id", "b"}, {"file", file}});
    takeLog();
    std::shared_ptr<CVelorinLayer> old = layer("a");

    // A size with no colour makes no plain surface, so the missing file is refused.
    exec("lyc", {{"id", "a"}, {"file", "missing.png"}, {"width", "10"}, {"height", "10"}});
    // A four-byte colour picture is refused as a mask, with the file message.
    exec("lyc", {{"id", "a"}, {"file", file}, {"mask", colourMask}});
    exec("lyc", {{"id", "a"}, {"file", file}, {"mask", "missing_mask.png"}});
    // A plain colour of a size no surface takes.
    exec("lyc",
         {{"id", "a"}, {"file", "missing.png"}, {"width", "0"}, {"height", "10"}, {"color", "FF0000"}});
    // One line per refused tag, in order, each naming the attribute that failed rather than the
    // id.
    EXPECT_EQ(complaints(), (std::vector<std::string>{
                                "main.iet(7): [lyc file=\"missing.png\"] " + kFileMessage,
                                "main.iet(7): [lyc mask=\"" + colourMask + "\"] " + kFileMessage,
                                "main.iet(7): [lyc mask=\"missing_mask.png\"] " + kFileMessage,
                                "main.iet(7): [lyc file=\"missing.png\"] " + kFileMessage,
                            }));
    // The very same layer object, not a rebuilt one.
    EXPECT_EQ(layer("a"), old);
    EXPECT_EQ(recordsOf("a"), "lyc");
    // The refused pictures went back to the cache: only the old layers still hold the image.
    EXPECT_EQ(display().surfaceManager->getActiveMap().size(), 1u);
    // Two references: layers "a" and "b", both loaded from the same file.
    EXPECT_EQ(display().surfaceManager->getRefCount(old->getSurface().get()), 2);
}

TEST_F(LayerTagsTest, LycWithAnEightBitMaskSetsIt) {
    const std::string file = image("a.png", 4, 4, 0xffffffff);
    const std::string mask = image("m.png", 4, 4, 0x80, ISurface::PIXEL_BITS_8);
    run("");
    // An eight-bit mask is taken, and "economize" alongside it causes no refusal.
    exec("lyc", {{"id", "a"}, {"file", file}, {"mask", mask}, {"economize", "1"}});
    ASSERT_TRUE(layer("a"));
    ASSERT_TRUE(layer("a")->getMask());
    EXPECT_EQ(layer("a")->getMask()->getPixelBits(), ISurface::PIXEL_BITS_8);
}

// A picture saved as one grey channel draws as any picture: lyc and anime give their layers a 32-bit
// picture of its levels and say nothing. The same file as a mask stays its one-byte levels, a surface
// of its own in the cache.
TEST_F(LayerTagsTest, AGreyFileIsAPictureForLayersAndLevelsForMasks) {
    const std::string grey = image("grey.png", 4, 4, 0x80, ISurface::PIXEL_BITS_8);
    const std::string colour = image("colour.png", 4, 4, 0xff102030);
    run("");
    takeLog();
    exec("lyc", {{"id", "g"}, {"file", grey}});
    exec("lyc", {{"id", "m"}, {"file", colour}, {"mask", grey}});
    exec("anime", {{"id", "a"}, {"mode", "init"}, {"file", grey}});
    // A grey file draws without complaint in a picture layer, in a mask and in an animation.
    EXPECT_EQ(complaints(), std::vector<std::string>{});

    ASSERT_TRUE(layer("g") && layer("m") && layer("a"));
    const std::shared_ptr<ISurface> picture = layer("g")->getSurface();
    ASSERT_EQ(picture->getPixelBits(), ISurface::PIXEL_BITS_32);
    // The level 0x80 is spread to all three colour bytes with full alpha.
    EXPECT_EQ(picture->getPixel(CPoint(3, 3)), 0xff808080u);
    const std::shared_ptr<ISurface> mask = layer("m")->getMask();
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->getPixelBits(), ISurface::PIXEL_BITS_8);
    // The animation's frame shares the picture.
    const CSurfaceManager& cache = *display().surfaceManager;
    // The cache keys the picture by its file name, and the layer and the animation frame make its
    // two references.
    EXPECT_EQ(cache.getActiveMap().at(grey), picture);
    EXPECT_EQ(cache.getRefCount(picture.get()), 2);
    // The mask sits under the same name in a separate map for levels, so the picture and the
    // levels of one file are two surfaces.
    EXPECT_EQ(cache.getActiveMap(ImageUse::LEVELS).at(grey), mask);
}

TEST_F(LayerTagsTest, LycAndLydelReplaceAndDropWholeSubtreesWithTheirRecords) {
    const std::string file = image("a.png", 4, 4, 0xffffffff);
    run("");
    // a and a.b become containers on the way to a.b.c.
    auto build = [&] {
        exec("lyc", {{"id", "a.b.c"}, {"file", file}});
        exec("lyprop", {{"id", "a.b"}, {"left", "3"}});
        exec("lyprop", {{"id", "a"}, {"left", "3"}});
    };
    build();
    exec("lyc", {{"id", "z"}, {"file", file}});
    // "a.b" was made as a container because lyc made "a.b.c" beneath it.
    ASSERT_EQ(layer("a.b")->getKind(), 0);
    EXPECT_EQ(recordsOf("a.b"), "lyprop");

    // A new layer on a: its children and their records go.
    exec("lyc", {{"id", "a"}, {"file", file}, {"left", "1"}});
    EXPECT_EQ(layer("a")->getKind(), 2);
    EXPECT_FALSE(layer("a.b"));
    EXPECT_EQ(recordsOf("a"), "lyc");
    // The record kept for "a" is the new lyc with its own attributes; the old records of "a" are
    // gone.
    EXPECT_EQ(layerRecords().find("a")->front().getAttribute("left"), "1");
    EXPECT_EQ(recordsOf("a.b"), "-");
    EXPECT_EQ(recordsOf("a.b.c"), "-");

    // Drops the picture layer; the rebuild then makes "a" and "a.b" containers again, so the
    // second lydel removes a whole container subtree.
    exec("lydel", {{"id", "a"}});
    build();
    exec("lydel", {{"id", "a"}});
    for (const char* id : {"a", "a.b", "a.b.c"}) {
        EXPECT_FALSE(layer(id)) << id;
        EXPECT_EQ(recordsOf(id), "-") << id;
    }
    EXPECT_TRUE(layer("z"));
    EXPECT_EQ(recordsOf("z"), "lyc");
    // A missing path: nothing, not even a line; the records of the others stay.
    takeLog();
    // animedel on a path that does not exist writes no complaint.
    exec("animedel", {{"id", "nowhere"}});
    EXPECT_TRUE(complaints().empty());
    EXPECT_EQ(recordsOf("z"), "lyc");
}

TEST_F(LayerTagsTest, LayersUnderAPictureOrAnAnimationAreNotMadeAndTheLogSaysSo) {
    const std::string file = image("a.png", 4, 4, 0xffffffff);
    run("");
    exec("lyc", {{"id", "a"}, {"file", file}});
    exec("anime", {{"id", "x.y"}, {"mode", "init"}, {"file", file}});
    // At debug level 1 these refusal lines are still written, though level-two complaints are not
    // (see the test of missing layers).
    core->getEngineLog().debugLevel = 1;
    takeLog();
    struct Case {
        std::string tag, id, line;
    };
    const std::vector<Case> cases = {
        {"lyc", "a.b",
         "main.iet(7): [lyc id=\"a.b\"] \"a\" is a picture and holds no layers; nothing is stored"},
        {"anime", "a.b.c",
         "main.iet(7): [anime id=\"a.b.c\"] \"a\" is a picture and holds no layers; nothing is stored"},
        {"lyc", "x.y.z",
         "main.iet(7): [lyc id=\"x.y.z\"] \"x.y\" is an animation or a text layer and holds no layers; "
         "nothing is stored"},
    };
    for (const Case& c : cases) {
        exec(c.tag, {{"id", c.id}, {"mode", "init"}, {"file", file}});
        EXPECT_FALSE(layer(c.id)) << c.id;
        // takeLog gives exactly the one refusal line: no trace or other line comes with it.
        EXPECT_EQ(takeLog(), std::vector<std::string>{c.line});
        // The tag is still recorded, as the layer tree ignores such a path after a load too.
        EXPECT_EQ(recordsOf(c.id), c.tag) << c.id;
    }
    // The picture the refused layer would have shown is given back: only "a" and the frame hold it.
    EXPECT_EQ(display().surfaceManager->getRefCount(layer("a")->getSurface().get()), 2);
}

TEST_F(LayerTagsTest, ReplayedTagsChangeTheTreeButNotTheRecords) {
    const std::string file = image("a.png", 4, 4, 0xffffffff);
    run("");
    // The final true marks each tag as replayed.
    exec("lyc", {{"id", "a"}, {"file", file}}, true);
    exec("lyprop", {{"id", "a"}, {"left", "9"}}, true);
    ASSERT_TRUE(layer("a"));
    EXPECT_EQ(layer("a")->getCurrentPage()->getX(), 9);
    EXPECT_EQ(recordsOf("a"), "-");

    exec("lyc", {{"id", "b"}, {"file", file}});
    // A replayed lydel removes the layer but leaves its recorded lyc.
    exec("lydel", {{"id", "b"}}, true);
    EXPECT_FALSE(layer("b"));
    EXPECT_EQ(recordsOf("b"), "lyc");
}

TEST_F(LayerTagsTest, DebugSkipMakesEmptyLayersAndDoesNotFlip) {
    run("");
    // While skipping towards a target, lyc makes the layer even with a missing file, with no
    // surface.
    core->setDebugSkipTarget(5);
    exec("lyc", {{"id", "a"}, {"file", "missing.png"}});
    ASSERT_TRUE(layer("a"));
    EXPECT_FALSE(layer("a")->getSurface());
    EXPECT_EQ(recordsOf("a"), "lyc");
    exec("flip", {});
    // Under the skip, flip leaves the shown page without the new layer.
    EXPECT_EQ(display().rootLayer->getPreviousChildren().count("a"), 0u);
    core->setDebugSkipTarget(0);
    exec("flip", {});
    // With the target back to 0, the same flip shows it.
    EXPECT_EQ(display().rootLayer->getPreviousChildren().count("a"), 1u);
}

TEST_F(LayerTagsTest, MissingLayersAreReportedAtLevelTwo) {
    struct Case {
        const char* tag;
        CScriptBlock::Attributes attributes;
    };
    // The first rows logged before: the tags that act on a layer say so alike when it is missing.
    const Case cases[] = {
        {"lydrag", {{"id", "nowhere"}}},
        {"lydrag", {{"id", "!"}}},
        {"lyprop", {{"id", "nowhere"}, {"left", "1"}}},
        {"lyprop", {{"id", "~nosuchlayer"}, {"left", "1"}}},
        {"lytween", {{"id", "nowhere"}, {"param", "left"}, {"to", "1"}, {"time", "10"}}},
        {"lyedit", {{"id", "nowhere"}, {"mode", "gray"}}},
        {"lysave", {{"id", "nowhere"}, {"file", "out.png"}}},
        {"setonclick", {{"id", "nowhere"}, {"label", "a"}}},
        {"setonrollover", {{"id", "nowhere"}, {"label", "a"}}},
        {"setonrollout", {{"id", "nowhere"}, {"label", "a"}}},
        {"setondragin", {{"id", "nowhere"}, {"label", "a"}}},
        {"setondrag", {{"id", "nowhere"}, {"label", "a"}}},
        {"setondragout", {{"id", "nowhere"}, {"label", "a"}}},
        {"setonclick", {{"id", "a.b"}, {"label", "a"}}},
        {"lyevent", {{"id", "nowhere"}, {"type", "click"}, {"mode", "init"}, {"label", "a"}}},
        {"lytweendel", {{"id", "nowhere"}}},
        {"lytweendel", {{"id", "~nosuchlayer"}}},
    };
    const std::string file = image("a.png", 4, 4, 0xffffffff);
    run("");
    exec("lyc", {{"id", "a"}, {"file", file}});
    takeLog();
    for (const Case& c : cases) {
        exec(c.tag, c.attributes);
        // Each case must add exactly one line, made of the tag name, its id and the layer message.
        EXPECT_EQ(complaints(), (std::vector<std::string>{std::string("main.iet(7): [") + c.tag + " id=\"" +
                                                          c.attributes.at("id") + "\"] " + kLayerMessage}))
            << c.tag << " " << c.attributes.at("id");
        // A tag that found no layer records nothing under its id.
        EXPECT_EQ(recordsOf(c.attributes.at("id")), "-") << c.tag;
    }
    // Found layers, and tags that only clear a place or switch off what may hold no layers (a
    // container exists while it holds some), say nothing.
    exec("lydrag", {{"id", "a"}});
    exec("delonclick", {{"id", "nowhere"}});
    exec("lydel", {{"id", "nowhere"}});
    exec("animedel", {{"id", "nowhere"}});
    for (const char* mode : {"disable", "enable", "reset"})
        exec("lyevent", {{"id", "nowhere"}, {"type", "click"}, {"mode", mode}});
    exec("lytweendel", {{"id", "a"}});
    exec("lyc", {{"id", "b"}, {"file", file}});
    exec("lydel", {{"id", "b"}});
    EXPECT_TRUE(complaints().empty());
    EXPECT_EQ(recordsOf("nowhere"), "-");
    // Level 2 is below the debug level 1: nothing is written.
    core->getEngineLog().debugLevel = 1;
    exec("lydrag", {{"id", "nowhere"}});
    exec("setonclick", {{"id", "nowhere"}, {"label", "a"}});
    EXPECT_TRUE(complaints().empty());
}

TEST_F(LayerTagsTest, ValuesOutsideATagsListAreReportedAtLevelTwo) {
    const std::string file = image("a.png", 4, 4, 0xffffffff);
    run("");
    exec("lyc", {{"id", "a"}, {"file", file}});
    takeLog();
    exec("lyevent", {{"id", "a"}, {"type", "dblclick"}, {"mode", "init"}, {"label", "a"}});
    exec("lyevent", {{"id", "a"}, {"type", "click"}, {"mode", "off"}});
    exec("lytween", {{"id", "a"}, {"param", "alpah"}, {"to", "1"}, {"time", "10"}});
    // Each value outside a tag's list is named with the whole list it had to be in.
    EXPECT_EQ(complaints(),
              (std::vector<std::string>{
                  "main.iet(7): [lyevent type=\"dblclick\"] is not one of click, rollover, rollout, "
                  "dragin, drag, dragout; the tag does nothing",
                  "main.iet(7): [lyevent mode=\"off\"] is not one of init, reset, enable, disable; the "
                  "tag does nothing",
                  "main.iet(7): [lytween param=\"alpah\"] is not one of left, top, alpha, xscale, yscale, "
                  "rotate; the tag does nothing",
              }));
    // None of them changed or recorded anything.
    EXPECT_EQ(recordsOf("a"), "lyc");
    // The refused lyevent neither disabled clicks nor set a click handler.
    EXPECT_TRUE(layer("a")->isEventEnabled(ILayer::EVENT_CLICK));
    EXPECT_FALSE(layer("a")->getEventHandler(ILayer::EVENT_CLICK));
}

TEST_F(LayerTagsTest, MemoryReportFollowsLydelOnlyInDebugMode) {
    const std::string file = image("a.png", 16, 16, 0xffffffff);
    // The cache is large enough to keep a released surface, so the lydel report lists it under
    // Cache.
    CDynamicVariables::getInstance().set("ini.SurfaceCacheSize", 1 << 20);
    run("");
    exec("lyc", {{"id", "a"}, {"file", file}});
    takeLog();
    exec("lydel", {{"id", "a"}});
    std::vector<std::string> lines = takeLog();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Active(0.000000MB): ");
    // 16 x 16 pixels at four bytes is 1024 bytes, 1024 / 1048576 = 0.0009765625, printed as
    // 0.000977MB.
    EXPECT_EQ(lines.back(), "Cache (0.000977MB): " + file + ", ");
    // With debug mode off the report after lydel is not written.
    core->getEngineLog().debugMode = 0;
    exec("lydel", {{"id", "a"}});
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(LayerTagsTest, LypropSetsPageAndLayerSettingsAndMergesOneRecord) {
    const std::string file = image("a.png", 4, 4, 0xffffffff);
    run("");
    exec("lyc", {{"id", "a"}, {"file", file}});
    exec("lyprop", {{"id", "a"},
                    {"left", "10"},
                    {"alpha", "128"},
                    {"draggable", "1"},
                    {"dragarea", "10,20,100,50"},
                    {"clickablethreshold", "7"},
                    {"intermediate_render", "0"}});
    // The second lyprop merges into the first record: left becomes 20, top is added and alpha is
    // kept.
    exec("lyprop", {{"id", "a"}, {"left", "20"}, {"top", "30"}});
    std::shared_ptr<CVelorinLayer> a = layer("a");
    std::shared_ptr<IDisplayObject> page = a->getCurrentPage();
    EXPECT_EQ(page->getX(), 20);
    EXPECT_EQ(page->getY(), 30);
    EXPECT_EQ(page->getAlpha(), 128);
    // The alpha is set on the page and also kept by the layer itself.
    EXPECT_EQ(a->getRememberedAlpha(), 128);
    EXPECT_TRUE(a->isDraggable());
    EXPECT_EQ(a->getClickableThreshold(), 7);
    const CRect area = a->getDragArea();
    EXPECT_EQ(area.getX(), 10);
    EXPECT_EQ(area.getY(), 20);
    // The drag area takes its four numbers as left, top, right and bottom, unlike clip below,
    // which takes a width and a height.
    EXPECT_EQ(area.getRight(), 100);
    EXPECT_EQ(area.getBottom(), 50);
    // The shown page keeps its place until the flip.
    EXPECT_EQ(a->getX(), 0);
    exec("flip", {});
    EXPECT_EQ(a->getX(), 20);

    EXPECT_EQ(recordsOf("a"), "lyc,lyprop");
    // One merged lyprop record follows the lyc rather than two.
    const CScriptBlock& record = layerRecords().find("a")->back();
    EXPECT_EQ(record.getAttribute("left"), "20");
    EXPECT_EQ(record.getAttribute("alpha"), "128");
    EXPECT_EQ(record.getAttribute("top"), "30");
}

TEST_F(LayerTagsTest, LypropReachesTheRootAndMessageLayers) {
    run("");
    // "!" is the root layer for lyprop.
    exec("lyprop", {{"id", "!"}, {"left", "5"}});
    EXPECT_EQ(display().rootLayer->getCurrentPage()->getX(), 5);
    exec("lyprop", {{"id", "~"}, {"left", "6"}, {"top", "7"}, {"draggable", "1"}});
    // "~" is the message layer the stage gives for an empty name.
    std::shared_ptr<IDisplayObject> message = display().getMessageLayer("");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->getX(), 6);
    EXPECT_EQ(message->getY(), 7);
    // Both ids are recorded under their own text, as any layer path is.
    EXPECT_EQ(recordsOf("~"), "lyprop");
    EXPECT_EQ(recordsOf("!"), "lyprop");
}

TEST(LayerPropertiesTest, PercentsBecomeSixteenSixteenFactors) {
    // A percent becomes percent × 65536 / 100 with the fraction dropped: 33 gives 21626.88 and so
    // 21626, and 1 gives 655.36 and so 655.
    const std::pair<int, int> cases[] = {{100, 65536}, {150, 98304},   {33, 21626}, {-150, -98304},
                                         {50, 32768},  {-100, -65536}, {1, 655},    {0, 0}};
    for (const auto& [percent, fixed] : cases) EXPECT_EQ(percentToFixed(percent), fixed) << percent;
}

TEST(LayerPropertiesTest, NamedPropertiesReachTheSetters) {
    auto object = std::make_shared<CDisplayObject>();
    // The left text " -3px" still reads as -3, despite the leading space and the unit.
    setLayerProperties(object, {{"left", " -3px"},
                                {"top", "4"},
                                {"anchorx", "5"},
                                {"anchory", "6"},
                                {"rotate", "-370"},
                                {"xscale", "50"},
                                {"yscale", "-100"},
                                {"visible", "false"},
                                {"reversex", ""},
                                {"reversey", "0"},
                                {"clip", "10,20,100,50"},
                                {"layermode", "screen"}});
    EXPECT_EQ(object->getX(), -3);
    EXPECT_EQ(object->getY(), 4);
    EXPECT_EQ(object->getAnchorX(), 5);
    EXPECT_EQ(object->getAnchorY(), 6);
    // The rotation is brought into range: -370 + 360 = -10.
    EXPECT_EQ(object->getRotate(), -10);
    // Scales go through percentToFixed: 50 gives 32768, and -100 gives -65536 with the sign kept.
    EXPECT_EQ(object->getXScale(), 32768);
    EXPECT_EQ(object->getYScale(), -65536);
    EXPECT_TRUE(object->isVisible());
    EXPECT_TRUE(object->getReverseX());
    EXPECT_FALSE(object->getReverseY());
    EXPECT_EQ(object->getClip().getX(), 10);
    // Clip reads x, y, width, height, with an inclusive far edge: 10 + 100 - 1 = 109 and 20 + 50 -
    // 1 = 69.
    EXPECT_EQ(object->getClip().getRight(), 109);
    EXPECT_EQ(object->getClip().getBottom(), 69);
    EXPECT_EQ(object->getLayerMode(), 4);

    // Texts that do not parse change nothing.
    setLayerProperties(object, {{"clip", "1,2,3"}, {"layermode", "colorkey"}});
    EXPECT_EQ(object->getClip().getRight(), 109);
    EXPECT_EQ(object->getLayerMode(), 4);
    // A property that parses still applies when another in the same call fails to parse.
    setLayerProperties(object, {{"visible", "0"}, {"layermode", "add"}});
    EXPECT_FALSE(object->isVisible());
    EXPECT_EQ(object->getLayerMode(), 1);
}

TEST(LayerPropertiesTest, DragAreaHonoursEscapes) {
    CRect rect;
    // The escaped comma does not split, so only three fields remain and the parse fails.
    EXPECT_FALSE(parseDragArea("1,2\\,3,4", rect));
    ASSERT_TRUE(parseDragArea("1,2,3,4", rect));
    // The width counts both edges: 1 to 3 is 3.
    EXPECT_EQ(rect.getWidth(), 3);
}

TEST(LayerTagRecordsTest, MergesByKeysAndErasesByValues) {
    CLayerTagRecords records;
    CScriptBlock first("lytween", 1);
    first.getAttributes() = {{"id", "a"}, {"param", "left"}, {"to", "10"}};
    CScriptBlock second = first;
    second.getAttributes() = {{"id", "a"}, {"param", "top"}, {"to", "20"}};
    // Records are matched on id, name and the listed key "param"; with the last argument true, a
    // tag that matches nothing is added.
    records.recordLayerTag(first, {"param"}, true);
    records.recordLayerTag(second, {"param"}, true);
    CScriptBlock update = first;
    update.setAttribute("to", "30");
    // The same id and param replace the first record in place, so index 0 now holds "to" 30.
    records.recordLayerTag(update, {"param"}, true);
    const CLayerTagRecords::TagList* list = records.find("a");
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].getAttribute("to"), "30");
    // No match and no adding: nothing; no "id": nothing at all.
    CScriptBlock other("lytween");
    other.getAttributes() = {{"id", "a"}, {"param", "alpha"}};
    // A new param with adding off matches nothing and is dropped.
    records.recordLayerTag(other, {"param"}, false);
    // A tag with no id is not recorded under any path.
    records.recordLayerTag(CScriptBlock("lyprop"), {}, true);
    EXPECT_EQ(list->size(), 2u);
    // Only the one path "a" has a list; the list pointer taken above stays in use through these
    // calls.
    EXPECT_EQ(records.getRecords().size(), 1u);

    // Erases the lytween whose param is "top" and leaves the "left" one.
    records.eraseLayerTag("a", "lytween", {{"param", "top"}}, false);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].getAttribute("param"), "left");
    records.appendTag("a", second);
    records.appendTag("a", CScriptBlock("lyprop"));
    // With no values and the flag set, both lytween entries go (the original "left" and the
    // re-appended "top") and only the lyprop stays.
    records.eraseLayerTag("a", "lytween", {}, true);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].getName(), "lyprop");
}

}  // namespace
}  // namespace velorin::testing
