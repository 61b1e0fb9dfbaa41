#pragma once
// CMultiTouch: the gesture recogniser fed from a window's WM_TOUCH messages. The owner of the
// window registers onTouchMessage as one of its message hooks.
#include "input/multi_touch_base.h"
#include "platform/window/window.h"

namespace velorin {

class CMultiTouch : public CMultiTouchBase {
public:
    // Asks the window for touch messages when the system has a touch screen; without one the
    // object never reports touches.
    explicit CMultiTouch(platform::HWND window);
    ~CMultiTouch() override = default;

    // True when the window receives touch messages.
    virtual bool isAvailable() const { return available_; }

    // A message hook: every message but WM_TOUCH goes on; WM_TOUCH is read and consumed.
    bool onTouchMessage(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                        platform::LPARAM lParam, platform::LRESULT* result);

private:
    bool available_ = false;
};

}  // namespace velorin
