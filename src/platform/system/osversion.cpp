/*
 * Parses the leading major and minor numbers of the uname release string, failing when none leads
 * it.
 */
#include "platform/system/osversion.h"

#include <sys/utsname.h>

#include <cstdio>

namespace velorin::platform {

Outcome getOsVersion(int& major, int& minor) {
    utsname name{};
    if (uname(&name) != 0) return Outcome::failure();
    int a = 0;
    int b = 0;
    int n = std::sscanf(name.release, "%d.%d", &a, &b);
    if (n < 1 || a < 0 || b < 0) return Outcome::failure();
    major = a;
    // A release of just "7" gives minor 0.
    minor = n == 2 ? b : 0;
    return Outcome::success();
}

}  // namespace velorin::platform
