/*
 * Turns multi-touch gestures into queued key events of the input taken at construction. A
 * one-finger press begins emulation, and a release, long press or flick ends it.
 */
#include "input/velorin_touch.h"

#include "input/input_base.h"

namespace velorin {

namespace {

constexpr int kLeft = CInputBase::KEY_LBUTTON;
constexpr int kRight = CInputBase::KEY_RBUTTON;
constexpr int kControl = 17;
constexpr int kShift = 16;
constexpr int kSpace = 32;
constexpr int kUp = 38;
constexpr int kDown = 40;
constexpr int kLongPressKey = 'A';

// The key each finger count holds.
int fingerKey(int fingers) { return fingers == 1 ? kLeft : fingers == 2 ? kRight : kControl; }

}  // namespace

CVelorinTouch::CVelorinTouch(platform::HWND window)
    : CMultiTouch(window), input_(CInputBase::getInstance()) {}

void CVelorinTouch::onPress(int fingers) {
    if (!input_) return;
    if (fingers == 1) input_->beginEmulation();
    // Exactly one finger key is held and the other two are released, so going from one finger to
    // two swaps left for right. A count of 0 or above 3 releases all three.
    for (int key : {kLeft, kRight, kControl}) {
        if (fingers >= 1 && fingers <= 3 && key == fingerKey(fingers)) {
            input_->queueKey(key, true);
        } else {
            input_->queueKeyRelease(key);
        }
    }
    // Only a one-finger press places the mouse; any other count sets (-1, -1).
    input_->setMousePoint(fingers == 1 ? getPoint() : CPoint(-1, -1));
}

void CVelorinTouch::onLongPress() {
    if (!input_) return;
    // The left button that the first finger held is let go before 'A' is clicked.
    input_->queueKeyRelease(kLeft);
    input_->queueKeyClick(kLongPressKey);
    input_->endEmulation();
}

void CVelorinTouch::onDrag() {
    if (input_) input_->setMousePoint(getPoint());
}

void CVelorinTouch::onRelease(int fingers) {
    if (!input_) return;
    if (fingers >= 1 && fingers <= 3) input_->queueKey(fingerKey(fingers), false);
    input_->endEmulation();
}

void CVelorinTouch::onFlick(int direction, const CTouchPoint&) {
    if (!input_) return;
    static constexpr int kFlickKeys[4] = {kUp, kShift, kDown, kSpace};
    // direction & 3 keeps the index in the table, so 5 selects the same key (Shift) as 1.
    input_->queueKeyClick(kFlickKeys[direction & 3]);
    input_->queueKeyRelease(kLeft);
    input_->queueKeyRelease(kRight);
    input_->endEmulation();
}

}  // namespace velorin
