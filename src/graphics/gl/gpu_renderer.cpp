/*
 * The hardware renderer. initialize makes the device and a black back buffer. beginScene brings a
 * lost device back and opens a frame in the frame cache. drawPicture passes back-buffer pictures
 * through the cache, which either holds them or hands them to drawNow. endScene closes the frame
 * and presents it unless it was an unchanged repeat. drawNow turns a picture into one GL quad,
 * using the placement from placePicture, textures from the picture's CGpuPicture and an
 * inverse-matrix walk in 16.16 fixed point. Offscreen targets nest through a stack, and anything
 * else that reaches a target first makes the cache draw what it held back.
 */
#include "graphics/gl/gpu_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/client_size.h"
#include "graphics/gl/gpu_picture.h"
#include "graphics/layer_mode.h"
#include "graphics/picture_place.h"

namespace velorin {

namespace {

constexpr uint32_t kOpaqueBlack = 0xff000000u;

// Float to 16.16 fixed point, truncated toward zero, held to the range the device steps in.
int32_t toFixed(double value) {
    // 1.5 gives 98304, and -0.75 gives -49152. The clamp keeps the product inside int32, whose
    // limit is about 2.147e9. NaN passes through clamp because every comparison with it is false,
    // which is why it is checked afterwards.
    const double scaled = std::clamp(value * 65536.0, -2.0e9, 2.0e9);
    return std::isnan(scaled) ? 0 : int32_t(scaled);
}

// Any other mode, colour key included, blends normally; the key itself is carried by
// quad.colorKey.
platform::GlBlend blendOf(int layerMode) {
    switch (layerMode) {
        case LAYER_MODE_ADD:
            return platform::GlBlend::Add;
        case LAYER_MODE_MULTIPLY:
            return platform::GlBlend::Multiply;
        case LAYER_MODE_SCREEN:
            return platform::GlBlend::Screen;
        default:
            return platform::GlBlend::Normal;
    }
}

}  // namespace

CGpuRenderer::CGpuRenderer() = default;

CGpuRenderer::~CGpuRenderer() {
    // The back buffer gives its texture back while the device still exists.
    backBuffer.reset();
}

bool CGpuRenderer::initialize(platform::HWND hwnd) {
    // Everything old is dropped before anything can fail, so a failed call leaves no device, and
    // the checks on device in the other methods then make them do nothing. The back buffer goes
    // before the device, as in the destructor.
    forgetFrames();
    framing = false;
    backBuffer.reset();
    device.reset();
    window = hwnd;
    int width = 0, height = 0;
    // rendererClientSize returns true on failure.
    if (rendererClientSize(hwnd, width, height)) return true;
    std::unique_ptr<platform::GlDevice> gl = platform::GlDevice::create(hwnd);
    if (!gl) return true;
    device = std::make_shared<CGpuDevice>(std::move(gl));
    backBuffer = std::make_shared<CGpuSurface>(device);
    // On failure both are dropped, so the renderer is left as if it had never been initialised.
    if (backBuffer->create(width, height, ISurface::PIXEL_BITS_24, ISurface::FLAG_RENDER_TARGET)) {
        backBuffer.reset();
        device.reset();
        return true;
    }
    // unlock marks the texture stale, so the black fill is uploaded at the first getTexture.
    backBuffer->lock();
    backBuffer->fill(kOpaqueBlack);
    backBuffer->unlock();
    return false;
}

void CGpuRenderer::forceDeviceLoss() {
    if (device) device->get().forceLoss();
}

// deviceLost also holds a loss that present reported in endScene.
bool CGpuRenderer::isDeviceLost() const { return deviceLost || (device && device->get().isLost()); }

void CGpuRenderer::forgetFrames() { frameCache.reset(); }

void CGpuRenderer::clearBackBuffer() {
    // beginDrawing returns true on failure; nothing is cleared then.
    if (!device || deviceLost || backBuffer->beginDrawing()) return;
    device->get().clearTarget(kOpaqueBlack);
    backBuffer->endDrawing();
}

void CGpuRenderer::beginScene() {
    if (!device) return;
    // A scene always starts on the back buffer with an empty offscreen stack.
    renderTarget = nullptr;
    replaceOnDraw = false;
    offscreens.clear();
    if (isDeviceLost()) {
        deviceLost = true;
        // The back buffer comes back from a copy that may be older than what was shown.
        forgetFrames();
        // A reset that fails leaves framing false and deviceLost true, so drawPicture and endScene
        // do nothing until a later beginScene succeeds.
        if (device->resetDevice()) return;
        deviceLost = false;
    }
    framing = true;
    // When beginFrame returns false, the clear waits until the cache knows whether the snapshot
    // replaces it.
    if (frameCache.beginFrame(frameHost)) clearBackBuffer();
}

void CGpuRenderer::drawHeldBack() {
    // Outside a frame there is nothing held back.
    if (framing) frameCache.interrupt();
}

bool CGpuRenderer::CFrameHost::saveBuffer() {
    CGpuSurface& buffer = *renderer.backBuffer;
    // The snapshot texture is kept from frame to frame and made again only when the back buffer's
    // size differs.
    if (!snapshot || snapshot->getWidth() != buffer.getWidth() ||
        snapshot->getHeight() != buffer.getHeight()) {
        snapshot = std::make_shared<CGpuSurface>(renderer.device);
        if (snapshot->create(buffer.getWidth(), buffer.getHeight(), ISurface::PIXEL_BITS_24, 0)) {
            snapshot.reset();
            return true;
        }
    }
    return copy(buffer, *snapshot);
}

bool CGpuRenderer::CFrameHost::restoreBuffer() {
    CGpuSurface& buffer = *renderer.backBuffer;
    if (!snapshot || snapshot->getWidth() != buffer.getWidth() || snapshot->getHeight() != buffer.getHeight())
        return true;
    return copy(*snapshot, buffer);
}

bool CGpuRenderer::CFrameHost::copy(CGpuSurface& from, CGpuSurface& to) {
    // getTexture uploads the memory copy first if it is stale, so each texture holds its surface's
    // latest pixels.
    const platform::GlTexture source = from.getTexture();
    const platform::GlTexture target = to.getTexture();
    if (!source || !target ||
        renderer.device->get().copyTexture(source, target, from.getWidth(), from.getHeight()).failed())
        return true;
    to.endDrawing();
    return false;
}

bool CGpuRenderer::CFrameHost::ownsCache(const IPictureCache* cache) const {
    return dynamic_cast<const CGpuPicture*>(cache) != nullptr;
}

void CGpuRenderer::endScene() {
    // wasFraming is false when beginScene opened no frame (no device, or a device that stayed
    // lost); endFrame is then not called.
    const bool wasFraming = framing;
    framing = false;
    if (!device || deviceLost) return;
    const bool unchanged = wasFraming && frameCache.endFrame();
    // The window shows this frame already, unless it lost it.
    if (unchanged && !platform::takeFrameLost(window)) return;
    const platform::GlTexture texture = backBuffer->getTexture();
    device->get().present(texture, backBuffer->getWidth(), backBuffer->getHeight());
    // A loss during present is kept in deviceLost, so the next beginScene resets the device.
    if (device->get().isLost()) deviceLost = true;
}

void CGpuRenderer::clear() {
    drawHeldBack();
    renderTarget = nullptr;
    // Between frames, what the back buffer holds is no longer the last frame.
    if (!framing) frameCache.touched();
    clearBackBuffer();
}

int CGpuRenderer::getWidth() const { return backBuffer ? backBuffer->getWidth() : 0; }

int CGpuRenderer::getHeight() const { return backBuffer ? backBuffer->getHeight() : 0; }

ISurface* CGpuRenderer::getRenderTarget() { return renderTarget ? renderTarget : backBuffer.get(); }

// A target that is not a CGpuSurface gives null, and drawNow then draws nothing.
CGpuSurface* CGpuRenderer::currentTarget() { return dynamic_cast<CGpuSurface*>(getRenderTarget()); }

void CGpuRenderer::captureScreen(const std::shared_ptr<ISurface>& surface) {
    if (!surface || !backBuffer) return;
    // The frame so far, pictures held back included.
    drawHeldBack();
    const int width = getWidth();
    const int height = getHeight();
    // create returns true on failure; the surface is left as create left it.
    if (surface->create(width, height, ISurface::PIXEL_BITS_24, 0)) return;
    backBuffer->lock();
    surface->lock();
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = backBuffer->getLine(y);
        uint8_t* to = surface->getLine(y);
        if (!from || !to) break;
        // Four bytes per pixel: the 24-bit back buffer stores each pixel in four bytes.
        std::memcpy(to, from, size_t(width) * 4);
    }
    surface->unlock();
    // The back buffer was only read: unlock would send the copy up again for nothing.
}

