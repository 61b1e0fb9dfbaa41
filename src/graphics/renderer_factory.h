#pragma once
// The one place a renderer is made for a window.
#include <memory>

#include "graphics/graphics_renderer.h"
#include "platform/window/window.h"

namespace velorin {

struct CRendererChoice {
    // Never null. Its initialisation may have failed (no window, an empty client area): it then
    // has no back buffer, and draws nowhere.
    std::shared_ptr<IGraphicsRenderer> renderer;
    bool software = false;
};

// The hardware renderer when one is built, not refused (softwareRequested) and able to start on
// the window; else the software renderer. Either makes its image layers with layers.
CRendererChoice createRenderer(platform::HWND window, bool softwareRequested, LayerFactory layers);

}  // namespace velorin
