/*
 * Passes the core's tween calls to the process-wide tween registry, building an int tween from a
 * setter, a range and a duration.
 */
#include "engine/registry_tweens.h"

#include <limits>

#include "display/tween_registry.h"

namespace velorin {

void CRegistryTweens::updateTweens() { velorin::updateTweens(); }

int CRegistryTweens::registerTween(std::function<void(int)> setter, int from, int to, uint32_t duration,
                                   std::function<void()> onFinished) {
    // A duration beyond int's range is clamped to its maximum rather than cast to a negative
    // length: 3000000000 becomes 2147483647.
    const int length = duration > uint32_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                            : static_cast<int>(duration);
    auto tween = std::make_unique<TTween<int>>(std::move(setter), from, to, length, 0);
    tween->setOnFinished(std::move(onFinished));
    return velorin::registerTween(std::move(tween));
}

void CRegistryTweens::finishTween(int id) { velorin::finishTween(id); }

void CRegistryTweens::stopTween(int id) { velorin::stopTween(id); }

}  // namespace velorin
