#pragma once
// The engine's display stage with the parts only the composition root can give it: the full-window
// movie of the sound module, the text module's message layers, and the input's mouse mapping.
#include <memory>

#include "display/stage.h"
#include "platform/window/window.h"

namespace velorin {

class CMainWindow;

// `window` may be null: the stage then draws into no window and presents nothing.
std::shared_ptr<CStage> makeEngineStage(CMainWindow* window);
// The same over a window handle, with the settings from the store; the core's tests and tools use it.
std::shared_ptr<CStage> makeEngineStage(platform::HWND window);

}  // namespace velorin
