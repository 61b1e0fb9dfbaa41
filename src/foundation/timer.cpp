/*
 * CTimer is a lazily created process-wide object held in a file-scope pointer. getTime and sleepMs
 * forward to the platform clock, while getLocalDateTime reads the calendar from the C library.
 */
#include "foundation/timer.h"

#include <ctime>

#include "platform/system/clock.h"

namespace velorin {

namespace {
CTimer* instance = nullptr;
}

CTimer* CTimer::getInstance() {
    if (!instance) instance = new CTimer;
    return instance;
}

void CTimer::releaseInstance() {
    delete instance;
    instance = nullptr;
}

uint32_t CTimer::getTime() const { return platform::timeGetTime(); }

void getLocalDateTime(int& year, int& month, int& day, int& hour, int& minute, int& second) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // If localtime fails, the zeroed tm stays, giving year 1900, month 1, day 0.
    if (const std::tm* t = std::localtime(&now)) local = *t;
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    day = local.tm_mday;
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec;
}

void sleepMs(uint32_t ms) { platform::sleepMs(ms); }

}  // namespace velorin
