/*
 * Checks that the timer singleton returns one instance until released, reads the headless platform
 * clock, and reports the local calendar date. Every test starts the headless platform in SetUp,
 * and TearDown releases the timer before shutting the platform down, so each test gets a fresh
 * timer.
 */
#include "foundation/timer.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/headless.h"
#include "platform/platform.h"
#include "support/headless_env.h"

namespace velorin {
namespace {

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { testing::startHeadless().failed(); }
    void TearDown() override {
        CTimer::releaseInstance();
        platform::shutdown();
    }
};

TEST_F(TimerTest, OneClockUntilReleased) {
    CTimer* first = CTimer::getInstance();
    EXPECT_EQ(CTimer::getInstance(), first);
    CTimer::releaseInstance();
    CTimer::releaseInstance();  // nothing left: harmless
    EXPECT_NE(CTimer::getInstance(), nullptr);
}

TEST_F(TimerTest, ReadsAndSleepsOnThePlatformClock) {
    // The clock starts 16 ms before the 32-bit wrap. After the 40 ms sleep it reads 0x18, and the
    // unsigned difference 0x18 - 0xFFFFFFF0 still comes out as 40.
    platform::headless::setTime(0xFFFFFFF0u);
    const uint32_t before = CTimer::getInstance()->getTime();
    EXPECT_EQ(before, 0xFFFFFFF0u);
    sleepMs(40);
    // Differences stay right across the 32-bit wrap.
    EXPECT_EQ(CTimer::getInstance()->getTime() - before, 40u);
}

TEST_F(TimerTest, LocalDateTimeMatchesTheCalendar) {
    int year = 0, month = 0, day = 0, hour = -1, minute = -1, second = -1;
    const std::time_t now = std::time(nullptr);
    getLocalDateTime(year, month, day, hour, minute, second);
    const std::tm local = *std::localtime(&now);
    // Only year and month are compared with the C library's reading of the same moment; the other
    // fields are only range-checked, and seconds may reach 60 as std::tm allows.
    EXPECT_EQ(year, local.tm_year + 1900);
    EXPECT_EQ(month, local.tm_mon + 1);  // 1 to 12
    EXPECT_GE(day, 1);
    EXPECT_LE(day, 31);
    EXPECT_GE(hour, 0);
    EXPECT_LE(hour, 23);
    EXPECT_GE(minute, 0);
    EXPECT_LE(second, 60);
}

}  // namespace
}  // namespace velorin
