/*
 * Keeps a picture's texture copies between draws. of replaces any other kind of cache object with
 * a new CGpuPicture. sourceOf and maskOf each pass their own Copy to copyOf. copyOf returns the
 * renderer's own surfaces as they are; for any other surface it refreshes a private copy when the
 * input is another object, is flagged as changed, or differs in size or kind.
 */
#include "graphics/gl/gpu_picture.h"

#include <cstring>

namespace velorin {

CGpuPicture& CGpuPicture::of(std::shared_ptr<IPictureCache>& cache) {
    if (auto* own = dynamic_cast<CGpuPicture*>(cache.get())) return *own;
    auto made = std::make_shared<CGpuPicture>();
    cache = made;
    return *made;
}

CGpuSurface* CGpuPicture::sourceOf(ISurface& surface, bool changed,
                                   const std::shared_ptr<CGpuDevice>& device) {
    return copyOf(source, surface, changed, device);
}

CGpuSurface* CGpuPicture::maskOf(ISurface& surface, bool changed, const std::shared_ptr<CGpuDevice>& device) {
    return copyOf(mask, surface, changed, device);
}

CGpuSurface* CGpuPicture::copyOf(Copy& copy, ISurface& surface, bool changed,
                                 const std::shared_ptr<CGpuDevice>& device) {
    if (auto* own = dynamic_cast<CGpuSurface*>(&surface)) {
        copy = {};
        return own;
    }
    // The copy is reused only for the same surface object with no change flagged; a new object or
    // a flagged change copies every row again.
    if (copy.surface && copy.of == &surface && !changed) return copy.surface.get();
    if (!copy.surface) copy.surface = std::make_shared<CGpuSurface>(device);
    copy.of = &surface;
    CGpuSurface& to = *copy.surface;
    if ((to.getWidth() != surface.getWidth() || to.getHeight() != surface.getHeight() ||
         to.getPixelBits() != surface.getPixelBits()) &&
        to.create(surface.getWidth(), surface.getHeight(), surface.getPixelBits(), 0)) {
        // create returns true on failure: the copy is forgotten and null goes back to the caller.
        copy = {};
        return nullptr;
    }
    // Each row copies width times bytes per pixel and leaves any row padding alone; a null line
    // stops the copy early.
    const size_t rowBytes = size_t(surface.getWidth()) * size_t(surface.getBytesPerPixel());
    surface.lock();
    to.lock();
    for (int y = 0; y < surface.getHeight(); ++y) {
        const uint8_t* from = surface.getLine(y);
        uint8_t* into = to.getLine(y);
        if (!from || !into) break;
        std::memcpy(into, from, rowBytes);
    }
    to.unlock();
    surface.unlock();
    return &to;
}

}  // namespace velorin
