// The event tags ("seton…", "delon…", "lyevent"), their records, and when a handler runs.
#include <gtest/gtest.h>

#include <functional>

#include "display/layer_input.h"
#include "display/tween_registry.h"
#include "layer_tags_fixture.h"
#include "save/scene_fields.h"

namespace velorin::testing {
namespace {

// The mouse as the image layers see it; the tests move it and press its left button.
class FakeLayerInput : public ILayerInput {
public:
    CPoint getRawMousePoint() override { return mouse; }
    CPoint getMousePoint() override { return mouse; }
    // Only key 1 is ever reported; every other key reads as up.
    bool isDown(int key) override { return key == 1 && down; }
    // The edge and the decide share one flag, so a click set by the fixture is both a new press
    // and a decide in the same frame.
    bool isDownEdge(int key) override { return key == 1 && decide; }
    bool isDecide(int key) override { return key == 1 && decide; }

    // Starts well outside the 10-by-10 test image, so no layer sees the pointer until a test moves
    // it.
    CPoint mouse{-100, -100};
    bool down = false;
    bool decide = false;
};

// Handlers in these scripts run the macro "note", which appends its "which" to the variable "log".
const std::string kNoteMacro =
    "[macroadd file=main.iet]\n[var name=log data=x]\n[stop]\n"
    "*note\n[var name=log data=$log+which]\n[return]\n"
    "*a\n[var name=log data=$log+'A']\n[stop]\n"
    "*b\n[var name=log data=$log+'B']\n[stop]\n";

// Adds the fake mouse and one test image on top of LayerTagsTest; the helpers below drive frames,
// fire handlers and replay the layer records the way a load would.
class EventTagsTest : public LayerTagsTest {
protected:
    void SetUp() override {
        LayerTagsTest::SetUp();
        // Installed after the base SetUp and cleared in TearDown before the base teardown, so the
        // layers never read this fixture member after it is gone.
        ILayerInput::setInstance(&mouse);
        // Every lyc in these tests shows this one 10-by-10 image, which is what makes (5, 5) a hit
        // and (50, 50) a miss.
        file = image("a.png", 10, 10, 0xffffffff);
    }
    void TearDown() override {
        ILayerInput::setInstance(nullptr);
        LayerTagsTest::TearDown();
        // The tween registry is a singleton that outlives the fixture; deleting its tweens keeps a
        // tween from one test from ending in the next.
        CTweenRegistry::getInstance().deleteAllTweens();
    }

    // One frame with the left button clicked at (x, y).
    void click(int x, int y) {
        mouse.mouse = CPoint(x, y);
        // Both flags are set for exactly one frame() and cleared before more(), so the press is
        // seen once; leaving them set would make later frames click again.
        mouse.decide = mouse.down = true;
        frame();
        mouse.decide = mouse.down = false;
        more();
    }
    void moveTo(int x, int y) {
        mouse.mouse = CPoint(x, y);
        // Unlike click, no frame() is run with the button down; more() alone lets the layers see
        // the new position and the script answer.
        more();
    }
    // Runs the layer's handler of that type as the layer would, then lets the script react.
    void fire(const std::string& path, int type) {
        ILayer::EventHandler handler = layer(path)->getEventHandler(type);
        // ASSERT_TRUE only returns from this helper; the test goes on, but the failure names the
        // path and event type.
        ASSERT_TRUE(handler) << path << " " << type;
        handler();
        more();
    }
    // The macro sets "log" to "x" on each run, so every expected log starts with "x".
    std::string log() { return core->getVariables().getString("log"); }
    // Deletes every recorded layer and rebuilds the tree from the records, as a load does: the
    // building tags first, then the rest, each path in order.
    void replayRecords() {
        // Copied first, because the deletes below run while the loop walks the records, and the
        // final check compares against this copy.
        const CLayerTagRecords::RecordMap saved = layerRecords().getRecords();
        // Every recorded path is deleted before any tag is replayed, so the replay starts with no
        // layers at those paths.
        for (const auto& [path, list] : saved) exec("lydel", {{"id", path}}, true);
        // Two passes: building tags run for all paths before any other tag, because a tag on a
        // layer that does not exist yet finds nothing, as OnlyImageLayersTakeHandlers shows for a
        // missing layer.
        for (bool building : {true, false}) {
            for (const auto& [path, list] : saved) {
                for (const CScriptBlock& tag : list) {
                    // A tag runs in the pass whose flag equals whether it is "lyc" or "anime"; a
                    // setonclick compares false == false and runs in the second pass.
                    if ((tag.getName() == "lyc" || tag.getName() == "anime") == building)
                        core->execScriptTag(tag, true);
                }
            }
        }
        // Equality with the copy shows the replayed tags neither added records nor lost any.
        EXPECT_TRUE(layerRecords().getRecords() == saved) << "a replay records nothing";
    }
    // Lists only the lyevent records of a path as "mode type label", comma-joined; a tag without a
    // label leaves a trailing space, as in "disable click ".
    std::string recordModes(const std::string& path) {
        std::string out;
        // The path must have a record list; the callers use this only on layers made with lyc.
        for (const CScriptBlock& tag : *layerRecords().find(path)) {
            if (tag.getName() != "lyevent") continue;
            out += (out.empty() ? "" : ",") + tag.getAttribute("mode") + " " + tag.getAttribute("type") +
                   " " + tag.getAttribute("label");
        }
        return out;
    }

