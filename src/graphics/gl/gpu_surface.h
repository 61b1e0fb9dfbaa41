#pragma once
// A surface of the hardware renderer: its pixels live in a texture, with a copy in memory (the
// CSurface part) that callers lock, read and write as on any surface. Writes reach the texture at
// the next draw that reads it; what the renderer drew into the texture reaches the copy at the next
// lock. The copy is also what brings the surface back after a device loss.
#include <cstdint>
#include <memory>

#include "graphics/gl/gpu_device.h"
#include "graphics/surface.h"

namespace velorin {

class CGpuSurface : public CSurface {
public:
    explicit CGpuSurface(std::shared_ptr<CGpuDevice> device);
    ~CGpuSurface() override;

    [[nodiscard]] bool create(int width, int height, PIXEL_BITS kind, int flags) override;
    // Reads back what was drawn into the texture since the copy was last current.
    void lock() override;
    // The copy may have been written: the texture is refreshed before it is next drawn from.
    void unlock() override;

    // The texture holding the current pixels, made or refreshed now; 0 without pixels or device.
    platform::GlTexture getTexture();
    // Makes the texture the device's target. True when it cannot be.
    bool beginDrawing();
    // The texture now holds pixels the copy lacks.
    void endDrawing() { copyStale = true; }
    // For a device loss: saves what only the texture holds into the copy and forgets the texture.
    void releaseDeviceObjects();

private:
    void forgetTexture();

    std::shared_ptr<CGpuDevice> device;
    platform::GlTexture texture = 0;
    unsigned generation = 0;
    bool textureStale = true;
    bool copyStale = false;
};

}  // namespace velorin
