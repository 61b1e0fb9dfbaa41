#pragma once
// What the hardware renderer and its surfaces share: the platform's GL device and the callbacks that
// carry surfaces through a device loss. Surfaces hold it, not the renderer, so a renderer's own back
// buffer holds no reference to the renderer.
#include <functional>
#include <map>
#include <memory>

#include "platform/gl/gl_device.h"

namespace velorin {

class CGpuDevice {
public:
    explicit CGpuDevice(std::unique_ptr<platform::GlDevice> device) : device(std::move(device)) {}

    platform::GlDevice& get() { return *device; }
    unsigned getGeneration() const { return device->getGeneration(); }

    // Run before the device objects go, in key order: each surface saves what only the device holds.
    std::map<const void*, std::function<void()>> deviceLostCallbacks;
    // Run after a successful reset, in key order: each surface marks its texture for re-creation.
    std::map<const void*, std::function<bool()>> deviceResetCallbacks;

    // The lost callbacks, a new context, then the reset callbacks. True on failure (still lost).
    bool resetDevice();

private:
    std::unique_ptr<platform::GlDevice> device;
};

}  // namespace velorin
