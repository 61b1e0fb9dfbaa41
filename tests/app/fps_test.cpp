#include "app/fps.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless.h"
#include "platform/system/clock.h"
#include "support/headless_env.h"

namespace velorin {
namespace {

namespace headless = platform::headless;

class FpsTest : public ::testing::Test {
protected:
    void SetUp() override { testing::startHeadless().failed(); }
    void TearDown() override { platform::shutdown(); }

    // Runs one wait and returns how long it slept on the virtual clock.
    static uint32_t timedWait(CFps& fps) {
        const uint32_t before = platform::timeGetTime();
        fps.wait();
        return platform::timeGetTime() - before;
    }
};

TEST_F(FpsTest, RateZeroMeansSixty) {
    CFps fps(0);
    EXPECT_EQ(fps.getFrameRate(), 60u);
    EXPECT_EQ(fps.getPeriod(), 17066u);
    fps.setFps(30);
    EXPECT_EQ(fps.getPeriod(), 34133u);
    fps.setFps(0);
    EXPECT_EQ(fps.getFrameRate(), 30u);
}

TEST_F(FpsTest, FirstWaitReturnsAtOnce) {
    CFps fps(60);
    EXPECT_EQ(timedWait(fps), 0u);
    EXPECT_FALSE(fps.isLate());
    EXPECT_EQ(fps.getLastTime(), platform::timeGetTime());
}

TEST_F(FpsTest, SixtyFramesTakeOneSecondWithTheFractionCarried) {
    CFps fps(60);
    fps.wait();
    const uint32_t start = platform::timeGetTime();
    std::vector<uint32_t> sleeps;
    for (int i = 0; i < 60; ++i) {
        sleeps.push_back(timedWait(fps));
        EXPECT_FALSE(fps.isLate());
    }
    // Whole milliseconds only: 16 and 17 alternate so that 60 frames make 1000 ms, not 960.
    for (uint32_t s : sleeps) EXPECT_TRUE(s == 16 || s == 17) << s;
    const uint32_t total = platform::timeGetTime() - start;
    EXPECT_GE(total, 999u);
    EXPECT_LE(total, 1001u);
}

TEST_F(FpsTest, SlowUpdateGivesLateFramesUntilCaughtUp) {
    CFps fps(60);
    fps.wait();
    headless::advanceTime(40);  // an update that took 40 ms
    std::vector<bool> late;
    std::vector<uint32_t> slept;
    for (int i = 0; i < 4; ++i) {
        slept.push_back(timedWait(fps));
        late.push_back(fps.isLate());
    }
    // 40 ms is 2.4 periods: two frames are updated without drawing, the third is on time again
    // and sleeps what is left of the schedule.
    EXPECT_EQ(late, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(slept[0], 0u);
    EXPECT_EQ(slept[1], 0u);
    EXPECT_EQ(slept[2], 9u);  // 3 x 17066 - 40960 = 10238 units
    EXPECT_GE(slept[3], 16u);
}

TEST_F(FpsTest, StallOfMoreThanASecondResynchronises) {
    CFps fps(60);
    fps.wait();
    timedWait(fps);
    headless::advanceTime(1500);
    EXPECT_EQ(timedWait(fps), 0u);
    EXPECT_FALSE(fps.isLate());
    // Pacing restarts from that moment: the next frame is a full period later.
    EXPECT_EQ(timedWait(fps), 16u);
    EXPECT_FALSE(fps.isLate());
}

TEST_F(FpsTest, SkipModeNeverWaitsNorMarksLate) {
    CFps fps(60);
    fps.wait();
    fps.setSkipMode(true);
    for (int i = 0; i < 5; ++i) {
        headless::advanceTime(i * 30);
        EXPECT_EQ(timedWait(fps), 0u);
        EXPECT_FALSE(fps.isLate());
        EXPECT_EQ(fps.getLastTime(), platform::timeGetTime());
    }
    // Skipping leaves the pacer unstarted: the first frame after it waits nothing either.
    fps.setSkipMode(false);
    EXPECT_EQ(timedWait(fps), 0u);
    EXPECT_EQ(timedWait(fps), 16u);
}

TEST_F(FpsTest, RemainderBelowOneMillisecondIsCarried) {
    CFps fps(60);
    fps.wait();
    headless::advanceTime(16);  // 16384 of 17066 units used: 682 left
    EXPECT_EQ(timedWait(fps), 0u);
    EXPECT_FALSE(fps.isLate());
    // The carried 682 units make this frame 17748 units long: 17 whole milliseconds.
    EXPECT_EQ(timedWait(fps), 17u);
}

TEST_F(FpsTest, ClockWrapAroundKeepsPacing) {
    headless::setTime(0xFFFFFFFFu - 5);
    CFps fps(60);
    fps.wait();
    EXPECT_EQ(timedWait(fps), 16u);
    EXPECT_FALSE(fps.isLate());
}

}  // namespace
}  // namespace velorin
