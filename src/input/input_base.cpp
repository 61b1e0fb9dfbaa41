/*
 * Keeps the per-frame state of the 256 base keys and the mouse point, and plays touch gestures as
 * queued key states. Subclasses advance polled keys through advanceKey, while playEmulation
 * reports whether queued states replaced the devices for this frame. suspend strips every edge and
 * drops gestures; the next update's resume reports that a suspension ended. Wheel notches live in
 * keyStates_ and are expired by a per-key flag that marks a notch which has already lived through
 * one update.
 */
#include "input/input_base.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velorin {

namespace {

// Set only by the first constructed input and cleared only by that same object's destructor, so
// destroying a later input leaves it in place.
CInputBase* gInstance = nullptr;

// floor(value + 0.5) in single precision, held inside the range of int.
int roundToInt(float value) {
    // The half is added in float before flooring: 2.5 gives 3 and -2.5 gives -2; NaN fails the
    // next test and becomes int's minimum.
    const double rounded = std::floor(static_cast<double>(value + 0.5f));
    if (!(rounded > -2147483648.0)) return std::numeric_limits<int>::min();
    if (rounded > 2147483647.0) return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}

}  // namespace

CInputBase::CInputBase() {
    // The qualified call runs the base's reset, since a constructor cannot reach an override.
    CInputBase::reset();
    if (!gInstance) gInstance = this;
}

CInputBase::~CInputBase() {
    if (gInstance == this) gInstance = nullptr;
}

CInputBase* CInputBase::getInstance() { return gInstance; }

void CInputBase::update(uint32_t) {
    expireWheelNotches();
    resume();
    playEmulation();
}

void CInputBase::suspend() {
    suspended_ = true;
    for (int& state : keyStates_) state = withoutEdge(state);
    // A notch has no release, so a wheel key goes straight up rather than held.
    keyStates_[KEY_WHEEL_UP] = KEY_UP;
    keyStates_[KEY_WHEEL_DOWN] = KEY_UP;
    // A gesture left open would hold the devices off for good once its end is dropped.
    for (CStateQueue& queue : emulatedStates_) queue.clear();
    emulationCounter_ = 0;
    // Queue calls stay dropped until a beginEmulation made after the suspension ended.
    emulationTaken_ = true;
}

bool CInputBase::resume() {
    const bool wasSuspended = suspended_;
    suspended_ = false;
    return wasSuspended;
}

int CInputBase::withoutEdge(int state) {
    switch (state) {
        case KEY_PRESSED:
        case KEY_REPEATING:
            return KEY_HELD;
        case KEY_RELEASED:
            return KEY_UP;
        default:
            return state;
    }
}

void CInputBase::expireWheelNotches() {
    for (int i = 0; i < 2; ++i) {
        int& state = keyStates_[KEY_WHEEL_UP + i];
        if (wheelNotchHadFrame_[i]) state = KEY_UP;
        // Trace: a notch set between updates survives the first update, which marks it; the second
        // update clears it if no query consumed it.
        wheelNotchHadFrame_[i] = state == KEY_PRESSED;
    }
}

void CInputBase::reset() {
    keyStates_.fill(KEY_UP);
    pressTimes_.fill(0);
}

bool CInputBase::playEmulation() {
    if (emulationCounter_ == 0) return false;
    for (int key = 0; key < BASE_KEY_COUNT; ++key) {
        CStateQueue& queue = emulatedStates_[key];
        if (queue.empty()) continue;
        keyStates_[key] = queue.takeFront();
    }
    // A counter of -1 (open gesture) keeps playing without counting down.
    if (emulationCounter_ > 0) --emulationCounter_;
    return true;
}

void CInputBase::advanceKey(int& state, uint32_t& pressTime, bool down, uint32_t now) const {
    if (down) {
        if (state == KEY_UP || state == KEY_RELEASED) {
            state = KEY_PRESSED;
            pressTime = now;
        } else {
            // Measured as elapsed time, so that a clock that wraps does not end the repeat.
            const int64_t elapsed = static_cast<uint32_t>(now - pressTime);
            state = elapsed > repeatDelay_ ? KEY_REPEATING : KEY_HELD;
        }
    } else {
        // Only a key that was down reports a release; a released key goes up on the next frame.
        state = (state == KEY_PRESSED || state == KEY_HELD || state == KEY_REPEATING) ? KEY_RELEASED : KEY_UP;
    }
}

bool CInputBase::askBaseKey(int key, unsigned mask, bool consumesWheel) {
    if (key < 0 || key >= BASE_KEY_COUNT) return false;
    int& state = keyStates_[key];
    const bool answer = inStates(state, mask);
    // isUpEdge passes false, but a wheel key is never in the released state anyway.
    if (answer && consumesWheel && (key == KEY_WHEEL_UP || key == KEY_WHEEL_DOWN)) state = KEY_UP;
    return answer;
}