    // The object handed to ILayerInput::setInstance in SetUp; click and moveTo change it.
    FakeLayerInput mouse;
    std::string file;
};

// Each setonclick, setonrollover and delonrollover is recorded, including tags a later one undoes;
// replaying them in order leaves the last click handler and no rollover handler.
TEST_F(EventTagsTest, SetonRecordsEveryTagAndReplaysToTheLastOne) {
    run(kNoteMacro);
    exec("lyc", {{"id", "a"}, {"file", file}});
    exec("setonclick", {{"id", "a"}, {"label", "a"}});
    exec("setonclick", {{"id", "a"}, {"label", "b"}});
    exec("setonrollover", {{"id", "a"}, {"label", "a"}});
    exec("delonrollover", {{"id", "a"}});
    // Records keep every tag in arrival order, so the second setonclick does not replace the first
    // in the records.
    EXPECT_EQ(recordsOf("a"), "lyc,setonclick,setonclick,setonrollover,delonrollover");
    // "label" alone was given the running file, in the stored and the recorded block.
    EXPECT_EQ(layerRecords().find("a")->at(1).getAttribute("file"), "main.iet");

    // After the replay the second setonclick, with label "b", is the click handler, and
    // delonrollover has removed the rollover one.
    replayRecords();
    EXPECT_FALSE(layer("a")->getEventHandler(ILayer::EVENT_ROLLOVER));
    fire("a", ILayer::EVENT_CLICK);
    // The click jumps to "*b", which appends 'B' to the "x" the macro set.
    EXPECT_EQ(log(), "xB");
}

TEST_F(EventTagsTest, OnlyImageLayersTakeHandlers) {
    run(kNoteMacro);
    exec("lyc", {{"id", "box.a"}, {"file", file}});
    // "box" exists only as the container made by the lyc of "box.a".
    exec("setonclick", {{"id", "box"}, {"label", "a"}});
    exec("setonclick", {{"id", "nowhere"}, {"label", "a"}});
    // Without an id the tag finds no layer.
    exec("setonclick", {{"label", "a"}});
    EXPECT_FALSE(layer("box")->getEventHandler(ILayer::EVENT_CLICK));
    EXPECT_FALSE(layer("box.a")->getEventHandler(ILayer::EVENT_CLICK));
    // A found container is still recorded; a missing layer is not.
    EXPECT_EQ(recordsOf("box"), "setonclick");
    // A path that no tag ever found gets no record list.
    EXPECT_EQ(recordsOf("nowhere"), "-");
}

TEST_F(EventTagsTest, LyeventKeepsOneInitAndOneDisablePerType) {
    run(kNoteMacro);
    exec("lyc", {{"id", "a"}, {"file", file}});
    // Builds an lyevent on "a"; a null label leaves the attribute out, which is why disable
    // records end in a space in recordModes.
    auto lyevent = [&](const char* mode, const char* type, const char* label = nullptr) {
        CScriptBlock::Attributes attributes = {{"id", "a"}, {"mode", mode}, {"type", type}};
        if (label) attributes["label"] = label;
        exec("lyevent", attributes);
    };
    lyevent("init", "click", "a");
    lyevent("disable", "click");
    // An init and a disable of one type are both kept, init first.
    EXPECT_EQ(recordModes("a"), "init click a,disable click ");
    // A new init replaces both: the event is enabled again.
    lyevent("init", "click", "b");
    EXPECT_EQ(recordModes("a"), "init click b");
    // The second disable in a row does not add a second record.
    lyevent("disable", "click");
    lyevent("disable", "click");
    EXPECT_EQ(recordModes("a"), "init click b,disable click ");
    // enable removes the disable record and adds none of its own.
    lyevent("enable", "click");
    EXPECT_EQ(recordModes("a"), "init click b");
    lyevent("disable", "click");
    lyevent("init", "rollover", "a");
    lyevent("disable", "rollover");
    // reset on rollover removes both of its records, leaving only the click ones.
    lyevent("reset", "rollover");
    EXPECT_EQ(recordModes("a"), "init click b,disable click ");
    // Types and modes outside the lists do nothing.
    lyevent("init", "doubleclick", "a");
    lyevent("toggle", "click");
    EXPECT_EQ(recordModes("a"), "init click b,disable click ");

    // After the replay click keeps its disable, while rollover, reset away, has no handler but is
    // enabled.
    replayRecords();
    EXPECT_FALSE(layer("a")->isEventEnabled(ILayer::EVENT_CLICK));
    EXPECT_FALSE(layer("a")->getEventHandler(ILayer::EVENT_ROLLOVER));
    EXPECT_TRUE(layer("a")->isEventEnabled(ILayer::EVENT_ROLLOVER));
    // Enabling click again lets the init handler from label "b" run, so the log becomes "x" plus
    // "B".
    lyevent("enable", "click");
    fire("a", ILayer::EVENT_CLICK);
    EXPECT_EQ(log(), "xB");
}

TEST_F(EventTagsTest, LyeventOnAContainerReachesEveryImageBelowIt) {
    run(kNoteMacro);
    exec("lyc", {{"id", "box.a"}, {"file", file}});
    exec("lyc", {{"id", "box.inner.b"}, {"file", file}});
    // The disable goes to every image layer under "box", including the one two levels down in
    // "box.inner".
    exec("lyevent", {{"id", "box"}, {"mode", "disable"}, {"type", "drag"}});
    EXPECT_FALSE(layer("box.a")->isEventEnabled(ILayer::EVENT_DRAG));
    EXPECT_FALSE(layer("box.inner.b")->isEventEnabled(ILayer::EVENT_DRAG));
    // Only the named type changes; drag-in stays enabled.
    EXPECT_TRUE(layer("box.a")->isEventEnabled(ILayer::EVENT_DRAGIN));
    // Each layer reached keeps the record, not the container.
    EXPECT_EQ(recordModes("box.a"), "disable drag ");
    EXPECT_EQ(recordModes("box.inner.b"), "disable drag ");
    EXPECT_EQ(recordsOf("box"), "-");
    // An enable on the container removes the disable record from each image it reaches, leaving
    // just their lyc.
    exec("lyevent", {{"id", "box"}, {"mode", "enable"}, {"type", "drag"}});
    EXPECT_TRUE(layer("box.inner.b")->isEventEnabled(ILayer::EVENT_DRAG));
    EXPECT_EQ(recordsOf("box.a"), "lyc");
    EXPECT_EQ(recordsOf("box.inner.b"), "lyc");
}

TEST_F(EventTagsTest, AContainersDisableReplaysOnlyOnTheLayersItReached) {
    run(kNoteMacro);
    exec("lyc", {{"id", "box.old"}, {"file", file}});
    // At this point only "box.old" exists, so only it is disabled and only it gets the record.
    exec("lyevent", {{"id", "box"}, {"mode", "disable"}, {"type", "click"}});
    // Made after the disable: it takes clicks, and must again after a load.
    exec("lyc", {{"id", "box.new"}, {"file", file}});
    exec("setonclick", {{"id", "box.new"}, {"label", "a"}});
    exec("setonclick", {{"id", "box.old"}, {"label", "b"}});
    EXPECT_TRUE(layer("box.new")->isEventEnabled(ILayer::EVENT_CLICK));
    EXPECT_FALSE(layer("box.old")->isEventEnabled(ILayer::EVENT_CLICK));

    // Because the record sits on "box.old" and not on "box", the replay disables only that layer.
    replayRecords();
    EXPECT_TRUE(layer("box.new")->isEventEnabled(ILayer::EVENT_CLICK));
    EXPECT_FALSE(layer("box.old")->isEventEnabled(ILayer::EVENT_CLICK));

    // A save from before the records went to the layers holds the container's; an enable on the
    // container still clears it.
    layerRecords().appendTag("box", CScriptBlock("lyevent", 1));
    layerRecords().getWritableRecords()["box"].back().getAttributes() = {
        {"id", "box"}, {"mode", "disable"}, {"type", "click"}};
    exec("lyevent", {{"id", "box"}, {"mode", "enable"}, {"type", "click"}});
    // The enable removes the container's own disable record, leaving "box" with no tags.
    EXPECT_EQ(recordsOf("box"), "");
    // The same enable also removed the disable record from "box.old", reached as a child.
    EXPECT_EQ(recordsOf("box.old"), "lyc,setonclick");
}

TEST_F(EventTagsTest, OverlappingLayersRunOneClickUnlessTheyPenetrate) {
    struct Case {
        const char* frontPenetration;
        const char* log;
    };
    // "1" is drawn behind "2"; the pass reaches the rearmost layer first, and its handler runs first.
    const Case cases[] = {{"0", "xback"}, {"1", "xbackfront"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frontPenetration);
        // Each case starts the script again, so the log goes back to "x".
        run(kNoteMacro);
        exec("lyc", {{"id", "1"}, {"file", file}});
        exec("lyc", {{"id", "2"}, {"file", file}});
        exec("flip", {});
        // No penetration attribute here, and the back handler still runs first.
        exec("setonclick", {{"id", "1"}, {"handler", "note"}, {"which", "back"}});
        exec("lyevent", {{"id", "2"},
                         {"mode", "init"},
                         {"type", "click"},
                         {"handler", "note"},
                         {"which", "front"},
                         {"penetration", c.frontPenetration}});
        // (5, 5) lies inside both 10-by-10 layers.
        click(5, 5);
        EXPECT_EQ(log(), c.log);
        // Beside both layers nothing runs.
        click(50, 50);
        EXPECT_EQ(log(), c.log);
    }
}

TEST_F(EventTagsTest, RolloverAndRolloutFireOnceEach) {
    run(kNoteMacro);
    exec("lyc", {{"id", "a"}, {"file", file}});
    exec("flip", {});
    exec("setonrollover", {{"id", "a"}, {"handler", "note"}, {"which", "in"}});
    exec("setonrollout", {{"id", "a"}, {"handler", "note"}, {"which", "out"}});
    // Entering at (3, 3) fires the rollover; (4, 4) is still inside and fires nothing; (40, 40)
    // fires the rollout; (50, 50) is outside again and fires nothing.
    moveTo(3, 3);
    moveTo(4, 4);
    moveTo(40, 40);
    moveTo(50, 50);
    EXPECT_EQ(log(), "xinout");
    // A disabled event does not fire.
    exec("lyevent", {{"id", "a"}, {"mode", "disable"}, {"type", "rollover"}});
    // Only rollover is disabled, so entering adds nothing while leaving still adds "out".
    moveTo(3, 3);
    moveTo(40, 40);
    EXPECT_EQ(log(), "xinoutout");
}

TEST_F(EventTagsTest, OneNonPenetratingClickAndRolloverPerFrame) {
    run(kNoteMacro);
    // The same setonclick block kind is used for every event type below; the type comes from the
    // onLayerEvent call.
    auto handler = [](const char* which) {
        CScriptBlock block("setonclick");
        block.setAttribute("handler", "note");
        block.setAttribute("which", which);
        return block;
    };
    // Between two frames' stage passes the flags hold; the other kinds have no limit.
    events().onLayerEvent(ILayer::EVENT_CLICK, false, handler("1"), {});
    events().onLayerEvent(ILayer::EVENT_CLICK, false, handler("2"), {});
    events().onLayerEvent(ILayer::EVENT_CLICK, true, handler("3"), {});
    events().onLayerEvent(ILayer::EVENT_ROLLOVER, false, handler("4"), {});
    events().onLayerEvent(ILayer::EVENT_ROLLOVER, false, handler("5"), {});
    events().onLayerEvent(ILayer::EVENT_ROLLOUT, false, handler("6"), {});
    events().onLayerEvent(ILayer::EVENT_ROLLOUT, false, handler("7"), {});
    // Of the non-penetrating ones, "2" and "5" are dropped because a click and a rollover already
    // ran; "3" penetrates, and both rollouts run.
    more();
    // Each runs after the one before has brought the script back to its wait, in order of arrival.
    EXPECT_EQ(log(), "x13467");
    // Every "note" call returned, so no call frame is left.
    EXPECT_TRUE(core->getCallStack().empty());
    // more() passed a frame's stage pass, so the click flag is free again and "8" runs.
    events().onLayerEvent(ILayer::EVENT_CLICK, false, handler("8"), {});
    more();
    EXPECT_EQ(log(), "x134678");

    // While the avoid screen shows nothing runs, and nothing is used up: the frame's click is still
    // there to take.
    modes().showAvoidScreen(true);
    events().onLayerEvent(ILayer::EVENT_CLICK, false, handler("9"), {});
    modes().showAvoidScreen(false);
    // "9" was neither run nor queued.
    EXPECT_TRUE(core->getQueuedHandlers().empty());
    events().onLayerEvent(ILayer::EVENT_CLICK, false, handler("a"), {});
    more();
    EXPECT_EQ(log(), "x134678a");
}

TEST_F(EventTagsTest, AJumpAfterACallInOneFrameRunsAtTheLevelTheScriptWaitedAt) {
    run(kNoteMacro);
    CScriptBlock rollout("setonrollout");
    rollout.setAttribute("handler", "note");
    rollout.setAttribute("which", "o");
    // The click jumps to "*a" in main.iet, which appends 'A' and stops.
    CScriptBlock click("setonclick");
    click.setAttribute("file", "main.iet");
    click.setAttribute("label", "a");
    // The pointer leaves one button and clicks another in the same frame.
    events().onLayerEvent(ILayer::EVENT_ROLLOUT, true, rollout, {});
    events().onLayerEvent(ILayer::EVENT_CLICK, false, click, {});
    // The rollout's call to "note" runs and returns first; the jump then runs from the level the
    // script waited at, not from inside "note", so the call stack ends empty and the "[stop]" at
    // "*a" leaves STATUS_STOP.
    more();
    EXPECT_EQ(log(), "xoA");
    EXPECT_TRUE(core->getCallStack().empty());
    EXPECT_TRUE(core->getQueuedHandlers().empty());
    EXPECT_EQ(status(), CVelorin::STATUS_STOP);
}

TEST_F(EventTagsTest, HandlersWaitForTransitionsAndModalStatuses) {
    struct Case {
        CVelorin::STATUS status;
        bool queued;
    };
    // Run, click-wait, stop and wait start the handler at once; transition, hide, video, dialog
    // and restore hold it in the queue.
    const Case cases[] = {
        {CVelorin::STATUS_RUN, false},       {CVelorin::STATUS_CLICK_WAIT, false},
        {CVelorin::STATUS_STOP, false},      {CVelorin::STATUS_WAIT, false},
        {CVelorin::STATUS_TRANSITION, true}, {CVelorin::STATUS_HIDE, true},
        {CVelorin::STATUS_VIDEO, true},      {CVelorin::STATUS_DIALOG, true},
        {CVelorin::STATUS_RESTORE, true},
    };
    run(kNoteMacro);
    CScriptBlock handler("setonclick");
    handler.setAttribute("handler", "note");
    handler.setAttribute("which", "!");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        core->getCaret().status = c.status;
        // restoreStatus goes back to this previous status, STOP, in the queued cases.
        core->getCaret().previousStatus = CVelorin::STATUS_STOP;
        events().onLayerEvent(ILayer::EVENT_CLICK, true, handler, {});
        EXPECT_EQ(core->getQueuedHandlers().size(), c.queued ? 1u : 0u);
        // Queued: nothing moved yet; the handler runs when the status comes back.
        EXPECT_EQ(core->getCallStack().size(), c.queued ? 0u : 1u);
        if (c.queued) {
            // Returning to STOP lets the queued handler start, giving one call frame as in the
            // other cases.
            core->restoreStatus();
        } else {
            // The immediate cases set the call frame's status to STOP instead, so the return from
            // "note" lands at STOP like the queued cases.
            core->getCallStack().back().status = CVelorin::STATUS_STOP;
        }
        EXPECT_EQ(core->getQueuedHandlers().size(), 0u);
        EXPECT_EQ(core->getCallStack().size(), 1u);
        more();
        EXPECT_EQ(status(), CVelorin::STATUS_STOP);
    }
    // One "!" for each of the nine cases.
    EXPECT_EQ(log(), "x!!!!!!!!!");
}

TEST_F(EventTagsTest, AHandlerWaitingItsTurnRunsOnlyOnTheLayerItWasSetOn) {
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        bool runs;
    };
    // Making "a.b" also makes its container "a"; making it again at the same path is the "made
    // anew" case.
    const auto make = [&] { exec("lyc", {{"id", "a.b"}, {"file", file}}); };
    const Case cases[] = {
        {"the same layer, changed",
         [&] {
             exec("lyprop", {{"id", "a.b"}, {"left", "5"}});
         },
         true},
        {"deleted",
         [&] {
             exec("lydel", {{"id", "a"}});
         },
         false},
        {"made anew at its path", [&] { make(); }, false},
        {"its container made anew",
         [&] {
             exec("lydel", {{"id", "a"}});
             make();
         },
         false},
    };
    run(kNoteMacro);
    std::string expected = "x";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins with a fresh "a.b", whatever the case before left.
        make();
        exec("setonrollover", {{"id", "a.b"}, {"handler", "note"}, {"which", c.what}});
        exec("lyevent",
             {{"id", "a.b"}, {"type", "click"}, {"mode", "init"}, {"handler", "note"}, {"which", "!"}});
        // Held back by a transition, as a second handler of a frame is by the first.
        core->getCaret().status = CVelorin::STATUS_TRANSITION;
        core->getCaret().previousStatus = CVelorin::STATUS_STOP;
        fire("a.b", ILayer::EVENT_ROLLOVER);
        fire("a.b", ILayer::EVENT_CLICK);
        // Both handlers wait in the queue, rollover first.
        ASSERT_EQ(core->getQueuedHandlers().size(), 2u);
        c.meanwhile();
        takeLog();
        core->restoreStatus();
        // Two more() calls, one for each queued handler, since each starts only after the one
        // before brought the script back to its wait.
        more();
        more();
        // A handler that runs appends its case name from the rollover, then "!" from the click;
        // dropped handlers add nothing.
        if (c.runs) expected += std::string(c.what) + "!";
        EXPECT_EQ(log(), expected);
        EXPECT_TRUE(core->getQueuedHandlers().empty());
        // A dropped handler leaves no complaint.
        EXPECT_TRUE(complaints().empty());
        EXPECT_EQ(status(), CVelorin::STATUS_STOP);
    }
}

