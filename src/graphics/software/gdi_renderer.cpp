#include "graphics/software/gdi_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/blit_region.h"
#include "graphics/client_size.h"
#include "graphics/software/blend.h"
#include "graphics/software/composed_picture.h"
#include "graphics/software/layer_blend.h"
#include "graphics/software/row_view.h"
#include "platform/render_threads.h"

namespace velorin {

CGdiRenderer::CGdiRenderer() : bandThreads(platform::renderThreadCount()) {}

CGdiRenderer::~CGdiRenderer() = default;

bool CGdiRenderer::initialize(platform::HWND hwnd) {
    // Drop the old buffer first, so that a failed initialisation leaves no stale frame behind. A size
    // of 0 always "fails": that is the point.
    frameCache.reset();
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
    if (frameCache.beginFrame(frameHost)) CSurface::clear();
}

void CGdiRenderer::endScene() {
    {
        CInside self(*this);
        frameCache.endFrame();
    }
    present();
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

bool CGdiRenderer::CFrameHost::saveBuffer(CSurface& snapshot) {
    const int width = renderer.CSurface::getWidth();
    const int height = renderer.CSurface::getHeight();
    if ((snapshot.getWidth() != width || snapshot.getHeight() != height) &&
        snapshot.create(width, height, PIXEL_BITS_24, 0)) {
        return true;
    }
    const uint8_t* from = renderer.CSurface::getLine(0);
    uint8_t* to = snapshot.getLine(0);
    if (!from || !to) return true;
    std::memcpy(to, from, renderer.CSurface::getByteSize());
    return false;
}

bool CGdiRenderer::CFrameHost::restoreBuffer(CSurface& snapshot) {
    uint8_t* to = renderer.CSurface::getLine(0);
    const uint8_t* from = snapshot.getLine(0);
    if (!to || !from || snapshot.getWidth() != renderer.CSurface::getWidth() ||
        snapshot.getHeight() != renderer.CSurface::getHeight()) {
        return true;
    }
    std::memcpy(to, from, snapshot.getByteSize());
    return false;
}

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
    CInside self(*this);
    if (getRenderTarget() == this && !frameCache.offer(picture, cache)) return;
    drawNow(picture, cache);
}

void CGdiRenderer::drawNow(const CPictureDraw& picture, std::shared_ptr<IPictureCache>& cache) {
    ISurface& target = *getRenderTarget();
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
    const CBlitRegion region(dest, all);
    if (!region.valid) return;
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
    const auto blend = [&](ISurface& to, ISurface& from, const CBlitRegion& part) {
        if (copies) {
            blendNormalRgbToRgb(to, from, part);
        } else {
            blendLayerImage(to, from, part, picture.layerMode, opacity, picture.colorKey);
        }
    };
    if (straight) {
        drawStraight(composed.makeSampler(picture), target, region, blend);
    } else {
        blend(target, *image, region);
    }
}

void CGdiRenderer::drawStraight(const CPictureSampler& sampler, ISurface& target, const CBlitRegion& region,
                                const std::function<void(ISurface&, ISurface&, const CBlitRegion&)>& blend) {
    // The picture is resampled a strip at a time into memory that stays in the cache, and each strip
    // is blended before the next is made: the same bytes as a whole copy blended at once.
    constexpr int kStripRows = CPictureSampler::kStripRows;
    const int width = sampler.getWidth();
    const int height = std::min(sampler.getHeight(), region.height);
    targetRows.assign(size_t(std::max(height, 0)), nullptr);
    target.lock();
    for (int row = 0; row < height; ++row) targetRows[size_t(row)] = target.getLine(region.offsetBY + row);
    CBandPool* pool = bandPool();
    const int threads = pool ? pool->getThreads() : 1;
    if (strips.size() < size_t(threads)) strips.resize(size_t(threads));
    for (Strip& strip : strips) {
        if (strip.pixels.size() < size_t(width) * 4 * kStripRows)
            strip.pixels.resize(size_t(width) * 4 * kStripRows);
        strip.rows.resize(kStripRows);
        for (int row = 0; row < kStripRows; ++row)
            strip.rows[size_t(row)] = strip.pixels.data() + size_t(row) * width * 4;
    }
    const int targetWidth = target.getWidth();
    const ISurface::PIXEL_BITS targetKind = target.getPixelBits();
    const auto band = [&](int index, int thread) {
        const int top = index * kStripRows;
        const int rows = std::min(kStripRows, height - top);
        if (!targetRows[size_t(top)]) return;
        Strip& strip = strips[size_t(thread)];
        sampler.sampleRows(strip.pixels.data(), ptrdiff_t(width) * 4, top, rows);
        CRowView from(strip.rows.data(), width, rows, sampler.getOutKind());
        CRowView to(targetRows.data() + top, targetWidth, rows, targetKind);
        CBlitRegion part = region;
        part.offsetAY = 0;
        part.offsetBY = 0;
        part.height = rows;
        blend(to, from, part);
    };
    const int bands = (height + kStripRows - 1) / kStripRows;
    runBands(pool, bands, band);
    target.unlock();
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
