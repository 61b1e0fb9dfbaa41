#pragma once
// The renderer interface every frame is drawn through. Two implementations: the software renderer
// (CGdiRenderer, composing in a memory back buffer) and the hardware renderer. Layers ask the
// renderer that made them for surfaces and draw into its current render target.
#include <functional>
#include <memory>

#include "graphics/surface.h"
#include "platform/window.h"

namespace velorin {

// Image layers live in the display module, above this one.
class CLayer;
class IGraphicsRenderer;

// Makes an image layer bound to a renderer. The display module hands one to each renderer it
// creates, since only it knows the layer classes.
using LayerFactory = std::function<std::shared_ptr<CLayer>(const std::shared_ptr<IGraphicsRenderer>&)>;

class IGraphicsRenderer {
public:
    virtual ~IGraphicsRenderer() = default;

    // Binds the renderer to the window and sizes the back buffer to its client area. True on
    // failure.
    virtual bool initialize(platform::HWND window) = 0;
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
    // 0 normally; a layer set that draws its children into an intermediate surface sets 1, and the
    // first child drawn copies itself into the target and sets 2.
    virtual int isSoftwareCompose() const = 0;
    virtual void setSoftwareCompose(int state) = 0;
    // A new image layer bound to this renderer (empty when no layer factory was given).
    virtual std::shared_ptr<CLayer> createLayer() = 0;
    // A new surface of the renderer's kind, without pixels until create.
    virtual std::shared_ptr<CSurface> createSurface() = 0;
};

}  // namespace velorin
