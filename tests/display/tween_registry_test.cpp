/*
 * Tests for the tween registry, which owns tweens under increasing integer ids and steps every one
 * of them on each update. A tween that is finished or stopped through the registry stays findable
 * until the next update removes it, and tweens registered during an update wait for the following
 * one. Queues count as single tweens. Property tweens whose target is gone leave without their
 * action. The last fixture drives the process-wide registry from the headless backend's virtual
 * clock instead of explicit times.
 */
#include "display/tween_registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "display/display_object.h"
#include "display/display_tween.h"
#include "foundation/timer.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "support/headless_env.h"

namespace velorin {
namespace {

// The setter captures value by reference, so the int must outlive the tween, or the registry that
// takes ownership of it.
std::unique_ptr<TTween<int>> tweenInto(int& value, int from, int to, int duration, int delay = 0) {
    return std::make_unique<TTween<int>>([&value](int v) { value = v; }, from, to, duration, delay);
}

// A tween that tells when it is destroyed.
class CProbeTween : public ITween {
public:
    // Each update appends the tag to the shared log, so the log records the order in which the
    // registry steps tweens. It keeps reporting unfinished until stop or finish sets done_, and
    // its destructor sets the caller's flag, so a test can check when the registry deletes it.
    CProbeTween(std::vector<int>& log, int tag, bool& destroyed)
        : log_(log), tag_(tag), destroyed_(destroyed) {}
    ~CProbeTween() override { destroyed_ = true; }
    bool update(uint32_t) override {
        log_.push_back(tag_);
        return done_;
    }
    void stop() override { done_ = true; }
    void finish() override { done_ = true; }

private:
    std::vector<int>& log_;
    int tag_;
    bool& destroyed_;
    bool done_ = false;
};

TEST(TweenRegistry, IdsCountFromOneAndAreNotReused) {
    CTweenRegistry registry;
    int value = 0;
    // A null tween is refused with id 0, and the counter does not move: the next real tween still
    // gets 1.
    EXPECT_EQ(registry.registerTween(nullptr), 0);
    EXPECT_EQ(registry.registerTween(tweenInto(value, 0, 1, 0)), 1);
    EXPECT_EQ(registry.registerTween(tweenInto(value, 0, 1, 0)), 2);
    // Zero-duration tweens write their start value on the first update and end on the second.
    registry.updateTweens(0);
    registry.updateTweens(1);  // both finished and removed
    EXPECT_FALSE(registry.isTweenRegistered(1));
    // Id 3 rather than 1 or 2 shows that ids of removed tweens are never handed out again.
    EXPECT_EQ(registry.registerTween(tweenInto(value, 0, 1, 0)), 3);
}

TEST(TweenRegistry, FinishedTweensLeaveAtTheNextUpdate) {
    CTweenRegistry registry;
    int a = -1, b = -1, c = -1;
    int finished = 0;
    auto ta = tweenInto(a, 0, 100, 1000);
    ta->setOnFinished([&] { ++finished; });
    const int ida = registry.registerTween(std::move(ta));
    const int idb = registry.registerTween(tweenInto(b, 0, 100, 1000));
    const int idc = registry.registerTween(tweenInto(c, 0, 100, 1000));
    registry.updateTweens(0);
    registry.updateTweens(400);
    // The clock starts at the first update (0), so 400 ms of 1000 from 0 to 100 gives 40.
    EXPECT_EQ(a, 40);

    registry.finishTween(ida);
    EXPECT_EQ(a, 100);
    EXPECT_EQ(finished, 1);
    registry.stopTween(idb);
    EXPECT_EQ(b, 40);
    // Marked, not yet removed.
    EXPECT_TRUE(registry.isTweenRegistered(ida));
    EXPECT_NE(registry.findTween(idb), nullptr);

    // At 500, c is 500 ms of 1000 in, so it reads 50; a and b keep the values they had when they
    // left.
    registry.updateTweens(500);
    EXPECT_FALSE(registry.isTweenRegistered(ida));
    EXPECT_FALSE(registry.isTweenRegistered(idb));
    EXPECT_EQ(registry.findTween(ida), nullptr);
    EXPECT_EQ(a, 100);
    EXPECT_EQ(b, 40);
    EXPECT_EQ(c, 50);
    EXPECT_EQ(finished, 1);

    // Unknown ids do nothing.
    registry.stopTween(999);
    registry.finishTween(0);
    EXPECT_EQ(registry.findTween(-3), nullptr);
    EXPECT_TRUE(registry.isTweenRegistered(idc));
}

TEST(TweenRegistry, WalksInAscendingIdOrder) {
    CTweenRegistry registry;
    std::vector<int> log;
    bool destroyed[200] = {};
    for (int i = 0; i < 200; ++i) {
        registry.registerTween(std::make_unique<CProbeTween>(log, i + 1, destroyed[i]));
    }
    registry.updateTweens(0);
    std::vector<int> expected;
    for (int i = 1; i <= 200; ++i) expected.push_back(i);
    EXPECT_EQ(log, expected);
}

// Registered during an update (a completion action that starts the next animation): the id keeps
// counting, the tween is found at once and makes its first step in the next update.
TEST(TweenRegistry, TweensRegisteredDuringAnUpdateWaitForTheNext) {
    CTweenRegistry registry;
    int first = -1, second = -1;
    int secondId = 0;
    auto tween = tweenInto(first, 0, 10, 100);
    tween->setOnFinished([&] {
        // It gets id 2 because the counter goes on during the walk. Since it joins only after the
        // walk, second is still -1 after the update at 100.
        secondId = registry.registerTween(tweenInto(second, 50, 60, 100));
        EXPECT_TRUE(registry.isTweenRegistered(secondId));
        EXPECT_NE(registry.findTween(secondId), nullptr);
    });
    EXPECT_EQ(registry.registerTween(std::move(tween)), 1);
    registry.updateTweens(0);
    registry.updateTweens(100);
    EXPECT_EQ(secondId, 2);
    EXPECT_EQ(second, -1);
    // The first step writes the start value whatever the time, and 130 becomes its zero: at 180 it
    // is 50 ms of 100, so 50 + 5 = 55.
    registry.updateTweens(130);
    EXPECT_EQ(second, 50);  // its first step: the start value
    registry.updateTweens(180);
    EXPECT_EQ(second, 55);
    EXPECT_EQ(registry.registerTween(tweenInto(second, 0, 1, 1)), 3);
}

TEST(TweenRegistry, ActionsMayStopAndFinishOtherTweens) {
    CTweenRegistry registry;
    int a = -1, b = -1, c = -1;
    auto ta = tweenInto(a, 0, 10, 100);
    // These ids follow from registration order: a gets 1, b 2, c 3.
    const int idb = 2, idc = 3;
    ta->setOnFinished([&] {
        registry.finishTween(idb);
        registry.stopTween(idc);
    });
    registry.registerTween(std::move(ta));
    registry.registerTween(tweenInto(b, 0, 1000, 1000));
    registry.registerTween(tweenInto(c, 0, 1000, 1000));
    registry.updateTweens(0);
    // The walk goes in id order, so a finishes first and its action ends b and c before either is
    // stepped at 100. b jumps to its end, and c keeps the 0 from the first update.
    registry.updateTweens(100);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 1000);
    EXPECT_EQ(c, 0);  // stopped before its step in this walk
    registry.updateTweens(200);
    EXPECT_EQ(registry.size(), 0u);
}

TEST(TweenRegistry, QueueRunsAsOneTween) {
    CTweenRegistry registry;
    int value = -1;
    auto queue = std::make_unique<CTweenQueue>();
    queue->push(tweenInto(value, 0, 100, 100));
    queue->push(tweenInto(value, 100, 0, 100));
    const int id = registry.registerTween(std::move(queue));
    registry.updateTweens(0);
    // The second tween starts in the same update and writes its start value, which is also 100. At
    // 150 it is halfway from 100 to 0.
    registry.updateTweens(100);  // the first ends and the second starts in this one update
    EXPECT_EQ(value, 100);
    registry.updateTweens(150);
    EXPECT_EQ(value, 50);
    registry.finishTween(id);
    EXPECT_EQ(value, 0);
    registry.updateTweens(160);
    EXPECT_FALSE(registry.isTweenRegistered(id));
}

TEST(TweenRegistry, TweenOfADeletedTargetStopsAndLeaves) {
    CTweenRegistry registry;
    auto object = std::make_shared<CDisplayObject>();
    int finished = 0;
    auto tween = createPropertyTween(object, EDisplayProperty::X, 0, 100, 100, 0);
    // The yoyo count of -1 repeats forever, so only the loss of the target can end this tween.
    tween->setYoyoCount(-1);
    tween->setOnFinished([&] { ++finished; });
    const int id = registry.registerTween(std::move(tween));
    registry.updateTweens(0);
    registry.updateTweens(30);
    EXPECT_EQ(object->getX(), 30);
    object.reset();
    registry.updateTweens(60);
    EXPECT_FALSE(registry.isTweenRegistered(id));
    // The tween is dropped without running its action.
    EXPECT_EQ(finished, 0);
}

TEST(TweenRegistry, DeleteAllEmptiesBothTables) {
    CTweenRegistry registry;
    std::vector<int> log;
    bool destroyed[3] = {};
    int pendingId = 0;
    auto trigger = std::make_unique<TTween<int>>([](int) {}, 0, 1, 0, 0);
    trigger->setOnFinished([&] {
        pendingId = registry.registerTween(std::make_unique<CProbeTween>(log, 3, destroyed[2]));
        // From inside an update the tweens are stopped now and deleted when the walk ends.
        registry.deleteAllTweens();
    });
    registry.registerTween(std::move(trigger));
    registry.registerTween(std::make_unique<CProbeTween>(log, 2, destroyed[1]));
    // At 16 the zero-duration trigger ends and its action runs inside the walk. Probe 2 is still
    // stepped in that walk, which gives its second log entry. Probe 3, registered mid-walk, is
    // never stepped but is destroyed along with the rest.
    registry.updateTweens(0);
    registry.updateTweens(16);
    EXPECT_NE(pendingId, 0);
    EXPECT_EQ(registry.size(), 0u);
    EXPECT_TRUE(destroyed[1]);
    EXPECT_TRUE(destroyed[2]);
    EXPECT_EQ(log, (std::vector<int>{2, 2}));

    bool outside = false;
    registry.registerTween(std::make_unique<CProbeTween>(log, 4, outside));
    // Outside an update, deleting all tweens destroys them at once.
    registry.deleteAllTweens();
    EXPECT_TRUE(outside);
    EXPECT_EQ(registry.size(), 0u);
}

// The process-wide registry, advanced by the engine clock (the headless backend's virtual clock).
class GlobalTweenRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { testing::startHeadless().failed(); }
    // The registry is process-wide, so it is emptied before the timer and platform go away and
    // before the next test uses it.
    void TearDown() override {
        deleteAllTweens();
        CTimer::releaseInstance();
        platform::shutdown();
    }
};

