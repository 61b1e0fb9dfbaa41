#include "graphics/software/gdi_renderer.h"

#include <cmath>

#include "foundation/blit_region.h"
#include "graphics/software/blend.h"
#include "graphics/software/composed_picture.h"
#include "graphics/software/layer_blend.h"

namespace velorin {

bool CGdiRenderer::initialize(platform::HWND hwnd) {
    // Drop the old buffer first, so that a failed initialisation leaves no stale frame behind. A size
    // of 0 always "fails": that is the point.
    (void)CSurface::create(0, 0, PIXEL_BITS_24, 0);
    window = hwnd;
    platform::RECT client;
    if (platform::getClientRect(hwnd, client)) return true;
    if (client.right < 1 || client.bottom < 1) {
        if (!platform::isIconic(hwnd)) return true;
        platform::showWindow(hwnd, platform::SW_RESTORE);
        if (platform::getClientRect(hwnd, client) || client.right < 1 || client.bottom < 1) return true;
    }
    if (CSurface::create(client.right, client.bottom, PIXEL_BITS_24, 0)) return true;
    CSurface::clear();
    return false;
}

void CGdiRenderer::beginScene() { CSurface::clear(); }

void CGdiRenderer::captureScreen(const std::shared_ptr<ISurface>& surface) {
    if (!surface) return;
    const int width = getWidth();
    const int height = getHeight();
    if (surface->create(width, height, PIXEL_BITS_24, 0)) return;
    const CRect all(0, 0, width, height);
    blendNormalRgbToRgb(*surface, *this, CBlitRegion(all, all));
}

void CGdiRenderer::drawPicture(const CPictureDraw& picture, std::shared_ptr<IPictureCache>& cache) {
    if (!picture.surface) return;
    ISurface& target = *getRenderTarget();
    CComposedPicture& composed = CComposedPicture::of(cache);
    composed.update(picture, target);
    const std::shared_ptr<ISurface>& image = composed.getImage();
    if (!image) return;
    // The image's own size, in case a move left the rectangle a pixel off it.
    const CRect& destRect = composed.getDestinationRect();
    const CRect dest(destRect.getX(), destRect.getY(), image->getWidth(), image->getHeight());
    const CRect all(0, 0, target.getWidth(), target.getHeight());
    const CBlitRegion region(dest, all);
    if (!region.valid) return;
    // The pass's float opacity rounded half up.
    const int opacity = int(std::floor(picture.opacity + 0.5f));

    if (replaceOnDraw) {
        replaceOnDraw = false;
        const bool copies = picture.layerMode == LAYER_MODE_NORMAL && opacity == 255;
        const bool covers = dest.getLeft() <= 0 && dest.getTop() <= 0 && dest.getRight() >= all.getRight() &&
                            dest.getBottom() >= all.getBottom();
        if (!copies || !covers) {
            target.lock();
            target.clear();
            target.unlock();
        }
        if (copies) {
            blendNormalRgbToRgb(target, *image, region);
            return;
        }
    }
    blendLayerImage(target, *image, region, picture.layerMode, opacity, picture.colorKey);
}

void CGdiRenderer::beginOffscreen(ISurface& target, bool clear) {
    offscreens.push_back({renderTarget, replaceOnDraw});
    renderTarget = &target;
    replaceOnDraw = clear;
}

void CGdiRenderer::endOffscreen() {
    if (offscreens.empty()) return;
    // Nothing was drawn: the target is cleared after all.
    if (replaceOnDraw) {
        ISurface& target = *getRenderTarget();
        target.lock();
        target.clear();
        target.unlock();
    }
    renderTarget = offscreens.back().outerTarget;
    replaceOnDraw = offscreens.back().outerReplace;
    offscreens.pop_back();
}

std::shared_ptr<CLayer> CGdiRenderer::createLayer() {
    if (!layerFactory) return nullptr;
    // A renderer that is not owned through a shared pointer cannot hand itself to a layer.
    std::shared_ptr<CGdiRenderer> self = weak_from_this().lock();
    if (!self) return nullptr;
    return layerFactory(self);
}

void CGdiRenderer::present() {
    uint8_t* pixels = getLine(0);
    if (!window || !pixels) return;
    platform::presentFrame(window, reinterpret_cast<const uint32_t*>(pixels), getWidth(), getHeight(),
                           getPitch());
}

bool CGdiRenderer::presentRect(const IRect& windowRect, const IRect& bufferRect) {
    const CRect all(0, 0, getWidth(), getHeight());
    const CBlitRegion region(all, all, &bufferRect, &windowRect);
    if (!region.valid) return true;
    present();
    return false;
}

}  // namespace velorin
