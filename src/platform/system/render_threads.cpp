/*
 * Takes the thread count only when strtol consumes the whole value and it lies from 1 to 16, so
 * "12x" gives 1.
 */
#include "platform/system/render_threads.h"

#include <cstdlib>

namespace velorin::platform {

int renderThreadCount() {
    const char* value = std::getenv("VELORIN_RENDER_THREADS");
    if (!value || !*value) return 1;
    char* end = nullptr;
    const long count = std::strtol(value, &end, 10);
    return *end == '\0' && count >= 1 && count <= 16 ? int(count) : 1;
}

}  // namespace velorin::platform
