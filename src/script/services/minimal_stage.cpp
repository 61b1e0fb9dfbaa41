/*
 * Builds the two message layers and presents an opaque black frame sized to the window's client
 * area on each draw.
 */
#include "script/services/minimal_stage.h"

#include "app/main_window.h"
#include "foundation/dynamic_variables.h"
#include "platform/window.h"

namespace velorin {

// The renderer flag is set once: when the application arguments hold "fsr" or the ini forces
// software rendering.
CMinimalStage::CMinimalStage(CMainWindow* window) : window_(window) {
    const CDynamicVariables& settings = CDynamicVariables::getInstance();
    softwareRenderer_ = settings.getMap("ApplicationArguments").count("fsr") > 0 ||
                        settings.getBool("ini.ForceSoftwareRender");
    resetLayers();
}

// current_ must be set again here, because clear destroys the layer it pointed to.
void CMinimalStage::resetLayers() {
    messageLayers_.clear();
    messageLayers_["backlog"] = std::make_unique<CMinimalMessageLayer>();
    messageLayers_[""] = std::make_unique<CMinimalMessageLayer>();
    current_ = messageLayers_[""].get();
}

// Null for any name other than "backlog" and "".
IMessageLayer* CMinimalStage::getMessageLayer(const std::string& name) {
    auto it = messageLayers_.find(name);
    return it == messageLayers_.end() ? nullptr : it->second.get();
}

void CMinimalStage::draw() {
    if (!window_ || !window_->getHandle()) return;
    platform::RECT client{};
    // A null window or handle, a true result from getClientRect, or an empty client area skips the
    // frame.
    if (platform::getClientRect(window_->getHandle(), client)) return;
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return;
    // One 32-bit pixel per client pixel, presented with a pitch of width * 4 bytes.
    frame_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
    platform::presentFrame(window_->getHandle(), frame_.data(), width, height, width * 4);
}

}  // namespace velorin
