// The layer tree: child order, paths, the two pages and their flip, and the engine node's own duties
// (surfaces back to the cache, tweens, dragging, events, animation).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "display/display_tween.h"
#include "display/tween_registry.h"
#include "display/velorin_layer.h"
#include "layer_test_support.h"

namespace velorin {
namespace {

using test::CFakeInput;
using test::kIdentity;
using test::makeFilled;
using test::makeLayer;
using test::makeRenderer;

// Records the names of the objects drawn, in order.
class CRecorder : public CDisplayObject {
public:
    // The log is borrowed, not owned: the recorder only appends to it while drawing, so the vector
    // must outlive every draw of the tree.
    CRecorder(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    // The matrix, opacity and third argument are ignored, so the log records only which objects
    // were drawn and in what order.
    void onDraw(const CMatrix2D&, float, int) override { log_->push_back(name_); }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

// Counts what comes back to the cache, per surface.
class CCountingSurfaceManager : public CSurfaceManager {
public:
    // The base gets two null pointers and zero. Only releaseSurface is overridden, so nothing is
    // really given back during the test.
    CCountingSurfaceManager() : CSurfaceManager(nullptr, nullptr, 0) {}
    // Each call counts once per pointer. A surface given back twice reads 2, which is how the
    // destruction test checks "once".
    void releaseSurface(ISurface* surface) override { ++released[surface]; }
    std::map<ISurface*, int> released;
};

// A display object that also reports frames. Even with an empty frame map, a node built on it
// counts as animating (see AnimatingMeansSomethingMovesByItself).
class CFakeAnimation : public CDisplayObject, public IAnimatedContent {
public:
    const FrameMap& getFrames() const override { return frames; }
    FrameMap frames;
};

// A media source that only counts update calls and reports whatever the test sets in playing.
class CFakeMovie : public IMediaSource {
public:
    void update() override { ++updates; }
    bool isPlaying() const override { return playing; }
    int updates = 0;
    bool playing = true;
};

// Nodes here are built on the counting cache, so tests can see which surfaces come back when nodes
// die.
class LayerTreeTest : public ::testing::Test {
protected:
    // Tweens registered through the free functions live in a registry shared across tests.
    // Deleting them all here keeps one test's tweens from running in the next.
    void TearDown() override { deleteAllTweens(); }

    // Wraps a software layer over a filled 24-bit square (white 2x2 by default) in an engine node
    // that uses the counting cache.
    std::shared_ptr<CVelorinLayer> image(uint32_t color = 0xFFFFFFFF, int size = 2) {
        return std::make_shared<CVelorinLayer>(
            renderer, cache, makeLayer(renderer, makeFilled(size, size, ISurface::PIXEL_BITS_24, color)));
    }
    // A node with no display object: a container, which setLayer can fill with children.
    std::shared_ptr<CVelorinLayer> container() { return std::make_shared<CVelorinLayer>(renderer, cache); }
    std::shared_ptr<CVelorinLayer> recorder(const std::string& name) {
        // A node whose drawing only writes name into the fixture's drawn log.
        return std::make_shared<CVelorinLayer>(renderer, cache, std::make_shared<CRecorder>(&drawn, name));
    }
    // The names come out in the ChildMap's own key order, so a test can check the sort the map
    // applies.
    std::vector<std::string> childNames(const CLayerSet::ChildMap& children) {
        std::vector<std::string> names;
        for (const auto& entry : children) names.push_back(entry.first);
        return names;
    }

    // The members are initialised in declaration order. renderer and cache must come before root,
    // because container() reads them.
    std::shared_ptr<CGdiRenderer> renderer = makeRenderer(8, 8);
    std::shared_ptr<CCountingSurfaceManager> cache = std::make_shared<CCountingSurfaceManager>();
    std::shared_ptr<CVelorinLayer> root = container();
    std::vector<std::string> drawn;
};

TEST_F(LayerTreeTest, IntegerNamesSortByValueAndOthersByBytes) {
    // Inserted out of order, so the expected list can only come from the map's comparison.
    for (const char* name : {"a", "10", "B", "2", "1"}) root->setLayer(name, recorder(name));
    // Integer names sort by value and come first, then the others by bytes. "B" (0x42) precedes
    // "a" (0x61).
    EXPECT_EQ(childNames(root->getCurrentChildren()), (std::vector<std::string>{"1", "2", "10", "B", "a"}));

    // The drawing order is the same.
    root->flip();
    // draw shows the page fixed at the last flip. Without the flip above, nothing would be logged.
    root->draw(kIdentity, 255.0f);
    EXPECT_EQ(drawn, (std::vector<std::string>{"1", "2", "10", "B", "a"}));

    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Each order is the sign expected from compareLayerNames. Leading zeros and "-0" equal their
    // plain value, and "" and "-" compare equal to "0". Twenty-digit names still order by sign and
    // size.
    const Case cases[] = {
        {"-1", "0", -1},
        {"-5", "3", -1},
        {"7", "007", 0},
        {"-0", "0", 0},
        {"", "0", 0},
        {"-", "0", 0},
        {"10", "9", 1},
        {"B", "a", -1},
        {"ab", "a", 1},
        {"\x81\x40", "z", 1},
        {"99999999999999999999", "2", 1},
        {"-99999999999999999999", "-2", -1},
        // Names with digits and letters come after every integer name, so the order stays one order.
        {"1a", "2", 1},
        {"1a", "10", 1},
        {"-x", "5", 1},
    };
    // Checking each pair both ways also proves the comparison is antisymmetric, which an ordered
    // map needs.
    for (const Case& c : cases) {
        EXPECT_EQ(compareLayerNames(c.a, c.b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(compareLayerNames(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }

    // "01" and "1" name the same child.
    auto replacement = recorder("01");
    // Since "01" and "1" compare equal, this replaces the existing child instead of adding a
    // sixth, as the count of 5 confirms.
    root->setLayer("01", replacement);
    EXPECT_EQ(root->findLayer("1"), replacement);
    EXPECT_EQ(root->getCurrentChildren().size(), 5u);
}

TEST_F(LayerTreeTest, PathsLeadThroughContainersOnly) {
    auto leaf = image();
    // The missing "a" and "a.b" are created on the way.
    root->setLayer("a.b.c", leaf);
    // The containers on the way are made of the root's own class.
    auto a = std::dynamic_pointer_cast<CVelorinLayer>(root->findLayer("a"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getKind(), CLayerSet::KIND_CONTAINER);
    EXPECT_EQ(root->findLayer("a.b")->getKind(), CLayerSet::KIND_CONTAINER);
    EXPECT_EQ(root->findLayer("a.b.c"), leaf);
    EXPECT_EQ(a->findLayer("b.c"), leaf);

    // Any path that leaves the tree, or is empty, finds nothing rather than creating anything.
    EXPECT_FALSE(root->findLayer("a.x"));
    EXPECT_FALSE(root->findLayer("x"));
    EXPECT_FALSE(root->findLayer("a.b.c.d"));
    EXPECT_FALSE(root->findLayer(""));

    // Through an image layer nothing is stored; a deletion along a missing path makes nothing.
    root->setLayer("a.b.c.d", image());
    EXPECT_TRUE(root->findLayer("a.b.c")->getCurrentChildren().empty());
    // Deleting along a path that does not exist must not create its containers.
    root->setLayer("x.y.z", nullptr);
    EXPECT_FALSE(root->findLayer("x"));

    // The path is read as Shift_JIS: a "." after a lead byte belongs to the name.
    auto kanji = image();
    // 0x81 is a Shift_JIS lead byte, so the "." after it belongs to the name. The whole string is
    // one child, not "\x81" with child "x".
    root->setLayer("\x81.x", kanji);
    EXPECT_EQ(root->findLayer("\x81.x"), kanji);
    EXPECT_EQ(root->getCurrentChildren().count("\x81.x"), 1u);

    // A layer's own "id" forms: "!" is the root, "~" and a name a message layer outside the tree.
    EXPECT_EQ(findLayerTarget(root, "a.b.c").layer, leaf);
    EXPECT_EQ(findLayerTarget(root, "!").layer, root);
    const CLayerTarget message = findLayerTarget(root, "~talk");
    EXPECT_FALSE(message.layer);
    EXPECT_TRUE(message.messageLayer);
    EXPECT_EQ(message.messageLayerName, "talk");
    // An unknown name sets neither a layer nor a message-layer target.
    EXPECT_FALSE(findLayerTarget(root, "nothing").layer);
    EXPECT_FALSE(findLayerTarget(root, "nothing").messageLayer);
}

TEST_F(LayerTreeTest, NewLayersShowAfterTheFlip) {
    root->setLayer("bg", recorder("bg"));
    // findLayer reads the edited children, so the new layer is found at once even though it is not
    // yet shown.
    EXPECT_TRUE(root->findLayer("bg"));
    // draw shows the last flipped page, which is still empty.
    root->draw(kIdentity, 255.0f);
    EXPECT_TRUE(drawn.empty());
    // A transition draws the edited pages.
    root->drawCurrentPage(kIdentity, 255.0f);
    EXPECT_EQ(drawn, (std::vector<std::string>{"bg"}));

    root->flip();
    drawn.clear();
    root->draw(kIdentity, 255.0f);
    EXPECT_EQ(drawn, (std::vector<std::string>{"bg"}));

    // Deleted, it stays on screen until the next flip, and then goes.
    std::weak_ptr<CLayerSet> weak = root->findLayer("bg");
    root->setLayer("bg", nullptr);
    // Deleting a name that is already gone is harmless.
    root->setLayer("bg", nullptr);
    EXPECT_FALSE(root->findLayer("bg"));
    drawn.clear();
    root->draw(kIdentity, 255.0f);
    // Until the flip, the shown page still holds the deleted node and draws it.
    EXPECT_EQ(drawn, (std::vector<std::string>{"bg"}));
    root->flip();
    EXPECT_TRUE(weak.expired());
    drawn.clear();
    root->draw(kIdentity, 255.0f);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(LayerTreeTest, ChangesAtOnceReachTheShownAndTheEditedTree) {
    std::shared_ptr<CVelorinLayer> a = recorder("a");
    root->setLayer("marks.a", a);
    root->setLayer("marks.b", recorder("b"));
    root->flip();
    // An edit not yet shown splits the container's children.
    root->setLayer("marks.c", recorder("c"));
    const auto shown = [&] {
        drawn.clear();
        root->draw(kIdentity, 255.0f);
        return drawn;
    };
    const auto edited = [&] {
        drawn.clear();
        root->drawCurrentPage(kIdentity, 255.0f);
        return drawn;
    };

    // Unlike setLayer, removal takes effect in both the shown and the edited children, with no
    // flip.
    root->setLayerAtOnce("marks.a", nullptr);
    EXPECT_FALSE(root->findLayer("marks.a"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(edited(), (std::vector<std::string>{"b", "c"}));

    root->setLayerAtOnce("marks.a", a);
    EXPECT_EQ(root->findLayer("marks.a"), a);
    EXPECT_EQ(shown(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(edited(), (std::vector<std::string>{"a", "b", "c"}));

    // No container is made on the way.
    root->setLayerAtOnce("none.a", a);
    EXPECT_FALSE(root->findLayer("none"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"a", "b"}));

    // A container replaced since the flip: the shown one and the edited one both lose the name.
    auto replaced = container();
    replaced->setLayer("a", recorder("a2"));
    replaced->flip();
    root->setLayer("marks", replaced);
    // The name is removed from both the old shown container (b remains) and the new edited one
    // (now empty).
    root->setLayerAtOnce("marks.a", nullptr);
    EXPECT_EQ(shown(), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(edited().empty());
}

TEST_F(LayerTreeTest, FirstEditAfterAFlipCopiesThePage) {
    auto node = image();
    root->setLayer("a", node);
    root->flip();
    // Right after a flip, both pages are the same object.
    auto shown = node->getPreviousPage();
    EXPECT_EQ(node->getCurrentPage(), shown);

    // The first writable access copies the shown page. Later calls return that same copy until the
    // next flip.
    const auto edited = node->getWritablePage();
    EXPECT_NE(edited, shown);
    EXPECT_EQ(node->getWritablePage(), edited);
    EXPECT_EQ(node->getCurrentLayerPage(), edited);
    // The copy shows the same picture.
    EXPECT_EQ(node->getCurrentLayerPage()->getSurface(), node->getPreviousLayerPage()->getSurface());

    // Edits of the writable page wait for the flip; the node's own setters reach both pages.
    edited->setY(5);
    // The node's own setters write to both pages, so the change shows at once and also survives
    // the next flip.
    node->setX(7);
    EXPECT_EQ(node->getY(), 0);
    EXPECT_EQ(shown->getX(), 7);
    EXPECT_EQ(edited->getX(), 7);
    node->setDraggable(true);
    EXPECT_TRUE(node->getPreviousLayerPage()->isDraggable());
    EXPECT_TRUE(node->getCurrentLayerPage()->isDraggable());

    // The flip lets the old shown page go.
    std::weak_ptr<IDisplayObject> weakShown = shown;
    // Dropping the test's own reference lets the flip be the last owner of the old shown page.
    shown.reset();
    root->flip();
    EXPECT_TRUE(weakShown.expired());
    // The flip makes the edited copy the shown page, so its Y of 5 now appears.
    EXPECT_EQ(node->getY(), 5);
    EXPECT_EQ(node->getPreviousPage(), edited);
    EXPECT_EQ(node->getCurrentPage(), edited);
    // A second flip changes nothing.
    root->flip();
    EXPECT_EQ(node->getPreviousPage(), edited);
    EXPECT_EQ(node->getY(), 5);
}

TEST_F(LayerTreeTest, FixedPageShowsEveryEditAtOnce) {
    auto object = std::make_shared<CDisplayObject>();
    // The last argument true makes the node keep a single page, so getWritablePage returns the
    // object itself and every edit shows at once.
    auto node = std::make_shared<CVelorinLayer>(renderer, cache, object, true);
    root->setLayer("msg", node);
    root->flip();
    EXPECT_EQ(node->getWritablePage(), object);
    node->getWritablePage()->setX(9);
    EXPECT_EQ(node->getX(), 9);
    EXPECT_EQ(node->getCurrentPage(), object);
}

TEST_F(LayerTreeTest, TweensReachBothPages) {
    auto node = image();
    root->setLayer("a", node);
    root->flip();
    auto edited = node->getWritablePage();
    CTweenRegistry registry;
    // A tween on X from 0 to 100 is registered with this local registry, not the shared one.
    registry.registerTween(createPropertyTween(node, EDisplayProperty::X, 0, 100, 100, 0));
    registry.updateTweens(1000);
    // The test expects 50 at 1050, halfway between the first update at 1000 and the end 100 later.
    // Both pages move, like the node's own setters.
    registry.updateTweens(1050);
    EXPECT_EQ(node->getPreviousPage()->getX(), 50);
    EXPECT_EQ(edited->getX(), 50);
}

TEST_F(LayerTreeTest, DragMovesOnlyTheShownPage) {
    CFakeInput input;
    auto node = image(0xFFFFFFFF, 4);
    root->setLayer("a", node);
    root->flip();
    node->setDraggable(true);
    auto edited = node->getWritablePage();

    // Pressed at (1,1) and held while moving to (4,6), the drag offset is (3,5). The shown page
    // lands at x 3, y 5.
    input.moveTo(1, 1);
    input.press();
    root->update(kIdentity, 255.0f);
    input.hold();
    input.moveTo(4, 6);
    root->update(kIdentity, 255.0f);
    EXPECT_EQ(node->getX(), 3);
    EXPECT_EQ(node->getY(), 5);
    // The update pass moves only the shown page, so the writable copy stays at the origin.
    EXPECT_EQ(edited->getX(), 0);
    EXPECT_EQ(edited->getY(), 0);

    // Through the tag's own call a drag starts on both pages; the update pass moves the shown one.
    input.release();
    root->update(kIdentity, 255.0f);
    // beginDrag starts the drag on both pages from the current mouse point. The edited page
    // records (4,6) as its start.
    node->beginDrag();
    EXPECT_EQ(std::static_pointer_cast<CLayer>(node->getCurrentLayerPage())->getDragStartPoint(),
              CPoint(4, 6));
}

TEST_F(LayerTreeTest, IteratorWalksPagesInPreOrder) {
    auto a = image();
    auto b = container();
    auto c = image();
    root->setLayer("a", a);
    root->setLayer("b", b);
    root->setLayer("b.c", c);
    std::vector<std::shared_ptr<IDisplayObject>> walked;
    // true walks the edited tree: root, then each child before its own children, in name order.
    for (auto it = root->createIterator(true); it.isValid(); it.next()) walked.push_back(it.current());
    EXPECT_EQ(walked,
              (std::vector<std::shared_ptr<IDisplayObject>>{root->getCurrentPage(), a->getCurrentPage(),
                                                            b->getCurrentPage(), c->getCurrentPage()}));
    // The shown tree is still empty.
    walked.clear();
    // false walks the shown tree, which still holds only the root because nothing has been
    // flipped.
    for (auto it = root->createIterator(false); it.isValid(); it.next()) walked.push_back(it.current());
    EXPECT_EQ(walked.size(), 1u);
}

TEST_F(LayerTreeTest, CollectLayersGathersEverythingBelowAPath) {
    root->setLayer("a.b.c", image());
    root->setLayer("a.d", image());
    root->setLayer("e", image());
    CVelorinLayer::LayerMap found;
    // Keys are full paths and include the path's own node. The empty path gives everything below
    // the root but not the root itself: a, a.b, a.b.c, a.d and e make 5.
    root->collectAllLayers("a", found);
    std::vector<std::string> names;
    for (const auto& entry : found) names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "a.b", "a.b.c", "a.d"}));
    found.clear();
    root->collectAllLayers("", found);
    EXPECT_EQ(found.size(), 5u);
    found.clear();
    // A path that does not exist gathers nothing.
    root->collectAllLayers("a.x", found);
    EXPECT_TRUE(found.empty());
}

TEST_F(LayerTreeTest, DestructionGivesEachSurfaceBackOnce) {
    auto surface = makeFilled(2, 2, ISurface::PIXEL_BITS_24, 0);
    auto mask = makeFilled(2, 2, ISurface::PIXEL_BITS_8, 0);
    auto layer = makeLayer(renderer, surface);
    layer->setMask(mask);
    auto node = std::make_shared<CVelorinLayer>(renderer, cache, layer);
    root->setLayer("a", node);
    root->flip();
    // After this, the shown page and its copy both hold the same surface and mask, yet each must
    // come back only once.
    node->getWritablePage();  // both pages now hold the surface and the mask
    // A deep clone shares them too, but leaves giving them back to the node it copied.
    node->clone(true).reset();
    EXPECT_TRUE(cache->released.empty());
    // Both the test's reference and the tree's must go before the flip can free the node.
    node.reset();
    root->setLayer("a", nullptr);
    root->flip();
    EXPECT_EQ(cache->released, (std::map<ISurface*, int>{{surface.get(), 1}, {mask.get(), 1}}));

    // A container gives back its mask; an animation the pictures of its frames.
    cache->released.clear();
    auto frames = std::make_shared<CFakeAnimation>();
    auto first = makeFilled(1, 1, ISurface::PIXEL_BITS_24, 0);
    auto second = makeFilled(1, 1, ISurface::PIXEL_BITS_24, 0);
    frames->frames[0] = makeLayer(renderer, first);
    frames->frames[100] = makeLayer(renderer, second);
    frames->frames[200] = nullptr;
    auto containerMask = makeFilled(2, 2, ISurface::PIXEL_BITS_8, 0);
    {
        auto animation = std::make_shared<CVelorinLayer>(renderer, cache, frames);
        auto group = container();
        group->setMask(containerMask);
    }
    EXPECT_EQ(cache->released,
              (std::map<ISurface*, int>{{first.get(), 1}, {second.get(), 1}, {containerMask.get(), 1}}));
}

TEST_F(LayerTreeTest, DestructionStopsTheLayersTweens) {
    auto node = image();
    root->setLayer("a", node);
    root->flip();
    // The long run keeps the tween going, so only the node's destruction can end it.
    const int id = registerTween(createPropertyTween(node, EDisplayProperty::X, 0, 100, 100000, 0));
    node->addTween(id);
    updateTweens(1000);
    // A running tween on a child is enough for the root to report animating.
    EXPECT_TRUE(root->isAnimating());
    node.reset();
    root->setLayer("a", nullptr);
    root->flip();
    // The next update finds the tween gone once its node was freed at the flip.
    updateTweens(1010);
    EXPECT_FALSE(isTweenRegistered(id));
}

TEST_F(LayerTreeTest, FinishTweensRunsThemToTheirEnd) {
    auto node = image();
    // The node is never put in a tree, so finishTweens works without any flip.
    const int id = registerTween(createPropertyTween(node, EDisplayProperty::X, 0, 100, 100000, 0));
    node->addTween(id);
    updateTweens(1000);
    // The tween jumps to its end value of 100 and its id leaves the node's list.
    node->finishTweens();
    EXPECT_EQ(node->getX(), 100);
    EXPECT_TRUE(node->getTweenIds().empty());
}

TEST_F(LayerTreeTest, AnimatingMeansSomethingMovesByItself) {
    auto animation = std::make_shared<CVelorinLayer>(renderer, cache, std::make_shared<CFakeAnimation>());
    EXPECT_TRUE(animation->isAnimating());
    // A hidden animation no longer counts as moving.
    animation->setVisible(false);
    EXPECT_FALSE(animation->isAnimating());

    EXPECT_FALSE(root->isAnimating());
    // The animating node sits two levels deep. The root's answer comes from searching its whole
    // subtree.
    root->setLayer("a.b",
                   std::make_shared<CVelorinLayer>(renderer, cache, std::make_shared<CFakeAnimation>()));
    EXPECT_TRUE(root->isAnimating());

    auto movie = std::make_shared<CFakeMovie>();
    auto screen = std::make_shared<CVelorinLayer>(
        renderer, cache, makeLayer(renderer, makeFilled(2, 2, ISurface::PIXEL_BITS_24, 0)), movie);
    EXPECT_TRUE(screen->isAnimating());
    EXPECT_TRUE(screen->isMediaPlaying());
    movie->playing = false;
    EXPECT_FALSE(screen->isMediaPlaying());
    // Each draw decodes the frame due and composes it again (here a scaled copy, which a still
    // picture would keep).
    screen->setXScale(0x20000);
    screen->draw(kIdentity, 255.0f);
    auto picture = std::static_pointer_cast<CLayer>(screen->getPreviousLayerPage());
    auto composed = test::composedImage(*picture);
    screen->drawCurrentPage(kIdentity, 255.0f);
    // draw and drawCurrentPage each updated the movie once. The composed image changed even though
    // the transform did not.
    EXPECT_EQ(movie->updates, 2);
    EXPECT_NE(test::composedImage(*picture), composed);
}

TEST_F(LayerTreeTest, SuspendedDragComesBackOnlyWhereItWas) {
    auto draggable = image();
    auto still = image();
    root->setLayer("g.a", draggable);
    root->setLayer("g.b", still);
    root->flip();
    draggable->setDraggable(true);
    draggable->getWritablePage();
    // Suspending clears draggable on both pages of the draggable node. Resuming turns it back on
    // only there, so still stays undraggable.
    root->suspendDrag(true);
    EXPECT_FALSE(draggable->getPreviousLayerPage()->isDraggable());
    EXPECT_FALSE(draggable->getCurrentLayerPage()->isDraggable());
    root->suspendDrag(false);
    EXPECT_TRUE(draggable->getPreviousLayerPage()->isDraggable());
    EXPECT_TRUE(draggable->getCurrentLayerPage()->isDraggable());
    EXPECT_FALSE(still->isDraggable());
}

TEST_F(LayerTreeTest, EnablingEventsOnAContainerReachesEveryImageLayerBelow) {
    auto shown = image();
    root->setLayer("g.a", shown);
    root->flip();
    auto added = image();
    // Added after the flip, this node exists only in g's edited children, yet the call below must
    // reach it too.
    root->setLayer("g.b", added);  // only in the edited children of g
    root->setEventEnabled(ILayer::EVENT_CLICK, false);
    EXPECT_FALSE(shown->isEventEnabled(ILayer::EVENT_CLICK));
    EXPECT_FALSE(added->isEventEnabled(ILayer::EVENT_CLICK));
    // Only the named event is turned off, and the rollover event stays enabled.
    EXPECT_TRUE(added->isEventEnabled(ILayer::EVENT_ROLLOVER));
}

TEST_F(LayerTreeTest, LayerCallsOnOtherKindsReadEmptyAndChangeNothing) {
    // The node wraps a plain display object, so image-layer calls on it must neither fail nor
    // store anything.
    auto object = std::make_shared<CVelorinLayer>(renderer, cache, std::make_shared<CDisplayObject>());
    object->setSurface(makeFilled(2, 2, ISurface::PIXEL_BITS_24, 0));
    object->setDraggable(true);
    object->setEventHandler(ILayer::EVENT_CLICK, [] {});
    EXPECT_FALSE(object->getSurface());
    EXPECT_FALSE(object->isDraggable());
    EXPECT_FALSE(object->getEventHandler(ILayer::EVENT_CLICK));
    EXPECT_FALSE(object->isEventEnabled(ILayer::EVENT_CLICK));
    int vague = 7, level = 8;
    // The output arguments are left as they were rather than set to zero.
    object->getMaskThreshold(vague, level);
    EXPECT_EQ(vague, 7);
    EXPECT_EQ(level, 8);

    // A container keeps a mask for its offscreen picture and has a surface only while it uses one.
    auto mask = makeFilled(2, 2, ISurface::PIXEL_BITS_8, 0);
    // A container holds a mask but has no surface, and no offscreen layer appears for a node that
    // is not a container.
    root->setMask(mask);
    EXPECT_EQ(root->getMask(), mask);
    EXPECT_FALSE(root->getSurface());
    object->setIntermediateRender(true);
    EXPECT_FALSE(object->getOffscreenLayer());
}

}  // namespace
}  // namespace velorin
