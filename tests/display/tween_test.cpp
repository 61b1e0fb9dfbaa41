#include "display/tween.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "display/display_object.h"
#include "display/display_tween.h"
#include "display/easing.h"

namespace velorin {
namespace {

// A tween whose setter records every value and whose on-finished action counts its calls.
struct Recorder {
    std::vector<int> values;
    int finishedCalls = 0;

    std::unique_ptr<TTween<int>> make(int from, int to, int duration, int delay = 0) {
        auto tween =
            std::make_unique<TTween<int>>([this](int v) { values.push_back(v); }, from, to, duration, delay);
        tween->setOnFinished([this] { ++finishedCalls; });
        return tween;
    }
    int last() const { return values.empty() ? INT_MIN : values.back(); }
};

// Updates at each time and returns the value after each, or -999 when the update set nothing.
std::vector<int> run(ITween& tween, Recorder& rec, const std::vector<uint32_t>& times) {
    std::vector<int> out;
    for (uint32_t t : times) {
        const size_t before = rec.values.size();
        tween.update(t);
        out.push_back(rec.values.size() == before ? -999 : rec.last());
    }
    return out;
}

TEST(Tween, LinearPlayEndsExactlyWithOneCallback) {
    Recorder rec;
    auto tween = rec.make(0, 100, 1000);
    EXPECT_FALSE(tween->update(5000));  // first update: the start value
    EXPECT_EQ(rec.last(), 0);
    EXPECT_FALSE(tween->update(5500));
    EXPECT_EQ(rec.last(), 50);
    EXPECT_FALSE(tween->update(5999));
    EXPECT_EQ(rec.last(), 99);
    EXPECT_TRUE(tween->update(6000));
    EXPECT_EQ(rec.last(), 100);
    EXPECT_EQ(rec.finishedCalls, 1);
    // A finished tween never writes again.
    const size_t count = rec.values.size();
    EXPECT_TRUE(tween->update(7000));
    tween->finish();
    EXPECT_EQ(rec.values.size(), count);
    EXPECT_EQ(rec.finishedCalls, 1);
}

TEST(Tween, DelayHoldsTheStartValue) {
    Recorder rec;
    auto tween = rec.make(10, 110, 100, 300);
    EXPECT_EQ(run(*tween, rec, {1000, 1200, 1300, 1350, 1400}), (std::vector<int>{10, 10, 10, 60, 110}));
    EXPECT_EQ(rec.finishedCalls, 1);
}

TEST(Tween, ValuesAreTruncatedTowardZero) {
    Recorder rec;
    // -2.7 at 27 ms of 100 from 0 to -10; 2.7 the other way.
    auto down = rec.make(0, -10, 100);
    EXPECT_EQ(run(*down, rec, {0, 27}), (std::vector<int>{0, -2}));
    auto up = rec.make(0, 10, 100);
    EXPECT_EQ(run(*up, rec, {0, 27}), (std::vector<int>{0, 2}));
}

// An overshooting curve across the whole int range must not leave it (the conversion would be
// undefined): values beyond the ends are held at them.
TEST(Tween, OvershootStaysInsideTheIntRange) {
    Recorder rec;
    auto tween = rec.make(INT_MIN, INT_MAX, 1000);
    tween->setEase(EASE_OUT_BACK);
    run(*tween, rec, {0, 500, 700});
    EXPECT_EQ(rec.last(), INT_MAX);
    auto back = rec.make(INT_MAX, INT_MIN, 1000);
    back->setEase(EASE_IN_BACK);
    run(*back, rec, {0, 200});
    EXPECT_EQ(rec.last(), INT_MAX);
}

TEST(Tween, BounceInPassesItsCurveAndEndsAtTheEnd) {
    Recorder rec;
    auto tween = rec.make(0, 100, 100);
    tween->setEase(EASE_IN_BOUNCE);
    tween->update(0);
    for (uint32_t t = 1; t < 100; ++t) {
        tween->update(t);
        ASSERT_EQ(rec.last(), int(easeValue(EASE_IN_BOUNCE, t, 0, 100, 100))) << t;
    }
    EXPECT_TRUE(tween->update(100));
    EXPECT_EQ(rec.last(), 100);
}

TEST(Tween, LoopsPlayAgainFromTheStart) {
    Recorder rec;
    auto tween = rec.make(0, 100, 100);
    tween->setLoopCount(2);
    EXPECT_EQ(run(*tween, rec, {0, 50, 100, 150, 200, 250, 299}),
              (std::vector<int>{0, 50, 0, 50, 0, 50, 99}));
    EXPECT_EQ(rec.finishedCalls, 0);
    EXPECT_FALSE(tween->isReversed());
    EXPECT_TRUE(tween->update(300));
    EXPECT_EQ(rec.last(), 100);
    EXPECT_EQ(rec.finishedCalls, 1);
}

TEST(Tween, YoyoGoesAndComesBack) {
    Recorder rec;
    auto tween = rec.make(0, 100, 100);
    tween->setYoyoCount(1);
    EXPECT_EQ(run(*tween, rec, {0, 50, 75}), (std::vector<int>{0, 50, 75}));
    EXPECT_FALSE(tween->isReversed());
    EXPECT_EQ(run(*tween, rec, {100, 125}), (std::vector<int>{100, 75}));
    EXPECT_TRUE(tween->isReversed());
    EXPECT_TRUE(tween->update(200));
    EXPECT_EQ(rec.last(), 0);
    EXPECT_EQ(rec.finishedCalls, 1);
}

// Loops are used up before any reversal; an endless loop never reverses.
TEST(Tween, LoopsComeBeforeReversals) {
    Recorder rec;
    auto tween = rec.make(0, 100, 100);
    tween->setLoopCount(1);
    tween->setYoyoCount(1);
    EXPECT_EQ(run(*tween, rec, {0, 150}), (std::vector<int>{0, 50}));  // the loop: rising again
    EXPECT_FALSE(tween->isReversed());
    EXPECT_EQ(run(*tween, rec, {230}), (std::vector<int>{70}));  // then the reversal
    EXPECT_TRUE(tween->isReversed());
    EXPECT_TRUE(tween->update(300));
    EXPECT_EQ(rec.last(), 0);

    Recorder endless;
    auto forever = endless.make(0, 100, 100);
    forever->setLoopCount(-1);
    forever->setYoyoCount(-1);
    for (uint32_t t = 0; t <= 10000; t += 70) ASSERT_FALSE(forever->update(t));
    EXPECT_FALSE(forever->isReversed());
}

TEST(Tween, LateFramesKeepThePhaseWithinOnePlay) {
    Recorder rec;
    auto tween = rec.make(0, 100, 100);
    tween->setLoopCount(-1);
    // 30 ms past the end of the first play: the second play began at 100.
    EXPECT_EQ(run(*tween, rec, {0, 130, 170}), (std::vector<int>{0, 30, 70}));
    // More than a whole play late (end 200, now 450): the next play starts now.
    EXPECT_EQ(run(*tween, rec, {450, 475}), (std::vector<int>{0, 25}));
}

TEST(Tween, FinishGoesToTheEndOfTheLastLeg) {
    struct Case {
        int loops, yoyos;
        uint32_t finishAt;
        int expected;
    };
    const Case cases[] = {
        {0, 0, 50, 100}, {0, 1, 50, 0},  // first leg of a single reversal: back at the start
        {0, 1, 150, 0},  {0, 2, 50, 100}, {0, -1, 50, 100},
        {3, 0, 50, 100}, {2, 1, 50, 0},  // loops do not count, the remaining reversal does
    };
    for (const Case& c : cases) {
        Recorder rec;
        auto tween = rec.make(0, 100, 100);
        tween->setLoopCount(c.loops);
        tween->setYoyoCount(c.yoyos);
        tween->update(0);
        tween->update(c.finishAt);
        tween->finish();
        EXPECT_EQ(rec.last(), c.expected) << c.loops << " " << c.yoyos << " " << c.finishAt;
        EXPECT_EQ(rec.finishedCalls, 1);
        EXPECT_TRUE(tween->isFinished());
        EXPECT_TRUE(tween->update(c.finishAt + 1));
    }
}

TEST(Tween, StopLeavesTheValueAndRunsNothing) {
    Recorder rec;
    auto tween = rec.make(0, 100, 100);
    run(*tween, rec, {0, 40});
    tween->stop();
    EXPECT_TRUE(tween->update(60));
    tween->finish();
    EXPECT_EQ(rec.values, (std::vector<int>{0, 40}));
    EXPECT_EQ(rec.finishedCalls, 0);
}

// A repeating play that takes no time would restart forever at the same instant: it ends where its
// repeats would end, with its action, instead.
TEST(Tween, ZeroDurationRepeatsEndAtTheirEndValue) {
    struct Case {
        int loops, yoyos, expected;
    };
    for (const Case& c : {Case{-1, 0, 100}, Case{3, 0, 100}, Case{0, -1, 100}, Case{0, 2, 100}, Case{0, 1, 0},
                          Case{-1, -1, 100}}) {
        Recorder rec;
        auto tween = rec.make(0, 100, 0);
        tween->setEase(EASE_INOUT_ELASTIC);
        tween->setLoopCount(c.loops);
        tween->setYoyoCount(c.yoyos);
        EXPECT_FALSE(tween->update(1000));
        EXPECT_TRUE(tween->update(1016));
        EXPECT_EQ(rec.values, (std::vector<int>{0, c.expected})) << c.loops << " " << c.yoyos;
        EXPECT_EQ(rec.finishedCalls, 1);
    }
}

// A negative duration is no duration: no division by a negative time, no endless restarts.
TEST(Tween, NegativeDurationCountsAsZero) {
    Recorder rec;
    auto tween = rec.make(0, 100, -50);
    tween->setLoopCount(-1);
    EXPECT_EQ(tween->getDuration(), 0);
    tween->update(0);
    EXPECT_TRUE(tween->update(16));
    EXPECT_EQ(rec.last(), 100);
}

TEST(Tween, RunsAcrossTheClockWrap) {
    Recorder rec;
    auto tween = rec.make(0, 100, 100);
    EXPECT_EQ(run(*tween, rec, {0xFFFFFFD8u, 0xFFFFFFF6u, 20, 59}), (std::vector<int>{0, 30, 60, 99}));
    EXPECT_TRUE(tween->update(60));
    EXPECT_EQ(rec.last(), 100);
}

TEST(Tween, SetterThatFinishesItsOwnTweenRunsTheActionOnce) {
    int finished = 0;
    TTween<int>* self = nullptr;
    auto tween = std::make_unique<TTween<int>>(
        [&](int v) {
            if (v == 100) self->finish();
        },
        0, 100, 100, 0);
    self = tween.get();
    tween->setOnFinished([&] { ++finished; });
    tween->update(0);
    EXPECT_TRUE(tween->update(100));
    EXPECT_EQ(finished, 1);
}

TEST(Tween, StopsOnceItsTargetIsGone) {
    auto object = std::make_shared<CDisplayObject>();
    int finished = 0;
    auto tween = createPropertyTween(object, EDisplayProperty::Alpha, 0, 200, 100, 0);
    tween->setLoopCount(-1);
    tween->setOnFinished([&] { ++finished; });
    tween->update(0);
    tween->update(50);
    EXPECT_EQ(object->getAlpha(), 100);
    object.reset();
    EXPECT_TRUE(tween->update(60));
    EXPECT_TRUE(tween->isFinished());
    tween->finish();
    EXPECT_EQ(finished, 0);

    // The same for a finish asked for after the target went: nothing is touched.
    auto second = std::make_shared<CDisplayObject>();
    auto other = createPropertyTween(second, EDisplayProperty::X, 0, 10, 100, 0);
    other->setOnFinished([&] { ++finished; });
    other->update(0);
    second.reset();
    other->finish();
    EXPECT_TRUE(other->isFinished());
    EXPECT_EQ(finished, 0);
}

TEST(Tween, PropertyTweensDriveEachProperty) {
    auto object = std::make_shared<CDisplayObject>();
    const EDisplayProperty properties[] = {EDisplayProperty::X,      EDisplayProperty::Y,
                                           EDisplayProperty::Alpha,  EDisplayProperty::XScale,
                                           EDisplayProperty::YScale, EDisplayProperty::Rotate};
    int end = 11;
    for (EDisplayProperty p : properties) {
        auto tween = createPropertyTween(object, p, 1, end, 10, 0);
        tween->update(0);
        EXPECT_EQ(getDisplayProperty(*object, p), 1);
        tween->update(10);
        EXPECT_EQ(getDisplayProperty(*object, p), end);
        ++end;
    }
    EXPECT_EQ(createPropertyTween(nullptr, EDisplayProperty::X, 0, 1, 1, 0), nullptr);
}

// ---- queue --------------------------------------------------------------------------------------

TEST(TweenQueue, NextTweenStartsInTheUpdateTheFirstEnds) {
    Recorder a, b;
    CTweenQueue queue;
    queue.push(a.make(0, 100, 100));
    queue.push(b.make(500, 600, 100, 20));
    queue.push(nullptr);
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_FALSE(queue.update(0));
    EXPECT_TRUE(b.values.empty());  // waits its turn without touching its value
    EXPECT_FALSE(queue.update(100));
    EXPECT_EQ(a.last(), 100);
    EXPECT_EQ(a.finishedCalls, 1);
    EXPECT_EQ(b.values, (std::vector<int>{500}));  // started now; its delay runs from here
    EXPECT_FALSE(queue.update(170));
    EXPECT_EQ(b.last(), 550);
    EXPECT_TRUE(queue.update(220));
    EXPECT_EQ(b.last(), 600);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_TRUE(queue.update(300));
}

TEST(TweenQueue, StopAndFinishEmptyIt) {
    Recorder a, b;
    CTweenQueue stopped;
    stopped.push(a.make(0, 100, 100));
    stopped.push(b.make(200, 300, 100));
    stopped.update(0);
    stopped.stop();
    EXPECT_TRUE(stopped.isEmpty());
    EXPECT_TRUE(stopped.update(50));
    EXPECT_EQ(a.values, (std::vector<int>{0}));
    EXPECT_TRUE(b.values.empty());
    EXPECT_EQ(a.finishedCalls + b.finishedCalls, 0);

    Recorder c, d;
    std::vector<char> order;
    CTweenQueue finished;
    auto first = c.make(0, 100, 100);
    first->setOnFinished([&] { order.push_back('c'); });
    auto second = d.make(200, 300, 100);
    second->setOnFinished([&] { order.push_back('d'); });
    finished.push(std::move(first));
    finished.push(std::move(second));
    finished.update(0);
    finished.finish();
    EXPECT_EQ(c.last(), 100);
    EXPECT_EQ(d.last(), 300);
    EXPECT_EQ(order, (std::vector<char>{'c', 'd'}));
    EXPECT_TRUE(finished.isEmpty());
}

// The running tween's action ends the whole queue from inside the queue's update: the tween being
// updated must outlive that, and the queue reports itself finished.
TEST(TweenQueue, EndedFromInsideItsOwnUpdate) {
    for (bool finishing : {false, true}) {
        Recorder a, b;
        auto queue = std::make_unique<CTweenQueue>();
        CTweenQueue* raw = queue.get();
        auto first = a.make(0, 100, 100);
        first->setOnFinished([&] {
            if (finishing) {
                raw->finish();
            } else {
                raw->stop();
            }
        });
        raw->push(std::move(first));
        raw->push(b.make(200, 300, 100));
        raw->update(0);
        EXPECT_TRUE(raw->update(100)) << finishing;
        EXPECT_TRUE(raw->isEmpty());
        EXPECT_EQ(a.last(), 100);
        if (finishing) {
            EXPECT_EQ(b.values, (std::vector<int>{300}));
        } else {
            EXPECT_TRUE(b.values.empty());
        }
    }
}

}  // namespace
}  // namespace velorin
