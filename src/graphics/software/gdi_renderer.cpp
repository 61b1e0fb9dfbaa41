#include "graphics/software/gdi_renderer.h"

#include <algorithm>
#include <cmath>

#include "foundation/blit_region.h"
#include "graphics/client_size.h"
#include "graphics/software/blend.h"
#include "graphics/software/composed_picture.h"
#include "platform/system/render_threads.h"

namespace velorin {

CGdiRenderer::CGdiRenderer() : bandThreads(platform::renderThreadCount()) {}

CGdiRenderer::~CGdiRenderer() = default;

bool CGdiRenderer::initialize(platform::HWND hwnd) {
    // Drop the old buffer first, so that a failed initialisation leaves no stale frame behind. A size
    // of 0 always "fails": that is the point.
    frameCache.reset();
    bands.drop();
    (void)CSurface::create(0, 0, PIXEL_BITS_24, 0);
    window = hwnd;
    int width = 0, height = 0;
    if (rendererClientSize(hwnd, width, height)) return true;
    if (CSurface::create(width, height, PIXEL_BITS_24, 0)) return true;
    CSurface::clear();
    return false;
}

void CGdiRenderer::beginScene() {
    CInside self(*this);
    framing = true;
    // The clear is done band by band by the threads that draw the frame.
    if (frameCache.beginFrame(frameHost)) {
        bands.clear();
        drawUnlessHeld();
    }
}

void CGdiRenderer::endScene() {
    bool shown = false;
    {
        CInside self(*this);
        // A frame that left the back buffer as the window shows it has nothing to show.
        shown = frameCache.endFrame() || drawHeldAndShow();
        framing = false;
    }
    if (!shown) present();
}

bool CGdiRenderer::drawHeldAndShow() {
    CBandPool* threads = bandPool();
    int pitch = 0;
    CBandFrame::Copy shown;
    if (threads && window && getLine(0))
        shown.pixels = platform::lockFramePixels(window, getWidth(), getHeight(), pitch);
    if (!shown.pixels) {
        drawHeld();
        return false;
    }
    shown.pitchBytes = pitch;
    CInside self(*this);
    bands.run(*this, threads, &shown);
    platform::showFramePixels(window);
    return true;
}

void CGdiRenderer::drawHeld() {
    if (bands.empty()) return;
    CInside self(*this);
    bands.run(*this, bandPool());
}

void CGdiRenderer::clear() {
    reachedFromOutside();
    CSurface::clear();
}

bool CGdiRenderer::create(int width, int height, PIXEL_BITS kind, int flags) {
    reachedFromOutside();
    frameCache.reset();
    return CSurface::create(width, height, kind, flags);
}

void CGdiRenderer::lock() { reachedFromOutside(); }

uint8_t* CGdiRenderer::getLine(int y) {
    reachedFromOutside();
    return CSurface::getLine(y);
}

uint32_t CGdiRenderer::getPixel(const IPoint& point) {
    reachedFromOutside();
    return CSurface::getPixel(point);
}

void CGdiRenderer::fill(uint32_t value) {
    reachedFromOutside();
    CSurface::fill(value);
}

void CGdiRenderer::setRenderTarget(ISurface* surface) {
    if (surface && surface != this) reachedFromOutside();
    renderTarget = surface;
}

// The snapshot's copies wait for the band pass like the pictures around them, each band copied by
// the thread that draws it.
bool CGdiRenderer::CFrameHost::saveBuffer() {
    const int width = renderer.CSurface::getWidth();
    const int height = renderer.CSurface::getHeight();
    const PIXEL_BITS kind = renderer.CSurface::getPixelBits();
    if ((snapshot.getWidth() != width || snapshot.getHeight() != height || snapshot.getPixelBits() != kind) &&
        snapshot.create(width, height, kind, 0)) {
        return true;
    }
    if (!renderer.CSurface::getLine(0) || !snapshot.getLine(0)) return true;
    renderer.bands.saveTo(snapshot);
    renderer.drawUnlessHeld();
    return false;
}

bool CGdiRenderer::CFrameHost::restoreBuffer() {
    if (!renderer.CSurface::getLine(0) || !snapshot.getLine(0) ||
        snapshot.getWidth() != renderer.CSurface::getWidth() ||
        snapshot.getHeight() != renderer.CSurface::getHeight() ||
        snapshot.getPixelBits() != renderer.CSurface::getPixelBits()) {
        return true;
    }
    renderer.bands.restoreFrom(snapshot);
    renderer.drawUnlessHeld();
    return false;
}

void CGdiRenderer::captureScreen(const std::shared_ptr<ISurface>& surface) {
    if (!surface) return;
    // During a frame the pictures held back are drawn first. Between frames the copy only reads
    // the buffer, which may go on standing for the last frame.
    if (frameCache.inFrame()) reachedFromOutside();
    drawHeld();
    CInside self(*this);
    const int width = getWidth();
    const int height = getHeight();
    if (surface->create(width, height, PIXEL_BITS_24, 0)) return;
    const CRect all(0, 0, width, height);
    blendNormalRgbToRgb(*surface, *this, CBlitRegion(all, all));
}

void CGdiRenderer::drawPicture(const CPictureDraw& picture, std::shared_ptr<IPictureCache>& cache) {
    if (!picture.surface) return;
    CInside self(*this);
    if (getRenderTarget() == this && !frameCache.offer(picture, cache)) return;
    drawNow(picture, cache);
}

void CGdiRenderer::drawNow(const CPictureDraw& picture, std::shared_ptr<IPictureCache>& cache) {
    ISurface& target = *getRenderTarget();
    // During a frame the back buffer's pictures wait for the band pass; anything else is drawn at
    // once, after what waits.
    const bool hold = &target == static_cast<ISurface*>(this) && holdsFrame() && !replaceOnDraw;
    if (!hold) drawHeld();
    CComposedPicture& composed = CComposedPicture::of(cache);
    composed.update(picture, target, bandPool());
    const std::shared_ptr<ISurface>& image = composed.getImage();
    const bool straight = composed.drawsStraight();
    if (!image && !straight) return;
    // The image's own size, in case a move left the rectangle a pixel off it.
    const CRect& destRect = composed.getDestinationRect();
    const CRect dest =
        straight ? destRect : CRect(destRect.getX(), destRect.getY(), image->getWidth(), image->getHeight());
    const CRect all(0, 0, target.getWidth(), target.getHeight());
    if (!CBlitRegion(dest, all).valid) return;
    // The pass's float opacity rounded half up.
    const int opacity = int(std::floor(picture.opacity + 0.5f));

    bool copies = false;
    if (replaceOnDraw) {
        replaceOnDraw = false;
        copies = picture.layerMode == LAYER_MODE_NORMAL && opacity == 255;
        const bool covers = dest.getLeft() <= 0 && dest.getTop() <= 0 && dest.getRight() >= all.getRight() &&
                            dest.getBottom() >= all.getBottom();
        if (!copies || !covers) {
            target.lock();
            target.clear();
            target.unlock();
        }
    }
    const CBandFrame::Blend how{picture.layerMode, opacity, picture.colorKey, copies};
    const bool whole = hold && drawsWhole(straight);
    if (whole) drawHeld();
    if (straight) {
        bands.sample(picture, composed.samplerPlan(picture), how);
    } else {
        bands.blend(picture, image, dest.getX(), dest.getY(), how);
    }
    if (!hold || whole) bands.run(target, bandPool());
}

void CGdiRenderer::setBandThreads(int threads) {
    bandThreads = std::clamp(threads, 1, CBandPool::kMaxThreads);
    if (pool && pool->getThreads() != bandThreads) pool.reset();
}

CBandPool* CGdiRenderer::bandPool() {
    if (bandThreads <= 1) return nullptr;
    if (!pool) pool = std::make_unique<CBandPool>(bandThreads);
    return pool.get();
}

void CGdiRenderer::beginOffscreen(ISurface& target, bool clear) {
    // What is drawn offscreen may be shown by a picture the frame cache holds back.
    reachedFromOutside();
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
    // Showing the buffer only reads it: the frame cache may go on taking it for the last frame.
    drawHeld();
    uint8_t* pixels = CSurface::getLine(0);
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
