// The software renderer does not blend again the pictures a frame shares with the last one from
// its first on: it restores a snapshot. Whatever changes between frames, the frame must show what
// a fresh renderer, which has nothing to reuse, draws from the same tree.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "display/velorin_layer.h"
#include "layer_test_support.h"

namespace velorin {
namespace {

using test::kIdentity;
using test::makeLayer;
using test::makeRenderer;
using test::noise;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// A tree of four layers over a renderer: an opaque background, a faded picture with alpha, a
// turned one, and a small opaque one on top.
struct CScene {
    CScene() {
        add("10", noise(kWidth, kHeight, ISurface::PIXEL_BITS_24, 1), 0, 0);
        add("20", noise(30, 20, ISurface::PIXEL_BITS_32, 2), 5, 4)->setAlpha(200);
        add("30", noise(24, 18, ISurface::PIXEL_BITS_32, 3), 20, 12)->setRotate(20);
        add("40", noise(16, 12, ISurface::PIXEL_BITS_24, 4), 40, 30);
        root->flip();
    }

    std::shared_ptr<CVelorinLayer> add(const std::string& name, const std::shared_ptr<CSurface>& picture,
                                       int x, int y) {
        auto node = std::make_shared<CVelorinLayer>(renderer, surfaces, makeLayer(renderer, picture));
        node->setX(x);
        node->setY(y);
        root->setLayer(name, node);
        return node;
    }
    std::shared_ptr<CLayerSet> node(const std::string& name) { return root->findLayer(name); }

    // One frame as the stage draws it, and its bytes.
    std::vector<uint8_t> frame() {
        renderer->beginScene();
        root->draw(kIdentity, 255.0f);
        renderer->endScene();
        return bytes();
    }
    std::vector<uint8_t> bytes() {
        const uint8_t* first = renderer->getLine(0);
        return std::vector<uint8_t>(first, first + size_t(kWidth) * kHeight * 4);
    }

