#pragma once
// The core's tweens in the process-wide tween registry, beside the tweens of the layers.
#include "display/stage_port.h"
#include "display/tween_registry.h"

namespace velorin {

class CRegistryTweens : public ITweenRegistry {
public:
    void updateTweens() override;
    int registerTween(std::function<void(int)> setter, int from, int to, uint32_t duration,
                      std::function<void()> onFinished) override;
    void finishTween(int id) override;
    void stopTween(int id) override;
    int registerTween(std::unique_ptr<ITween> tween) override {
        return velorin::registerTween(std::move(tween));
    }
};

}  // namespace velorin