TEST_F(EventTagsTest, SetonpushChoosesItsMapByKeyrepeat) {
    run(kNoteMacro);
    exec("setonpush", {{"key", "13"}, {"handler", "note"}, {"which", "decide"}});
    // keyrepeat "0" goes to the same map as no keyrepeat, and this later tag replaces "decide" for
    // key 13.
    exec("setonpush", {{"key", "13"}, {"keyrepeat", "0"}, {"handler", "note"}, {"which", "decide2"}});
    exec("setonpush", {{"key", "13"}, {"keyrepeat", "1"}, {"handler", "note"}, {"which", "repeat"}});
    // The key " 65x" is read as 65, and "yes" counts as repeating.
    exec("setonpush", {{"key", " 65x"}, {"keyrepeat", "yes"}, {"handler", "note"}, {"which", "a"}});
    ASSERT_EQ(modeScene()->pushHandlersWithoutRepeat.size(), 1u);
    EXPECT_EQ(modeScene()->pushHandlersWithoutRepeat[13].getAttribute("which"), "decide2");
    EXPECT_EQ(modeScene()->pushHandlersWithRepeat[13].getAttribute("which"), "repeat");
    EXPECT_EQ(modeScene()->pushHandlersWithRepeat[65].getAttribute("which"), "a");

    // A decide edge runs the decide-edge handler; an auto-repeat only the repeating one.
    input->decided = {13};
    frame();
    input->decided.clear();
    more();
    input->pushed = {13};
    frame();
    input->pushed.clear();
    more();
    EXPECT_EQ(log(), "xdecide2repeat");

    // delonpush clears key 13 from both maps, leaving 65.
    exec("delonpush", {{"key", "13"}});
    EXPECT_TRUE(modeScene()->pushHandlersWithoutRepeat.empty());
    EXPECT_EQ(modeScene()->pushHandlersWithRepeat.count(13), 0u);
    EXPECT_EQ(modeScene()->pushHandlersWithRepeat.count(65), 1u);
}

