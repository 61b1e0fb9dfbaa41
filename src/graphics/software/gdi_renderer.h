#pragma once
// The software renderer: it composes every frame in a memory back buffer (itself, as a 24-bit
// CSurface) with the pixel routines, and hands the buffer to the platform to show. It is the
// reference the hardware renderer is compared with.
#include <memory>
#include <vector>

#include "foundation/blit_region.h"
#include "foundation/rect.h"
#include "graphics/frame_cache.h"
#include "graphics/graphics_renderer.h"
#include "graphics/software/band_frame.h"
#include "graphics/software/band_pool.h"
#include "graphics/software/composed_picture.h"
#include "graphics/surface.h"

namespace velorin {

class CGdiRenderer : public CSurface,
                     public IGraphicsRenderer,
                     public std::enable_shared_from_this<CGdiRenderer> {
public:
    // Draws on as many threads as the environment asks for (platform::renderThreadCount).
    CGdiRenderer();
    ~CGdiRenderer() override;

    // The back buffer takes the client size seen here and keeps it: a later change of the window's
    // size does not resize it. A minimised window is restored first. True on failure: no such
    // window, an empty client area, or no memory for the buffer.
    [[nodiscard]] bool initialize(platform::HWND window) override;
    // Clears the back buffer, so that no frame shows what the last one left. Pictures drawn onto
    // the back buffer between beginScene and endScene that repeat the last frame's from its first
    // on are not blended again (CFrameCache): the bytes are the same. The others are drawn
    // together at the end of the frame, or when something else reaches the back buffer first,
    // in horizontal bands (CBandFrame). A frame that repeats the last one whole draws nothing and
    // is not shown again: the window shows it already.
    void beginScene() override;
    void endScene() override;
    // Opaque black on the back buffer; the render target is not changed.
    void clear() override;
    // The back buffer's pixels as a surface. Reaching them during a frame draws what the frame
    // cache held back first.
    [[nodiscard]] bool create(int width, int height, PIXEL_BITS kind, int flags) override;
    void lock() override;
    uint8_t* getLine(int y) override;
    uint32_t getPixel(const IPoint& point) override;
    void fill(uint32_t value) override;
    int getWidth() const override { return CSurface::getWidth(); }
    int getHeight() const override { return CSurface::getHeight(); }
    ISurface* getRenderTarget() override { return renderTarget ? renderTarget : this; }
    void setRenderTarget(ISurface* surface) override;
    void captureScreen(const std::shared_ptr<ISurface>& surface) override;
    // Composes a copy of the picture when it is not drawn one to one (CComposedPicture, kept in
    // cache) and blends the picture or its copy in the picture's mode.
    void drawPicture(const CPictureDraw& picture, std::shared_ptr<IPictureCache>& cache) override;
    // A cleared offscreen target is not cleared at once: the rearmost picture drawn into it replaces
    // the old pixels, by a plain copy when that shows the same as blending onto transparent black.
    void beginOffscreen(ISurface& target, bool clear) override;
    void endOffscreen() override;
    std::shared_ptr<CLayer> createLayer() override;
    std::shared_ptr<CSurface> createSurface() override { return std::make_shared<CSurface>(); }

    void setLayerFactory(LayerFactory factory) { layerFactory = std::move(factory); }
    // Threads that share the drawing of a frame or a picture, in horizontal bands (1 to
    // CBandPool::kMaxThreads). The pixels are the same for any count.
    void setBandThreads(int threads);
    platform::HWND getWindow() const { return window; }

    // Shows the whole back buffer at the window's top-left corner.
    void present();
    // Shows the part of the back buffer within bufferRect that also falls within windowRect (both
    // in buffer coordinates, which map 1:1 onto the client area). True when they have nothing in
    // common. The platform shows whole frames, so the rest of the buffer is shown along with it.
    bool presentRect(const IRect& windowRect, const IRect& bufferRect);

private:
    // What an endOffscreen brings back.
    struct Offscreen {
        ISurface* outerTarget;
        bool outerReplace;
    };

    // The frame cache's way to the back buffer.
    class CFrameHost : public CFrameCache::IHost {
    public:
        explicit CFrameHost(CGdiRenderer& renderer) : renderer(renderer) {}
        void drawNow(const CPictureDraw& picture, std::shared_ptr<IPictureCache>& cache) override {
            renderer.drawNow(picture, cache);
        }
        void clearBuffer() override {
            renderer.bands.clear();
            renderer.drawUnlessHeld();
        }
        bool saveBuffer() override;
        bool restoreBuffer() override;
        bool ownsCache(const IPictureCache* cache) const override {
            return dynamic_cast<const CComposedPicture*>(cache) != nullptr;
        }

    private:
        CGdiRenderer& renderer;
        CSurface snapshot;
    };
    // Marks the renderer's own use of the back buffer while it lives.
    class CInside {
    public:
        explicit CInside(CGdiRenderer& renderer) : renderer(renderer) { ++renderer.inside; }
        ~CInside() { --renderer.inside; }
        CInside(const CInside&) = delete;
        CInside& operator=(const CInside&) = delete;

    private:
        CGdiRenderer& renderer;
    };

    void drawNow(const CPictureDraw& picture, std::shared_ptr<IPictureCache>& cache);
    // Someone else reaches the back buffer: the frame cache draws what it held back and forgets
    // this frame, and whatever waits for the band pass is drawn.
    void reachedFromOutside() {
        if (inside != 0) return;
        CInside self(*this);
        if (frameCache.inFrame()) {
            frameCache.interrupt();
        } else {
            frameCache.touched();
        }
        drawHeld();
    }
    // Draws what waits for the band pass into the back buffer.
    void drawHeld();
    // With several threads the frame's last band pass also shows it: each thread copies its bands
    // to the window's frame right after drawing them, instead of the calling thread copying the
    // whole frame afterwards. True when the frame was shown so.
    bool drawHeldAndShow();
    // The back buffer's drawing waits for one band pass at the end of the frame, on one thread too:
    // a band of the target stays in the cache while the clear and every picture over it are drawn.
    // Only a resampled picture on one thread is drawn at once, after what waits (drawsWhole).
    bool holdsFrame() const { return framing; }
    // Strip after strip, a resampled picture drawn whole finds the source lines its last strip
    // fetched still in the cache; on one thread, where no other thread shares its rows, that gains
    // more than the band pass.
    bool drawsWhole(bool resampled) const { return resampled && bandThreads <= 1; }
    void drawUnlessHeld() {
        if (!holdsFrame()) drawHeld();
    }
    // Null when drawing on one thread.
    CBandPool* bandPool();

    platform::HWND window = nullptr;
    ISurface* renderTarget = nullptr;  // null: the back buffer
    // The next picture drawn replaces what the target holds (the target is a cleared offscreen one
    // that nothing was drawn into yet).
    bool replaceOnDraw = false;
    std::vector<Offscreen> offscreens;
    LayerFactory layerFactory;
    int bandThreads = 1;
    std::unique_ptr<CBandPool> pool;
    // Drawing that waits for the band pass: during a frame, everything bound for the back buffer
    // (on one thread, all but a resampled picture); otherwise one picture at a time.
    CBandFrame bands;
    // Between beginScene and endScene.
    bool framing = false;
    CFrameCache frameCache;
    CFrameHost frameHost{*this};
    // Depth of the renderer's own use of the back buffer.
    int inside = 0;
};

}  // namespace velorin
