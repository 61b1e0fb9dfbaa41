#pragma once
// The hardware renderer: every picture is one textured quad drawn by the platform's GL device into
// a texture that is the back buffer (or an offscreen surface), shown by the device at endScene. It
// draws what the software renderer draws, to within a few levels per channel.
#include <memory>
#include <vector>

#include "graphics/frame_cache.h"
#include "graphics/gl/gpu_device.h"
#include "graphics/gl/gpu_surface.h"
#include "graphics/graphics_renderer.h"

namespace velorin {

class CGpuRenderer : public IGraphicsRenderer, public std::enable_shared_from_this<CGpuRenderer> {
public:
    CGpuRenderer();
    ~CGpuRenderer() override;

    // Makes the GL device on the window and a back buffer of its client size (a minimised window is
    // restored first). True on failure: no window, an empty client area, or no GL 3.3.
    [[nodiscard]] bool initialize(platform::HWND window) override;
    // Brings a lost device back first (surfaces return from their copies); then clears the back
    // buffer. A device that stays lost draws nothing this frame. The pictures drawn onto the back
    // buffer go through the frame cache (CFrameCache): those that repeat the last frame's from the
    // first on come back as one copy of a snapshot texture, and a frame that repeats the last one
    // whole draws nothing, and is shown again only when the window lost it.
    void beginScene() override;
    void endScene() override;
    void clear() override;
    int getWidth() const override;
    int getHeight() const override;
    ISurface* getRenderTarget() override;
    // A surface that is not the renderer's own is stored, but nothing is drawn into it.
    void setRenderTarget(ISurface* surface) override {
        if (surface) drawHeldBack();
        renderTarget = surface;
    }
    void captureScreen(const std::shared_ptr<ISurface>& surface) override;
    void drawPicture(const CPictureDraw& picture, std::shared_ptr<IPictureCache>& cache) override;
    void beginOffscreen(ISurface& target, bool clear) override;
    void endOffscreen() override;
    std::shared_ptr<CLayer> createLayer() override;
    std::shared_ptr<CSurface> createSurface() override;
    // The back buffer takes the window's new client size. True on failure (an empty client area,
    // or a kind that is not one of the three).
    bool setDisplayMode(platform::HWND window, ISurface::PIXEL_BITS kind, bool windowed) override;

    void setLayerFactory(LayerFactory factory) { layerFactory = std::move(factory); }
    // For tests: the device behaves as if the driver had lost it; the next beginScene resets it.
    void forceDeviceLoss();
    // Until a beginScene brings it back.
    bool isDeviceLost() const;

private:
    CGpuSurface* currentTarget();
    void drawNow(const CPictureDraw& picture, std::shared_ptr<IPictureCache>& cache);
    void clearBackBuffer();
    // Something else than a picture reaches the back buffer or another target during a frame: the
    // pictures held back are drawn now, and the frame is not remembered.
    void drawHeldBack();
    // Nothing drawn may be taken for the last frame (a new back buffer, a device loss).
    void forgetFrames();

    // The frame cache's way to the back buffer; the snapshot is a texture of the device.
    class CFrameHost : public CFrameCache::IHost {
    public:
        explicit CFrameHost(CGpuRenderer& renderer) : renderer(renderer) {}
        void drawNow(const CPictureDraw& picture, std::shared_ptr<IPictureCache>& cache) override {
            renderer.drawNow(picture, cache);
        }
        void clearBuffer() override { renderer.clearBackBuffer(); }
        bool saveBuffer() override;
        bool restoreBuffer() override;
        bool ownsCache(const IPictureCache* cache) const override;

    private:
        // The pixels of from's texture into to's, on the device. True on failure.
        bool copy(CGpuSurface& from, CGpuSurface& to);

        CGpuRenderer& renderer;
        std::shared_ptr<CGpuSurface> snapshot;
    };

    platform::HWND window = nullptr;
    std::shared_ptr<CGpuDevice> device;
    std::shared_ptr<CGpuSurface> backBuffer;
    ISurface* renderTarget = nullptr;  // null: the back buffer
    // What an endOffscreen brings back.
    struct Offscreen {
        ISurface* outerTarget;
        bool outerReplace;
    };
    std::vector<Offscreen> offscreens;
    // The target is a cleared offscreen one that nothing was drawn into yet.
    bool replaceOnDraw = false;
    LayerFactory layerFactory;
    bool deviceLost = false;
    // Between beginScene and endScene.
    bool framing = false;
    CFrameCache frameCache;
    CFrameHost frameHost{*this};
};

}  // namespace velorin
