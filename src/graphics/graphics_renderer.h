#pragma once
// The renderer interface every frame is drawn through. Two implementations: the software renderer
// (CGdiRenderer, composing in a memory back buffer) and the hardware renderer. The display tree
// decides what is drawn, in which order and with which settings; the renderer decides how. Layers
// ask the renderer that made them for surfaces and hand it their pictures with drawPicture.
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/matrix2d.h"
#include "foundation/rect.h"
#include "graphics/layer_mode.h"
#include "graphics/surface.h"
#include "platform/window/window.h"

namespace velorin {

// Image layers live in the display module, above this one.
class CLayer;
class IGraphicsRenderer;

// Makes an image layer bound to a renderer. The display module hands one to each renderer it
// creates, since only it knows the layer classes.
using LayerFactory = std::function<std::shared_ptr<CLayer>(const std::shared_ptr<IGraphicsRenderer>&)>;

// What changed about a picture since it was last drawn with the same cache.
enum : int {
    // Its world matrix was recomputed (possibly to the same value).
    PICTURE_CHANGED_MATRIX = 1,
    // Its pixels or its shape on screen changed: what the renderer derived from them is stale.
    PICTURE_CHANGED_CONTENT = 2,
    // Another mask, new mask pixels or another threshold.
    PICTURE_CHANGED_MASK = 4,
    // Another surface: nothing derived from the old one may be shown.
    PICTURE_CHANGED_SURFACE = 8,
};

// Everything one picture needs to be drawn into the renderer's current target.
struct CPictureDraw {
    // Four bytes per pixel; an 8-bit picture is not drawn. A renderer may keep it in the cache.
    std::shared_ptr<ISurface> surface;
    // From the picture's shown part (its clip's top-left corner at the origin) to target pixels.
    CMatrix2D world;
    // The shown part of the picture (right and bottom inclusive); an empty rectangle shows all of it.
    // It may reach past the picture, where nothing shows.
    CRect clip;
    // One 8-bit level per picture pixel that scales the picture's alpha; null for none.
    std::shared_ptr<ISurface> mask;
    // maskVague < 0 uses the mask levels as they are; otherwise levels up to maskLevel - maskVague
    // show fully, from maskLevel + maskVague on not at all, with a linear ramp between.
    int maskVague = -1;
    int maskLevel = 0;
    int layerMode = LAYER_MODE_NORMAL;
    // 0 to 255, as the pass computed it.
    float opacity = 255.0f;
    // 0xRRGGBB, compared with the low 24 bits of each pixel in LAYER_MODE_COLOR_KEY.
    uint32_t colorKey = 0;
    // Bilinear sampling when the picture is turned or scaled.
    bool filter = true;
    // PICTURE_CHANGED_ bits.
    int changes = 0;
};

// What a renderer keeps of one picture from frame to frame (a composed copy, a texture). The
// renderer makes it at the picture's first draw; the layer holds it and hands it back each time.
class IPictureCache {
public:
    virtual ~IPictureCache() = default;
    // For a copy of the layer: it may share what the renderer made, but not what it will change.
    virtual std::shared_ptr<IPictureCache> clone() const = 0;
};

// A screen transition asks nothing of a renderer beyond the calls below. The stage draws the edited
// pages into a surface of the renderer's kind made with FLAG_RENDER_TARGET (beginOffscreen without
// clear, after filling it opaque black), then draws that surface as one picture over the shown
// pages: a cross-fade with the opacity its tween moves, a rule transition with the 8-bit rule as
// the mask and maskVague / maskLevel as the ramp, the level changing every frame (the picture then
// arrives with PICTURE_CHANGED_MASK). A renderer must honour the ramp exactly as CPictureDraw says.
class IGraphicsRenderer {
public:
    virtual ~IGraphicsRenderer() = default;

    // Binds the renderer to the window and sizes the back buffer to its client area. True on
    // failure.
    [[nodiscard]] virtual bool initialize(platform::HWND window) = 0;
    virtual void beginScene() = 0;
    // Ends the frame and shows the back buffer in the window.
    virtual void endScene() = 0;
    virtual void clear() = 0;
    // The back buffer's size.
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    // The surface drawing goes to; never null once initialised.
    virtual ISurface* getRenderTarget() = 0;
    // Null selects the back buffer. The surface must be of the renderer's own kind and outlive its
    // use as the target.
    virtual void setRenderTarget(ISurface* surface) = 0;
    // Re-creates surface as a PIXEL_BITS_24 copy of the back buffer.
    virtual void captureScreen(const std::shared_ptr<ISurface>& surface) = 0;
    // Draws one picture into the current target. cache is the picture's own (empty at first).
    virtual void drawPicture(const CPictureDraw& picture, std::shared_ptr<IPictureCache>& cache) = 0;
    // Makes target (a surface of the renderer's kind) the target until the matching endOffscreen;
    // pairs nest, and each end restores the target before its begin. With clear the target
    // starts transparent, else what it holds is drawn over.
    virtual void beginOffscreen(ISurface& target, bool clear) = 0;
    virtual void endOffscreen() = 0;
    // A new image layer bound to this renderer (empty when no layer factory was given).
    virtual std::shared_ptr<CLayer> createLayer() = 0;
    // A new surface of the renderer's kind, without pixels until create.
    virtual std::shared_ptr<CSurface> createSurface() = 0;
    // After the window's client size changed: a renderer that follows the window sizes its back
    // buffer to it (kind is the back buffer's, windowed false asks for the whole screen). The software
    // renderer keeps its size. True on failure.
    virtual bool setDisplayMode(platform::HWND window, ISurface::PIXEL_BITS kind, bool windowed) {
        (void)window;
        (void)kind;
        (void)windowed;
        return false;
    }
};

}  // namespace velorin
