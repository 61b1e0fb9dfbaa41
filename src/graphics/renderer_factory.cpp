#include "graphics/renderer_factory.h"

#include "graphics/software/gdi_renderer.h"

namespace velorin {

CRendererChoice createRenderer(platform::HWND window, bool softwareRequested, LayerFactory layers) {
    // No hardware renderer is built yet, so the software renderer draws whatever was asked for.
    (void)softwareRequested;
    auto software = std::make_shared<CGdiRenderer>();
    software->setLayerFactory(std::move(layers));
    // A failure leaves a renderer without a back buffer; the caller's own checks report the
    // window.
    software->initialize(window);
    return {software, true};
}

}  // namespace velorin