bool CInputBase::isPush(int key) { return askBaseKey(key, PUSH_STATES, true); }
bool CInputBase::isDown(int key) { return askBaseKey(key, DOWN_STATES, true); }
bool CInputBase::isDownEdge(int key) { return askBaseKey(key, DOWN_EDGE_STATES, true); }
bool CInputBase::isUpEdge(int key) { return askBaseKey(key, UP_EDGE_STATES, false); }

bool CInputBase::isMouseInRect(const IRect& rect) {
    const CPoint point = getMousePoint();
    return point.getX() >= rect.getX() && point.getX() <= rect.getRight() && point.getY() >= rect.getY() &&
           point.getY() <= rect.getBottom();
}

bool CInputBase::isMouseInClient() { return false; }

CPoint CInputBase::getMousePoint() { return mousePoint_; }
CPoint CInputBase::getRawMousePoint() { return rawMousePoint_; }
int CInputBase::getRepeatDelay() { return repeatDelay_; }
float CInputBase::getScale() { return scale_; }
float CInputBase::getOffsetX() { return offsetX_; }
float CInputBase::getOffsetY() { return offsetY_; }
void CInputBase::setRepeatDelay(int ms) { repeatDelay_ = ms; }
void CInputBase::setScale(float scale) { scale_ = scale; }

void CInputBase::setOffset(float x, float y) {
    offsetX_ = x;
    offsetY_ = y;
}

void CInputBase::beginEmulation() {
    // A gesture that begins while suspended stays taken for all of its events.
    emulationTaken_ = suspended_;
    if (emulationTaken_) return;
    reset();
    emulationCounter_ = -1;
}

void CInputBase::queueKey(int key, bool down) {
    if (emulationTaken_ || key < 0 || key >= BASE_KEY_COUNT) return;
    CStateQueue& queue = emulatedStates_[key];
    if (down) {
        queue.push_back(KEY_PRESSED);
        queue.push_back(KEY_HELD);
    } else {
        queue.push_back(KEY_RELEASED);
        queue.push_back(KEY_UP);
    }
}

void CInputBase::queueKeyClick(int key) {
    if (emulationTaken_ || key < 0 || key >= BASE_KEY_COUNT) return;
    CStateQueue& queue = emulatedStates_[key];
    queue.push_back(KEY_PRESSED);
    queue.push_back(KEY_RELEASED);
    queue.push_back(KEY_UP);
}

void CInputBase::queueKeyRelease(int key) {
    if (emulationTaken_ || key < 0 || key >= BASE_KEY_COUNT) return;
    emulatedStates_[key].clear();
    emulatedStates_[key].push_back(KEY_UP);
}

CPoint CInputBase::toGamePoint(const IPoint& client, float scale, float offsetX, float offsetY) {
    // Example: client x 100, offset 20, scale 0.5 gives (100 - 20) x 0.5 = 40.
    return CPoint(roundToInt((static_cast<float>(client.getX()) - offsetX) * scale),
                  roundToInt((static_cast<float>(client.getY()) - offsetY) * scale));
}

void CInputBase::setMousePoint(const IPoint& point) {
    if (!emulationTaken_) placeMousePoint(point);
}

void CInputBase::placeMousePoint(const IPoint& point) {
    rawMousePoint_ = CPoint(point.getX(), point.getY());
    mousePoint_ = toGamePoint(point, scale_, offsetX_, offsetY_);
}

void CInputBase::endEmulation() {
    if (emulationTaken_) return;
    size_t longest = 0;
    for (const CStateQueue& queue : emulatedStates_) longest = std::max(longest, queue.size());
    // Example: a queued click (3 states) after an open gesture (-1) gives 4 frames. The fourth
    // plays nothing but still holds the devices off. The cap keeps the count inside int.
    emulationCounter_ =
        std::max(static_cast<int>(std::min<size_t>(longest, 1u << 30)), emulationCounter_) + 1;
}

void CInputBase::setWheel(bool up) {
    // setWheel clears the flag so a fresh notch gets its full frame even if an older notch was
    // marked.
    if (suspended_) return;
    keyStates_[up ? KEY_WHEEL_UP : KEY_WHEEL_DOWN] = KEY_PRESSED;
    wheelNotchHadFrame_[up ? 0 : 1] = false;
}

int CInputBase::getKeyState(int key) const {
    return key >= 0 && key < BASE_KEY_COUNT ? keyStates_[key] : KEY_UP;
}

}  // namespace velorin
