/*
 * Reads a window's WM_TOUCH messages and feeds each contact to the gesture recogniser as a down,
 * move or up sample, stamped with the engine clock. The constructor registers the window for touch
 * only when the digitizer metric has the ready bit. onTouchMessage is a hook that passes every
 * other message on.
 */
#include "input/multi_touch.h"

#include <vector>

namespace velorin {

namespace {

constexpr int kDigitizerReady = 0x80;

}  // namespace

CMultiTouch::CMultiTouch(platform::HWND window) {
    // Without the ready bit, available_ stays false and the window is never registered for touch.
    if (!(platform::getSystemMetrics(platform::SM_DIGITIZER) & kDigitizerReady)) return;
    available_ = window && platform::registerTouchWindow(window).ok();
}

bool CMultiTouch::onTouchMessage(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                                 platform::LPARAM lParam, platform::LRESULT* result) {
    if (message != platform::WM_TOUCH) return true;
    if (result) *result = 0;
    const platform::UINT count = platform::loWord(wParam);
    std::vector<platform::TOUCHINPUT> inputs(count);
    if (count == 0 || platform::getTouchInputInfo(lParam, count, inputs.data()).failed()) return false;
    // The contacts are copied out; the handle is not needed any more.
    platform::closeTouchInputHandle(lParam);
    const int now = getNow();
    for (const platform::TOUCHINPUT& input : inputs) {
        // Touch coordinates come in hundredths of a screen pixel; for example, x = 51234 gives
        // screen pixel 512, which is then turned into client coordinates.
        platform::POINT screen{input.x / 100, input.y / 100};
        (void)platform::screenToClient(hwnd, screen);
        const CPoint point(screen.x, screen.y);
        const int id = static_cast<int>(input.id);
        if (input.flags & platform::TOUCHEVENTF_DOWN) {
            onTouchDown(id, point, now);
        } else if (input.flags & platform::TOUCHEVENTF_MOVE) {
            onTouchMove(id, point, now);
        } else if (input.flags & platform::TOUCHEVENTF_UP) {
            onTouchUp(id, point, now);
        }
    }
    return false;
}

}  // namespace velorin
