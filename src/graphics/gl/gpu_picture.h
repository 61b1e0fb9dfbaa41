#pragma once
// What the hardware renderer keeps of a picture between draws: texture copies of the picture and its
// mask when they are plain memory surfaces (the renderer's own surfaces carry their textures).
#include <memory>

#include "graphics/gl/gpu_device.h"
#include "graphics/gl/gpu_surface.h"
#include "graphics/graphics_renderer.h"

namespace velorin {

class CGpuPicture : public IPictureCache {
public:
    std::shared_ptr<IPictureCache> clone() const override { return std::make_shared<CGpuPicture>(); }
    // The cache of that picture, made (replacing another renderer's) when it is not one of these.
    static CGpuPicture& of(std::shared_ptr<IPictureCache>& cache);

    // The surface to draw from: surface itself when it is the renderer's, else a copy that is made
    // again when changed says the pixels changed.
    CGpuSurface* sourceOf(ISurface& surface, bool changed, const std::shared_ptr<CGpuDevice>& device);
    CGpuSurface* maskOf(ISurface& mask, bool changed, const std::shared_ptr<CGpuDevice>& device);

private:
    struct Copy {
        std::shared_ptr<CGpuSurface> surface;
        const ISurface* of = nullptr;
    };
    static CGpuSurface* copyOf(Copy& copy, ISurface& surface, bool changed,
                               const std::shared_ptr<CGpuDevice>& device);

    Copy source;
    Copy mask;
};

}  // namespace velorin
