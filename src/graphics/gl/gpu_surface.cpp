/*
 * A memory surface that mirrors its pixels into a device texture. textureStale, set by create and
 * unlock, makes getTexture upload the memory copy; copyStale makes lock read the texture back into
 * memory. A texture belongs to one device generation, and one from an older generation is made
 * again. Callbacks registered on the device save the pixels before a loss and mark the texture for
 * upload after a reset.
 */
#include "graphics/gl/gpu_surface.h"

namespace velorin {

CGpuSurface::CGpuSurface(std::shared_ptr<CGpuDevice> device) : device(std::move(device)) {}

CGpuSurface::~CGpuSurface() { forgetTexture(); }

bool CGpuSurface::create(int width, int height, PIXEL_BITS kind, int flags) {
    forgetTexture();
    textureStale = true;
    copyStale = false;
    return CSurface::create(width, height, kind, flags);
}

void CGpuSurface::lock() {
    if (!copyStale) return;
    copyStale = false;
    uint8_t* pixels = CSurface::getLine(0);
    // copyStale is cleared before the read, so a read that is skipped or fails is not tried again,
    // and the memory copy stays as it was.
    if (!pixels || !texture || !device || generation != device->getGeneration()) return;
    if (device->get().read(texture, getWidth(), getHeight(), pixels, getPitch()).failed()) return;
    if (getPixelBits() == PIXEL_BITS_24) {
        // Each 24-bit pixel sits in four bytes: after the read, every fourth byte from index 3 is
        // set to 0xFF.
        for (size_t i = 3; i < getByteSize(); i += 4) pixels[i] = 0xFF;
    }
}

void CGpuSurface::unlock() { textureStale = true; }

platform::GlTexture CGpuSurface::getTexture() {
    uint8_t* pixels = CSurface::getLine(0);
    if (!pixels || !device) return 0;
    if (device->get().isLost()) return 0;
    const bool single = getPixelBits() == PIXEL_BITS_8;
    if (!texture || generation != device->getGeneration()) {
        forgetTexture();
        texture = device->get().createTexture(getWidth(), getHeight(), single);
        if (!texture) return 0;
        generation = device->getGeneration();
        textureStale = true;
        // The callbacks are keyed by this surface, so there is one entry per surface;
        // forgetTexture erases them before the surface goes.
        device->deviceLostCallbacks[this] = [this] { releaseDeviceObjects(); };
        device->deviceResetCallbacks[this] = [this] {
            textureStale = true;
            return false;
        };
    }
    if (textureStale) {
        // The copy is current here: it goes stale only after drawing, and a lock brings it back.
        lock();
        device->get().upload(texture, getWidth(), getHeight(), single, pixels, getPitch());
        textureStale = false;
    }
    return texture;
}

bool CGpuSurface::beginDrawing() {
    if (getPixelBits() == PIXEL_BITS_8) return true;
    const platform::GlTexture target = getTexture();
    if (!target) return true;
    return device->get().setTarget(target, getWidth(), getHeight(), getPixelBits() == PIXEL_BITS_24).failed();
}

void CGpuSurface::releaseDeviceObjects() {
    // lock runs first, while the texture still exists, to save its pixels into memory; the handle
    // is then dropped without being deleted.
    lock();
    device->deviceLostCallbacks.erase(this);
    device->deviceResetCallbacks.erase(this);
    texture = 0;
    textureStale = true;
}

void CGpuSurface::forgetTexture() {
    if (!device) return;
    // A texture of an older generation went with its context, so only a current one is deleted.
    if (texture && generation == device->getGeneration()) device->get().deleteTexture(texture);
    texture = 0;
    device->deviceLostCallbacks.erase(this);
    device->deviceResetCallbacks.erase(this);
}

}  // namespace velorin
