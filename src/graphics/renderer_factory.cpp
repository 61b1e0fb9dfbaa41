#include "graphics/renderer_factory.h"

#include "graphics/gl/gpu_renderer.h"
#include "graphics/software/gdi_renderer.h"

namespace velorin {

CRendererChoice createRenderer(platform::HWND window, bool softwareRequested, LayerFactory layers) {
    if (!softwareRequested) {
        auto hardware = std::make_shared<CGpuRenderer>();
        hardware->setLayerFactory(layers);
        // A GL start that fails has said why on stderr (the platform's "velorin:" line); the
        // software renderer draws instead.
        if (!hardware->initialize(window)) return {hardware, false};
    }
    auto software = std::make_shared<CGdiRenderer>();
    software->setLayerFactory(std::move(layers));
    // A failure (no window, an empty client area) leaves a renderer without a back buffer that
    // draws nowhere; the main window's own checks report the window.
    static_cast<void>(software->initialize(window));
    return {software, true};
}

}  // namespace velorin