TEST_F(GlobalTweenRegistryTest, AdvancesByTheEngineClock) {
    // The clock starts far from zero, showing that a tween measures time from its own first
    // update.
    platform::headless::setTime(20000);
    int value = -1;
    auto tween = tweenInto(value, 0, 200, 1000);
    tween->setLoopCount(1);
    const int id = registerTween(std::move(tween));
    EXPECT_GT(id, 0);
    updateTweens();
    EXPECT_EQ(value, 0);
    platform::headless::advanceTime(250);
    updateTweens();
    EXPECT_EQ(value, 50);
    platform::headless::advanceTime(1000);
    updateTweens();
    // At 1250 ms the single extra loop started at 1000, so 250 ms into it gives 50 again.
    EXPECT_EQ(value, 50);  // a quarter into the second play
    EXPECT_NE(findTween(id), nullptr);
    finishTween(id);
    EXPECT_EQ(value, 200);
    updateTweens();
    EXPECT_FALSE(isTweenRegistered(id));
    const int next = registerTween(tweenInto(value, 0, 1, 1));
    // The process-wide counter continues from the removed tween's id.
    EXPECT_EQ(next, id + 1);
    stopTween(next);
    deleteAllTweens();
    EXPECT_FALSE(isTweenRegistered(next));
}

}  // namespace
}  // namespace velorin