void CGpuRenderer::drawPicture(const CPictureDraw& picture, std::shared_ptr<IPictureCache>& cache) {
    if (!device || deviceLost || !picture.surface) return;
    // Only pictures aimed at the back buffer during a frame go to the cache; when offer returns
    // false, the cache took the picture.
    if (framing && !renderTarget && !frameCache.offer(picture, cache)) return;
    drawNow(picture, cache);
}

void CGpuRenderer::drawNow(const CPictureDraw& picture, std::shared_ptr<IPictureCache>& cache) {
    ISurface& surface = *picture.surface;
    // An 8-bit picture, or a mode that is none of the five, draws nothing (as in software).
    if (surface.getBytesPerPixel() != 4) return;
    if (picture.layerMode < LAYER_MODE_NORMAL || picture.layerMode > LAYER_MODE_SCREEN) return;
    CGpuSurface* target = currentTarget();
    if (!target) return;

    const CMatrix2D& m = picture.world;
    const CRect& clip = picture.clip;
    // The same destination as the software renderer's.
    const CPicturePlace place = placePicture(picture);
    const bool clipped = place.clipped;
    const int w = place.width, h = place.height;
    if (w <= 0 || h <= 0) return;
    const float minX = place.minX, minY = place.minY;
    const bool linear = m.hasLinearTransform();
    const CRect box = place.box();
    int left = box.getLeft(), top = box.getTop();
    int right = box.getRight() + 1, bottom = box.getBottom() + 1;
    float originX = minX, originY = minY;
    if (linear || clipped || picture.mask) {
        // A composed copy starts at the target's edge, and its first pixel reads from there.
        const int targetWidth = target->getWidth(), targetHeight = target->getHeight();
        if (right <= 0 || bottom <= 0 || left >= targetWidth || top >= targetHeight) return;
        originX = std::max(originX, 0.0f);
        originY = std::max(originY, 0.0f);
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, targetWidth);
        bottom = std::min(bottom, targetHeight);
    } else {
        // Drawn one to one at its floored place.
        right = left + w;
        bottom = top + h;
    }

    CGpuPicture& cached = CGpuPicture::of(cache);
    // A change to the content or to the surface object makes the picture's copy refresh.
    const bool surfaceChanged = (picture.changes & (PICTURE_CHANGED_CONTENT | PICTURE_CHANGED_SURFACE)) != 0;
    CGpuSurface* source = cached.sourceOf(surface, surfaceChanged, device);
    CGpuSurface* mask = nullptr;
    // A mask of zero width is treated as no mask at all.
    if (picture.mask && picture.mask->getWidth() > 0) {
        const bool maskChanged = (picture.changes & (PICTURE_CHANGED_MASK | PICTURE_CHANGED_SURFACE)) != 0;
        mask = cached.maskOf(*picture.mask, maskChanged, device);
    }
    if (!source) return;

    platform::GlQuad quad;
    quad.source = source->getTexture();
    if (mask) quad.mask = mask->getTexture();
    // A zero texture means the device is lost or the texture could not be made; the picture is
    // skipped.
    if (!quad.source || (mask && !quad.mask)) return;
    quad.left = left;
    quad.top = top;
    quad.right = right;
    quad.bottom = bottom;
    const CMatrix2D inverse(m, true);
    float x0, y0;
    inverse.transformPoint(originX, originY, x0, y0);
    // When the picture is clipped, the clip's left and top are added, so the read position is in
    // the whole surface's coordinates.
    if (clipped) {
        x0 += float(clip.getLeft());
        y0 += float(clip.getTop());
    }
    // The first pixel reads at (x0, y0); each further one a whole step on, in 16.16 fixed point.
    quad.startX = toFixed(x0);
    quad.startY = toFixed(y0);
    // For example, with an x scale of 2 the inverse has a = 0.5, so colX = 32768 and each target
    // column advances half a source pixel.
    quad.colX = toFixed(inverse.a);
    quad.colY = toFixed(inverse.c);
    quad.rowX = toFixed(inverse.b);
    quad.rowY = toFixed(inverse.d);
    quad.boundLeft = 0;
    quad.boundTop = 0;
    quad.boundRight = surface.getWidth() - 1;
    quad.boundBottom = surface.getHeight() - 1;
    // Reads are bounded by the surface and, when clipped, also by the clip rectangle.
    if (clipped) {
        quad.boundLeft = std::max(quad.boundLeft, clip.getLeft());
        quad.boundTop = std::max(quad.boundTop, clip.getTop());
        quad.boundRight = std::min(quad.boundRight, clip.getRight());
        quad.boundBottom = std::min(quad.boundBottom, clip.getBottom());
    }
    quad.sourceOpaque = surface.getPixelBits() == ISurface::PIXEL_BITS_24;
    const bool clipOutside =
        clipped && (clip.getLeft() < 0 || clip.getTop() < 0 || clip.getRight() >= surface.getWidth() ||
                    clip.getBottom() >= surface.getHeight());
    // An opaque source drawn without a transform or mask, and with its clip inside the surface,
    // needs no alpha.
    quad.carriesAlpha = !quad.sourceOpaque || mask || linear || clipOutside;
    // Filtering applies only under a linear transform; one-to-one draws never filter.
    quad.filtered = linear && picture.filter;
    if (mask) {
        // A mask that is not 8-bit gives its alpha channel.
        quad.maskFromAlpha = mask->getPixelBits() != ISurface::PIXEL_BITS_8;
        quad.maskVague = picture.maskVague;
        quad.maskLevel = picture.maskLevel;
    }
    quad.colorKey = picture.layerMode == LAYER_MODE_COLOR_KEY;
    // Only the low 24 bits of the key are compared.
    quad.key = picture.colorKey & 0xFFFFFF;
    // 200.4 gives 200, 300 gives 255, and -5 gives 0.
    quad.opacity = int(std::clamp(std::floor(picture.opacity + 0.5f), 0.0f, 255.0f));
    quad.blend = blendOf(picture.layerMode);

    // A picture drawn into itself would read what it writes.
    if (source == target) return;
    // The first picture drawn into a cleared offscreen target: in normal mode at full opacity its
    // pixels are copied as they are, as the software renderer copies them.
    if (replaceOnDraw) {
        // A picture that returned earlier leaves the flag set, so the next picture drawn becomes
        // the first instead.
        replaceOnDraw = false;
        quad.copy = picture.layerMode == LAYER_MODE_NORMAL && quad.opacity == 255;
    }
    // beginDrawing returns true on failure.
    if (target->beginDrawing()) return;
    device->get().draw(quad);
    target->endDrawing();
}

