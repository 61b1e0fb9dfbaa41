#include "graphics/renderer_factory.h"

#include "graphics/software/gdi_renderer.h"

namespace velorin {

CRendererChoice createRenderer(platform::HWND window, bool softwareRequested, LayerFactory layers) {
    // No hardware renderer is built yet, so the software renderer draws whatever was asked for.
    (void)softwareRequested;
    auto software = std::make_shared<CGdiRenderer>();
    software->setLayerFactory(std::move(layers));
    // A failure (no window, an empty client area) leaves a renderer without a back buffer that
    // draws nowhere; the main window's own checks report the window.
    static_cast<void>(software->initialize(window));
    return {software, true};
}

}  // namespace velorin