TEST_F(EventTagsTest, LabelAloneGetsTheFileOfTheRunningScript) {
    // run("") starts with an empty main script; sub.iet is added to the fake files afterward and
    // reached by call.
    run("");
    (*files)["sub.iet"] =
        "[setonpush key=1 label=here]\n[setonpush key=2 file=other.iet label=there]\n"
        "[setonpush key=3 handler=note]\n[return]\n";
    exec("call", {{"file", "sub.iet"}});
    // Lets sub.iet run its three tags up to its return.
    more();
    ASSERT_EQ(modeScene()->pushHandlersWithoutRepeat.size(), 3u);
    EXPECT_EQ(modeScene()->pushHandlersWithoutRepeat[1].getAttribute("file"), "sub.iet");
    EXPECT_EQ(modeScene()->pushHandlersWithoutRepeat[2].getAttribute("file"), "other.iet");
    // A handler alone names a macro, so no file is added.
    EXPECT_FALSE(modeScene()->pushHandlersWithoutRepeat[3].hasAttribute("file"));
}

TEST_F(EventTagsTest, EngineEventsFillAndEmptyTheirHandlerBlocks) {
    // One suffix per handler slot, in slot order; the loop indexes this array up to
    // IModes::HANDLER_COUNT.
    const char* names[] = {"automodein",    "automodeout",    "commandskipin", "commandskipout",
                           "controlskipin", "controlskipout", "hidein",        "hideout",
                           "backlogin",     "backlogout",     "windowbutton",  "dirchg"};
    run("");
    for (int slot = 0; slot < IModes::HANDLER_COUNT; ++slot) {
        SCOPED_TRACE(names[slot]);
        // A label alone, so the stored block takes the running file, main.iet.
        exec(std::string("seton") + names[slot], {{"label", "x"}});
        EXPECT_EQ(modeScene()->handlerBlocks[slot].getName(), std::string("seton") + names[slot]);
        EXPECT_EQ(modeScene()->handlerBlocks[slot].getAttribute("file"), "main.iet");
        // delon clears the slot's block, leaving it with no name.
        exec(std::string("delon") + names[slot], {{"label", "x"}});
        EXPECT_TRUE(modeScene()->handlerBlocks[slot].getName().empty());
    }
    // Only the listed suffixes become tags.
    EXPECT_EQ(core->getTagTable().count("setonnothing"), 0u);
}

