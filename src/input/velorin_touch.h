#pragma once
// CVelorinTouch: the engine's touch gestures as key events of the process-wide input. One finger is
// the left button at the finger, two the right button, three Ctrl; a long press clicks 'A'; a flick
// up, right, down or left clicks Up, Shift, Down or Space.
#include "input/multi_touch.h"

namespace velorin {

class CInputBase;

class CVelorinTouch : public CMultiTouch {
public:
    // Drives the process-wide input as it is at construction (none: the gestures do nothing).
    explicit CVelorinTouch(platform::HWND window);

    void onPress(int fingers) override;
    void onLongPress() override;
    void onDrag() override;
    void onRelease(int fingers) override;
    void onFlick(int direction, const CTouchPoint& oldest) override;

private:
    CInputBase* input_;
};

}  // namespace velorin
