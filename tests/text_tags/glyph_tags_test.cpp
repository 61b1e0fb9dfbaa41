// The glyph tag's settings, and the click-wait glyph on the real stage: out of the layer tree and
// after the text while the wait lasts, back under its path when the wait ends, and through a scene
// save taken during the wait.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "text/message_state.h"
#include "text_tags_fixture.h"

namespace velorin {
namespace {

class GlyphTagsTest : public testing::TextTagsTest {
protected:
    CGlyphInfo& glyph(const std::string& layer = "") { return core->getMessages().clickWaitGlyphs[layer]; }
    CStage& screen() { return static_cast<CStage&>(stage()); }
    // The layer at the path in the edited tree, and whether the shown tree holds it.
    std::shared_ptr<CLayerSet> edited(const std::string& path) { return screen().rootLayer->findLayer(path); }
    bool shown(const std::string& container, const std::string& name) {
        std::shared_ptr<CLayerSet> parent = edited(container);
        return parent && parent->getPreviousChildren().count(name) > 0;
    }
    // The display object hung after the text of the current page, or null.
    std::shared_ptr<IDisplayObject> hungGlyph() {
        for (const auto& line : layer().getLines()) {
            if (line->getGlyph()) return line->getGlyph();
            for (const auto& block : line->getBlocks())
                if (block->getGlyph()) return block->getGlyph();
        }
        return nullptr;
    }
    static constexpr const char* kMarks =
        "[lyc id=marks.g width=10 height=10 color=FFFFFF]\n[lyc id=marks.p width=10 height=4 "
        "color=FF0000]\n[flip]\n";
};

TEST_F(GlyphTagsTest, SettingsFollowTheAttributesGiven) {
    struct Case {
        const char* script;
        bool homing, hasGlyph, hasPageGlyph;
        const char *glyphLayer, *pageGlyphLayer;
        int x, y, pageX, pageY;
    };
    const Case cases[] = {
        // Without a page glyph of its own, the page end shows a copy of the click glyph.
        {"[glyph layer=g left=3 top=-4]", false, true, true, "g", "g", 3, -4, 3, -4},
        {"[glyph layer=g left=1 rplayer=p rpleft=7]", false, true, true, "g", "p", 1, 0, 7, 0},
        // Absent numbers and homing keep what an earlier tag set; a number reads its decimal prefix.
        {"[glyph layer=g left=5 homing=1][glyph layer=g top=2x]", true, true, true, "g", "g", 5, 2, 5, 2},
        {"[glyph layer=g homing=1][glyph layer=g homing=0]", false, true, true, "g", "g", 0, 0, 0, 0},
        // No layer switches both off; the names stay.
        {"[glyph layer=g rplayer=p][glyph]", false, false, false, "g", "g", 0, 0, 0, 0},
        {"[glyph layer=g][glyph rplayer=p]", false, false, true, "g", "p", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        run(c.script);
        const CGlyphInfo& g = glyph();
        EXPECT_EQ(g.homing, c.homing);
        EXPECT_EQ(g.hasGlyph, c.hasGlyph);
        EXPECT_EQ(g.hasPageGlyph, c.hasPageGlyph);
        EXPECT_EQ(g.glyphLayer, c.glyphLayer);
        EXPECT_EQ(g.pageGlyphLayer, c.pageGlyphLayer);
        EXPECT_EQ(g.glyphPosition.getX(), c.x);
        EXPECT_EQ(g.glyphPosition.getY(), c.y);
        EXPECT_EQ(g.pageGlyphPosition.getX(), c.pageX);
        EXPECT_EQ(g.pageGlyphPosition.getY(), c.pageY);
    }
}

TEST_F(GlyphTagsTest, NamedLayersAreHiddenAndAMissingOneKeepsItsName) {
    run(std::string(kMarks) + "[chgmsg id=w]\n[glyph layer=marks.g rplayer=marks.none]");
    EXPECT_FALSE(edited("marks.g")->isVisible());
    EXPECT_TRUE(edited("marks.p")->isVisible());
    // The settings belong to the message layer that was current.
    EXPECT_EQ(glyph("w").pageGlyphLayer, "marks.none");
    EXPECT_TRUE(glyph("w").hasPageGlyph);
    EXPECT_FALSE(glyph("").hasGlyph);
}

TEST_F(GlyphTagsTest, AHomingGlyphLeavesTheTreeForTheWaitAndComesBackAfterIt) {
    // Each way a wait ends puts the glyph back: the click, a jump, and a click after homing was
    // switched off while the glyph was up.
    const std::vector<std::function<void()>> endings = {
        [&] { click(); },
        [&] { EXPECT_FALSE(core->jump("", "next")); },
        [&] {
            core->execScriptTag(CScriptBlock("glyph", "homing", "0"), false);
            click();
        },
    };
    for (size_t i = 0; i < endings.size(); ++i) {
        SCOPED_TRACE(i);
        run(std::string(kMarks) + "[glyph layer=marks.g left=4 top=5 homing=1]\nあい@\n*next\n[stop]");
        ASSERT_EQ(core->getStatus(), CScriptStatus::STATUS_CLICK_WAIT);
        std::shared_ptr<IDisplayObject> hung = hungGlyph();
        ASSERT_TRUE(hung);
        EXPECT_FALSE(edited("marks.g"));
        // Out of the shown tree too, so it is not drawn where it stood until the next flip.
        EXPECT_FALSE(shown("marks", "g"));
        EXPECT_TRUE(shown("marks", "p"));
        // Measured and placed by the text layer, with the glyph's own offset inside.
        EXPECT_EQ(hung->getX(), layer().getLines()[0]->getBlocks().back()->getWidth());
        PolygonList bounds;
        hung->collectBounds(bounds, CMatrix2D(), true);
        ASSERT_EQ(bounds.size(), 1u);
        EXPECT_EQ(bounds[0].outer()[0].x(), 4.0f);
        EXPECT_EQ(bounds[0].outer()[0].y(), 5.0f);

        endings[i]();
        EXPECT_FALSE(hungGlyph());
        ASSERT_TRUE(edited("marks.g"));
        EXPECT_TRUE(shown("marks", "g"));
        EXPECT_FALSE(edited("marks.g")->isVisible());
        EXPECT_TRUE(core->getMessages().shownGlyphName.empty());
    }
}

TEST_F(GlyphTagsTest, WithoutHomingTheGlyphShowsWhereItStands) {
    run(std::string(kMarks) +
        "[glyph layer=marks.g homing=0]\n[lyprop id=marks.g left=50 top=60]\n[flip]\nあ@");
    EXPECT_FALSE(hungGlyph());
    ASSERT_TRUE(shown("marks", "g"));
    EXPECT_TRUE(edited("marks.g")->isVisible());
    EXPECT_EQ(edited("marks.g")->getX(), 50);
    click();
    EXPECT_FALSE(edited("marks.g")->isVisible());
}

TEST_F(GlyphTagsTest, AHomingGlyphNamingNoLayerShowsNothing) {
    run("[glyph layer=nothing homing=1]\nあ@");
    ASSERT_EQ(core->getStatus(), CScriptStatus::STATUS_CLICK_WAIT);
    EXPECT_FALSE(hungGlyph());
    EXPECT_TRUE(core->getMessages().shownGlyphName.empty());
}

TEST_F(GlyphTagsTest, AGlyphHoldingTheTextItWouldFollowIsNotHung) {
    // The message layer sits in the tree inside the glyph's container: hung after its own text it
    // would draw itself without end.
    run("[chgmsg id=box.w layered=1]\n[glyph layer=box homing=1]\nあ@");
    ASSERT_EQ(core->getStatus(), CScriptStatus::STATUS_CLICK_WAIT);
    EXPECT_FALSE(hungGlyph());
    EXPECT_TRUE(edited("box.w"));
    screen().update();
    click();
    EXPECT_EQ(core->getStatus(), CScriptStatus::STATUS_STOP);
}

TEST_F(GlyphTagsTest, ASceneSavedDuringAWaitLoadsWithItsGlyphAndNoneLeftUp) {
    run(std::string(kMarks) + "[glyph layer=marks.g left=4 rplayer=marks.p homing=1]\nあい@\n[stop]");
    ASSERT_TRUE(hungGlyph());
    CSerializer serializer;
    core->getSaveData().takeSnapshot(serializer, false);
    std::shared_ptr<CMemory> bytes = serializer.finish();

    // Changed after the save: the load brings the saved settings back.
    core->execScriptTag(CScriptBlock("glyph", "layer", "marks.p"), false);
    serializer.reset();
    ASSERT_FALSE(serializer.setBuffer(bytes));
    core->getSaveData().restoreSnapshot(serializer);

    EXPECT_EQ(glyph().glyphLayer, "marks.g");
    EXPECT_EQ(glyph().pageGlyphLayer, "marks.p");
    EXPECT_EQ(glyph().glyphPosition.getX(), 4);
    EXPECT_TRUE(glyph().homing);
    // The rebuilt screen has the glyph layers, hidden, and nothing hung after the text yet.
    EXPECT_TRUE(core->getMessages().shownGlyphName.empty());
    EXPECT_FALSE(hungGlyph());
    ASSERT_TRUE(edited("marks.g"));
    EXPECT_FALSE(edited("marks.g")->isVisible());
    EXPECT_FALSE(edited("marks.p")->isVisible());

    // The wait goes on and shows the glyph again, after the rebuilt text.
    ASSERT_EQ(core->getStatus(), CScriptStatus::STATUS_CLICK_WAIT);
    more();
    EXPECT_TRUE(hungGlyph());
    EXPECT_FALSE(edited("marks.g"));
    click();
    EXPECT_FALSE(hungGlyph());
    ASSERT_TRUE(edited("marks.g"));
    EXPECT_FALSE(edited("marks.g")->isVisible());
}

}  // namespace
}  // namespace velorin