TEST_F(EventTagsTest, SoundFinishBindsToTheMusicOrANamedEffect) {
    run(kNoteMacro);
    // Both sound sets are FakeSoundSet in these tests, which exposes playing and endCallbacks.
    auto& music = static_cast<FakeSoundSet&>(*core->getSounds().getSets().bgm);
    auto& effects = static_cast<FakeSoundSet&>(*core->getSounds().getSets().se);
    // The music's id is 4 and "door" maps to effect id 9.
    core->getSounds().getSets().musicId = 4;
    core->getSounds().getSets().effectIds["door"] = 9;
    // A name stays in the effect ids while its sound plays.
    effects.playing[9] = 2;
    exec("setonsoundfinish", {{"handler", "note"}, {"which", "music"}});
    exec("setonsoundfinish", {{"id", "door"}, {"handler", "note"}, {"which", "door"}});
    // "bell" is not in the effect ids, so nothing is bound for it.
    exec("setonsoundfinish", {{"id", "bell"}, {"handler", "note"}, {"which", "bell"}});
    ASSERT_EQ(music.endCallbacks.count(4), 1u);
    ASSERT_EQ(effects.endCallbacks.count(9), 1u);
    EXPECT_EQ(effects.endCallbacks.size(), 1u);

    // A sound's end penetrates: the frame's click is already used up (by a click without handler).
    events().onLayerEvent(ILayer::EVENT_CLICK, false, CScriptBlock(), {});
    // Calls the stored callbacks as the sound set would when each sound ends.
    music.endCallbacks[4]();
    effects.endCallbacks[9]();
    more();
    EXPECT_EQ(log(), "xmusicdoor");

    // An id removes that effect's callback; no id removes the music's.
    exec("delonsoundfinish", {{"id", "door"}});
    exec("delonsoundfinish", {});
    EXPECT_TRUE(music.endCallbacks.empty());
    EXPECT_TRUE(effects.endCallbacks.empty());
}