    std::shared_ptr<CGdiRenderer> renderer = makeRenderer(kWidth, kHeight);
    std::shared_ptr<CSurfaceManager> surfaces = std::make_shared<CSurfaceManager>(nullptr, nullptr, 0);
    std::shared_ptr<CVelorinLayer> root = std::make_shared<CVelorinLayer>(renderer, surfaces);
};

struct Change {
    const char* name;
    std::function<void(CScene&)> apply;
};

const Change kChanges[] = {
    {"pixels edited",
     [](CScene& s) {
         s.node("10")->getSurface()->fill(0xFF336699u);
         s.node("10")->addDirtyFlags(DIRTY_CONTENT);
     }},
    {"pixels of a turned picture edited",
     [](CScene& s) {
         s.node("30")->getSurface()->fill(0x80FF0000u);
         s.node("30")->addDirtyFlags(DIRTY_CONTENT);
     }},
    {"picture replaced",
     [](CScene& s) { s.node("20")->setSurface(noise(30, 20, ISurface::PIXEL_BITS_32, 9)); }},
    {"opacity", [](CScene& s) { s.node("20")->setAlpha(90); }},
    {"bottom moved", [](CScene& s) { s.node("10")->setX(3); }},
    {"middle moved", [](CScene& s) { s.node("20")->setY(7); }},
    {"turned further", [](CScene& s) { s.node("30")->setRotate(21); }},
    {"layer mode", [](CScene& s) { s.node("20")->setLayerMode(LAYER_MODE_ADD); }},
    {"hidden", [](CScene& s) { s.node("10")->setVisible(false); }},
    {"child added below",
     [](CScene& s) {
         s.add("5", noise(20, 20, ISurface::PIXEL_BITS_24, 7), 50, 2);
         s.root->flip();
     }},
    {"child added between",
     [](CScene& s) {
         s.add("25", noise(20, 20, ISurface::PIXEL_BITS_32, 8), 1, 1);
         s.root->flip();
     }},
    {"child removed",
     [](CScene& s) {
         s.root->setLayer("20", nullptr);
         s.root->flip();
     }},
    {"top removed",
     [](CScene& s) {
         s.root->setLayer("40", nullptr);
         s.root->flip();
     }},
};

TEST(FrameCache, EveryChangeBetweenFramesShows) {
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        CScene fresh;
        change.apply(fresh);
        const std::vector<uint8_t> expected = fresh.frame();

        CScene scene;
        const std::vector<uint8_t> before = scene.frame();
        // The third frame keeps a snapshot of the whole still frame, which the next one restores
        // unless something changed.
        EXPECT_TRUE(scene.frame() == before);
        EXPECT_TRUE(scene.frame() == before);
        change.apply(scene);
        EXPECT_TRUE(scene.frame() == expected);
        // And once the new frame stands still, from its new snapshot.
        EXPECT_TRUE(scene.frame() == expected);
        EXPECT_TRUE(scene.frame() == expected);
    }
}

// Two pictures alike in everything but their pixels change places: only which layer and which
// surface each draw is tells the frames apart.
TEST(FrameCache, PicturesThatSwapPlacesShow) {
    CScene scene;
    auto a = scene.add("50", noise(20, 20, ISurface::PIXEL_BITS_24, 11), 8, 8);
    auto b = scene.add("60", noise(20, 20, ISurface::PIXEL_BITS_24, 12), 8, 8);
    scene.root->flip();
    const std::vector<uint8_t> showingB = scene.frame();
    scene.frame();
    scene.frame();
    scene.root->setLayer("50", b);
    scene.root->setLayer("60", a);
    scene.root->flip();
    const std::vector<uint8_t> showingA = scene.frame();
    EXPECT_TRUE(showingA != showingB);
    EXPECT_EQ(scene.node("60")->getSurface(), a->getSurface());
    CScene fresh;
    fresh.add("50", noise(20, 20, ISurface::PIXEL_BITS_24, 12), 8, 8);
    fresh.add("60", noise(20, 20, ISurface::PIXEL_BITS_24, 11), 8, 8);
    fresh.root->flip();
    EXPECT_TRUE(showingA == fresh.frame());
}

// A layer that changes in every frame above still ones: the still ones come from the snapshot, and
// a change below the moving one still shows.
TEST(FrameCache, PicturesBelowAMovingOneAreReusedUntilTheyChange) {
    CScene scene;
    for (int i = 0; i < 6; ++i) {
        scene.node("30")->setRotate(20 + i);
        if (i == 4) scene.node("20")->setAlpha(120);
        const std::vector<uint8_t> shown = scene.frame();
        CScene reference;
        reference.node("30")->setRotate(20 + i);
        if (i >= 4) reference.node("20")->setAlpha(120);
        EXPECT_TRUE(shown == reference.frame()) << "frame " << i;
    }
}

// Reading the back buffer, or drawing offscreen, during a frame sees every picture drawn so far,
// also those the renderer held back.
TEST(FrameCache, TheBackBufferReadDuringAFrameHoldsEveryPictureSoFar) {
    CScene scene;
    const std::vector<uint8_t> whole = scene.frame();
    scene.frame();
    scene.frame();

    scene.renderer->beginScene();
    scene.root->draw(kIdentity, 255.0f);
    EXPECT_TRUE(scene.bytes() == whole);
    scene.renderer->endScene();
    EXPECT_TRUE(scene.bytes() == whole);

    // An offscreen draw in the middle of the frame: the pictures before it are drawn first, and
    // the frame still ends the same.
    CSurface offscreen;
    ASSERT_FALSE(offscreen.create(8, 8, ISurface::PIXEL_BITS_32, 0));
    scene.renderer->beginScene();
    scene.root->draw(kIdentity, 255.0f);
    scene.renderer->beginOffscreen(offscreen, true);
    scene.renderer->endOffscreen();
    scene.renderer->endScene();
    EXPECT_TRUE(scene.bytes() == whole);
    EXPECT_TRUE(scene.frame() == whole);
    EXPECT_TRUE(scene.frame() == whole);
}

}  // namespace
}  // namespace velorin
