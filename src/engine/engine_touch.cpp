/*
 * Hooks the main window's messages to the touch object while this object lives, and turns the
 * touch records into points keyed by touch id.
 */
#include "engine/engine_touch.h"

#include <cstdint>

#include "app/main_window.h"

namespace velorin {

CEngineTouch::CEngineTouch(CMainWindow* window)
    : window_(window), touch_(window ? window->getHandle() : nullptr) {
    if (!window_ || !touch_.isAvailable()) return;
    // This object's address is the handler key, the same one the destructor removes.
    window_->addMessageHandler(reinterpret_cast<uintptr_t>(this),
                               [this](platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                                      platform::LPARAM lParam, platform::LRESULT* result) {
                                   return touch_.onTouchMessage(hwnd, message, wParam, lParam, result);
                               });
}

CEngineTouch::~CEngineTouch() {
    if (window_) window_->removeMessageHandler(reinterpret_cast<uintptr_t>(this));
}

std::map<int, CPoint> CEngineTouch::getTouchPoints() {
    std::map<int, CPoint> points;
    // Only each record's point is kept.
    for (const auto& [id, record] : touch_.getTouches()) points[id] = record.point;
    return points;
}

}  // namespace velorin