TEST_F(EventTagsTest, ASoundEndThatAStatusHoldsIsSavedUntilItRunsOnce) {
    run(kNoteMacro);
    auto& effects = static_cast<FakeSoundSet&>(*core->getSounds().getSets().se);
    // Counts the sound-end handlers a scene save would keep; with no "soundEndHandlers" field it
    // gives 0.
    const auto saved = [&] {
        CSceneFields fields;
        events().transferScene(fields);
        const auto* handlers = fields.find<std::vector<CScriptBlock>>("soundEndHandlers");
        return handlers ? handlers->size() : 0u;
    };
    for (CVelorin::STATUS held : {CVelorin::STATUS_HIDE, CVelorin::STATUS_BACKLOG, CVelorin::STATUS_DIALOG}) {
        SCOPED_TRACE(held);
        // A name stays in the effect ids while its sound plays.
        core->getSounds().getSets().effectIds["voice"] = 9;
        effects.playing[9] = 2;
        exec("setonsoundfinish", {{"id", "voice"}, {"handler", "note"}, {"which", "v"}});
        EXPECT_EQ(saved(), 1u) << "the voice still speaks";
        core->getCaret().status = held;
        core->getCaret().previousStatus = CVelorin::STATUS_STOP;
        // The sound stops before its end callback runs, as when a voice finishes.
        effects.playing.erase(9);
        effects.endCallbacks[9]();
        // Held by the status: a save keeps it, and the frames it waits through do not run it.
        EXPECT_EQ(core->getQueuedHandlers().size(), 1u);
        // Frames pass while the status holds, and the queued handler stays.
        events().onFrame();
        events().onFrame();
        EXPECT_EQ(saved(), 1u);
        EXPECT_EQ(core->getQueuedHandlers().size(), 1u);
        core->restoreStatus();
        EXPECT_EQ(core->getCallStack().size(), 1u) << "the handler runs as the status comes back";
        // Two more() calls let "note" return and the script stop.
        more();
        more();
        EXPECT_EQ(status(), CVelorin::STATUS_STOP);
        EXPECT_EQ(saved(), 0u) << "run, it is no longer saved";
    }
    // One "v" per held status.
    EXPECT_EQ(log(), "xvvv");
}

