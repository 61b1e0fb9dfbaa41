// Which frame an animation shows when, and what a copy of it shares.
#include "display/animation_layer.h"

#include <gtest/gtest.h>

#include <memory>

namespace velorin {
namespace {

std::shared_ptr<IDisplayObject> frame() { return std::make_shared<CDisplayObject>(); }

TEST(CAnimationLayerTest, FramesShowUntilTheNextTimeAndTheCycleRestartsAtTheEndMark) {
    CAnimationLayer animation;
    auto a = frame(), b = frame(), c = frame();
    animation.setFirstFrame(a);
    animation.addFrame(b, 100);
    animation.addFrame(c, 200);
    animation.addFrame(nullptr, 300);
    // The cycle is measured from this start time, read after the frames are added.
    const uint32_t start = animation.getStartTime();
    struct Step {
        uint32_t at;
        std::shared_ptr<IDisplayObject> shown;
    };
    // Asked in rising clock order, as the draw pass does; the cycle moves on by whole cycles.
    const Step steps[] = {{0, a},   {99, a},  {100, b}, {199, b},  {200, c},
                          {299, c}, {300, a}, {450, b}, {3599, c}, {3600, a}};
    // Traced for a 300 ms cycle: 450 lies one cycle on, offset 150, so b shows. At 3599 the start
    // has moved to +3300, offset 299, so c shows. At 3600 the start moves to +3600, offset 0, so a
    // shows.
    for (const Step& step : steps) EXPECT_EQ(animation.frameAt(start + step.at), step.shown) << step.at;
    EXPECT_EQ(animation.getStartTime(), start + 3600);
}

TEST(CAnimationLayerTest, WithoutEndMarkNothingShowsFromTheLastTimeOn) {
    CAnimationLayer animation;
    auto a = frame(), b = frame(), c = frame();
    animation.setFirstFrame(a);
    animation.addFrame(b, 100);
    animation.addFrame(c, 200);
    const uint32_t start = animation.getStartTime();
    EXPECT_EQ(animation.frameAt(start + 150), b);
    // Without an end mark, c's time is the last one, so c itself is never shown.
    EXPECT_EQ(animation.frameAt(start + 200), nullptr);
    EXPECT_EQ(animation.frameAt(start + 100000), nullptr);
}

TEST(CAnimationLayerTest, LaterFramesReplaceAndAnEndMarkAtZeroShowsNothing) {
    CAnimationLayer animation;
    auto a = frame(), b = frame(), c = frame();
    animation.setFirstFrame(a);
    animation.addFrame(b, 0);
    animation.addFrame(nullptr, 50);
    const uint32_t start = animation.getStartTime();
    // A frame added at 0 replaces the first frame a, leaving only the entries at 0 and 50.
    EXPECT_EQ(animation.frameAt(start + 10), b);
    EXPECT_EQ(animation.getFrames().size(), 2u);
    // A cycle of no length ends the walk at once.
    animation.addFrame(nullptr, 0);
    EXPECT_EQ(animation.frameAt(start + 10), nullptr);
    EXPECT_EQ(animation.getWidth(), 0);
}

TEST(CAnimationLayerTest, SizeComesFromTheFirstFrameAndCopiesShareFrames) {
    CAnimationLayer animation;
    animation.setX(7);
    animation.setY(9);
    // With no frames the size is zero, so the right and bottom edges equal x and y.
    EXPECT_EQ(animation.getRight(), 7);
    EXPECT_EQ(animation.getBottom(), 9);

    animation.setFirstFrame(frame());
    animation.addFrame(frame(), 40);
    animation.setAlpha(99);
    auto copy = std::dynamic_pointer_cast<CAnimationLayer>(animation.clone(true));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getAlpha(), 99);
    EXPECT_EQ(copy->getStartTime(), animation.getStartTime());
    // The copy holds the very same frame object at time 40, not a copy of it.
    EXPECT_EQ(copy->getFrames().at(40), animation.getFrames().at(40));
    // Adding to the copy leaves the original's frames as they were.
    copy->addFrame(frame(), 80);
    EXPECT_EQ(animation.getFrames().size(), 2u);
    auto plain = std::dynamic_pointer_cast<CAnimationLayer>(animation.clone(false));
    ASSERT_TRUE(plain);
    // clone(false) keeps the layer but copies none of its frames.
    EXPECT_TRUE(plain->getFrames().empty());
}

}  // namespace
}  // namespace velorin
