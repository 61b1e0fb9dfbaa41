#include "graphics/gl/gpu_device.h"

namespace velorin {

bool CGpuDevice::resetDevice() {
    // A callback may unregister itself (a surface gives up its texture): walk copies.
    const auto lost = deviceLostCallbacks;
    for (const auto& [owner, callback] : lost) callback();
    if (device->reset().failed()) return true;
    const auto reset = deviceResetCallbacks;
    for (const auto& [owner, callback] : reset) (void)callback();
    return false;
}

}  // namespace velorin