TEST_F(EventTagsTest, TweenEndRunsItsHandlerUnlessItDeletes) {
    realTweens = true;
    run(kNoteMacro);
    exec("lyc", {{"id", "a"}, {"file", file}});
    exec("lyc", {{"id", "b"}, {"file", file}});
    // Builds an lytween moving "left" to 10 over time 50 with a "note" handler; extra is merged
    // with insert, which keeps existing keys, so extra can only add attributes.
    auto tween = [&](const char* id, const char* which, CScriptBlock::Attributes extra) {
        CScriptBlock::Attributes attributes = {{"id", id},     {"param", "left"},   {"to", "10"},
                                               {"time", "50"}, {"handler", "note"}, {"which", which}};
        attributes.insert(extra.begin(), extra.end());
        exec("lytween", attributes);
    };
    tween("a", "moved", {});
    // delete=1 removes layer "b" at the end, and its handler does not run.
    tween("b", "deleted", {{"delete", "1"}});
    // The tween's end penetrates: a click handler that already ran in the frame does not stop it.
    events().onLayerEvent(ILayer::EVENT_CLICK, false, CScriptBlock(), {});
    // more() lets both tweens of time 50 end.
    more();
    EXPECT_EQ(log(), "xmoved");
    EXPECT_FALSE(layer("b"));
}

}  // namespace
}  // namespace velorin::testing