void CGpuRenderer::beginOffscreen(ISurface& target, bool clear) {
    // What is drawn offscreen may be what a picture held back shows.
    drawHeldBack();
    // The outer target and its flag are pushed, so nested offscreens unwind in reverse order.
    offscreens.push_back({renderTarget, replaceOnDraw});
    renderTarget = &target;
    replaceOnDraw = clear;
    // The target is recorded even when it is not cleared or is not the renderer's own.
    if (!clear || !device || deviceLost) return;
    auto* own = dynamic_cast<CGpuSurface*>(&target);
    if (!own || own->beginDrawing()) return;
    // Cleared to all channels zero, where the back buffer is cleared to opaque black.
    device->get().clearTarget(0);
    own->endDrawing();
}

void CGpuRenderer::endOffscreen() {
    // An endOffscreen with no matching begin is ignored.
    if (offscreens.empty()) return;
    renderTarget = offscreens.back().outerTarget;
    replaceOnDraw = offscreens.back().outerReplace;
    offscreens.pop_back();
}

std::shared_ptr<CLayer> CGpuRenderer::createLayer() {
    if (!layerFactory) return nullptr;
    // The lock fails when no shared_ptr owns the renderer; no layer is made then.
    std::shared_ptr<CGpuRenderer> self = weak_from_this().lock();
    if (!self) return nullptr;
    return layerFactory(self);
}

std::shared_ptr<CSurface> CGpuRenderer::createSurface() { return std::make_shared<CGpuSurface>(device); }

bool CGpuRenderer::setDisplayMode(platform::HWND hwnd, ISurface::PIXEL_BITS kind, bool windowed) {
    (void)windowed;
    // All three kinds are accepted, though the back buffer is always 24-bit.
    if (kind != ISurface::PIXEL_BITS_8 && kind != ISurface::PIXEL_BITS_24 && kind != ISurface::PIXEL_BITS_32)
        return true;
    window = hwnd;
    int width = 0, height = 0;
    if (!backBuffer || rendererClientSize(hwnd, width, height)) return true;
    // The same size succeeds with nothing changed, and the remembered frame stays.
    if (width == backBuffer->getWidth() && height == backBuffer->getHeight()) return false;
    // The frame is drawn again whole at the next draw pass; the old one is not kept.
    forgetFrames();
    // If create fails, the frames are already forgotten.
    if (backBuffer->create(width, height, ISurface::PIXEL_BITS_24, ISurface::FLAG_RENDER_TARGET)) return true;
    backBuffer->lock();
    backBuffer->fill(kOpaqueBlack);
    backBuffer->unlock();
    return false;
}

}  // namespace velorin
