#include "input/input.h"

#include <cmath>

namespace velorin {

using namespace platform;

namespace {

// The axis and the direction (-1 or 1) of each joystick axis key, from key 288 on.
struct AxisKey {
    int axis;
    int sign;
};
constexpr AxisKey kAxisKeys[] = {
    {0, -1}, {1, -1}, {0, 1}, {1, 1},  // X-, Y-, X+, Y+
    {2, -1}, {2, 1},                   // Z
    {3, -1}, {4, -1}, {3, 1}, {4, 1},  // Rx-, Ry-, Rx+, Ry+
    {5, -1}, {5, 1},                   // Rz
    {6, -1}, {6, 1},                   // slider 0
    {7, -1}, {7, 1},                   // slider 1
};

constexpr int kHatLeft = 0;
constexpr int kHatUp = 1;
constexpr int kHatRight = 2;
constexpr int kHatDown = 3;

bool hatPoints(uint32_t angle, int direction) {
    if ((angle & 0xFFFF) == 0xFFFF) return false;  // centred
    switch (direction) {
        case kHatLeft:
            return angle >= 22500 && angle < 31500;
        case kHatUp:
            return angle >= 31500 || angle < 4500;
        case kHatRight:
            return angle >= 4500 && angle < 13500;
        case kHatDown:
            return angle >= 13500 && angle < 22500;
        default:
            return false;
    }
}

// A client coordinate for a logical one, or false when the transform cannot give one.
bool toClient(int logical, float scale, float offset, LONG& client) {
    const double value = std::floor(static_cast<double>(static_cast<float>(logical) / scale + offset));
    if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0) return false;
    client = static_cast<LONG>(value);
    return true;
}

}  // namespace

CInput::CInput(HWND window)
    : window_(window), swappedButtons_(getSystemMetrics(SM_SWAPBUTTON) != 0), joystick_(openJoystick()) {}

void CInput::update(uint32_t now) {
    expireWheelNotches();
    const bool resuming = resume();
    // Emulated events stand in for the devices; the cursor is not read again either.
    if (playEmulation()) return;

    for (int key = 0; key < BASE_KEY_COUNT; ++key) {
        if (key == KEY_WHEEL_UP || key == KEY_WHEEL_DOWN) continue;
        int source = key;
        if (swappedButtons_ && key == KEY_LBUTTON) source = VK_RBUTTON;
        if (swappedButtons_ && key == KEY_RBUTTON) source = VK_LBUTTON;
        // The presses the platform kept for this reading were made on the suspending window.
        const bool taken = resuming && dropKeyPresses(source);
        // A press released before this frame still counts for it (a quick tap or click).
        pollKey(key, keyStates_[key], pressTimes_[key], sampleKeyDown(source), taken, resuming, now);
    }
    mouseRead_ = false;

    if (!joystick_) return;
    JoystickState state;
    // A failed read leaves the joystick keys as they were.
    if (joystick_->read(state).failed()) return;
    for (int i = 0; i < JOYSTICK_KEY_COUNT; ++i) {
        // The joystick keeps no presses: one down now that was up before the suspension came meanwhile.
        const bool taken = resuming && joystickStates_[i] == KEY_UP;
        pollKey(BASE_KEY_COUNT + i, joystickStates_[i], joystickPressTimes_[i],
                isJoystickKeyDown(state, BASE_KEY_COUNT + i), taken, resuming, now);
    }
}

void CInput::pollKey(int key, int& state, uint32_t& pressTime, bool down, bool taken, bool resuming,
                     uint32_t now) {
    if (taken && down) swallowed_.set(static_cast<size_t>(key));
    if (swallowed_.test(static_cast<size_t>(key))) {
        // Its release ends the press the window took, not one of the game's.
        if (!down) swallowed_.reset(static_cast<size_t>(key));
        state = KEY_UP;
        return;
    }
    if (resuming && !down) {
        state = KEY_UP;
        return;
    }
    advanceKey(state, pressTime, down, now);
}

void CInput::suspend() {
    CInputBase::suspend();
    for (int& state : joystickStates_) state = withoutEdge(state);
}

void CInput::reset() {
    CInputBase::reset();
    joystickStates_.fill(KEY_UP);
    joystickPressTimes_.fill(0);
}

bool CInput::isJoystickKeyDown(const JoystickState& state, int key) {
    if (key >= KEY_JOYSTICK_BUTTON && key < KEY_JOYSTICK_AXIS)
        return (state.buttons[key - KEY_JOYSTICK_BUTTON] & 0x80) != 0;
    if (key >= KEY_JOYSTICK_AXIS && key < KEY_JOYSTICK_HAT) {
        const AxisKey& axisKey = kAxisKeys[key - KEY_JOYSTICK_AXIS];
        const int32_t value = state.axes[axisKey.axis];
        return axisKey.sign < 0 ? value <= -AXIS_THRESHOLD : value >= AXIS_THRESHOLD;
    }
    if (key >= KEY_JOYSTICK_HAT && key < KEY_COUNT) {
        const int index = key - KEY_JOYSTICK_HAT;
        return hatPoints(state.hats[index / 4], index % 4);
    }
    return false;
}

bool CInput::isForeground() { return window_ && getForegroundWindow() == window_; }

bool CInput::ask(int key, unsigned mask, bool consumesWheel) {
    if (!isForeground()) return false;
    // Emulated buttons come from fingers on the window itself, which may park the point off screen.
    if ((key == KEY_LBUTTON || key == KEY_RBUTTON) && emulationCounter_ == 0 && !isMouseInClient())
        return false;
    if (key >= BASE_KEY_COUNT && key < KEY_COUNT)
        return inStates(joystickStates_[key - BASE_KEY_COUNT], mask);
    return askBaseKey(key, mask, consumesWheel);
}

bool CInput::isPush(int key) { return ask(key, PUSH_STATES, true); }
bool CInput::isDown(int key) { return ask(key, DOWN_STATES, true); }
bool CInput::isDownEdge(int key) { return ask(key, DOWN_EDGE_STATES, true); }
bool CInput::isUpEdge(int key) { return ask(key, UP_EDGE_STATES, false); }

bool CInput::isDecide(int key) {
    return emulationCounter_ != 0 ? CInput::isUpEdge(key) : CInput::isDownEdge(key);
}

bool CInput::isMouseInRect(const IRect& rect) {
    refreshMousePoint();
    return CInputBase::isMouseInRect(rect);
}

bool CInput::isMouseInClient() {
    refreshMousePoint();
    RECT client;
    // In the points the cursor has: a frame shown scaled has them in the frame, not the window.
    if (getClientInputRect(window_, client).failed()) return false;
    const CPoint& p = rawMousePoint_;
    return p.getX() >= client.left && p.getX() <= client.right && p.getY() >= client.top &&
           p.getY() <= client.bottom;
}

CPoint CInput::getMousePoint() {
    refreshMousePoint();
    return mousePoint_;
}

CPoint CInput::getRawMousePoint() {
    refreshMousePoint();
    return rawMousePoint_;
}

void CInput::setMousePoint(const IPoint& point) {
    if (emulationTaken_) return;
    CInputBase::setMousePoint(point);
    mouseRead_ = true;
}

void CInput::refreshMousePoint() {
    if (mouseRead_) return;
    POINT cursor;
    getCursorPos(cursor);
    // With the window gone the cursor has no client position: the last one stays.
    if (screenToClient(window_, cursor).failed()) return;
    placeMousePoint(CPoint(cursor.x, cursor.y));
    mouseRead_ = true;
}

void CInput::warpMouse(int x, int y) {
    POINT point;
    if (!toClient(x, scale_, offsetX_, point.x) || !toClient(y, scale_, offsetY_, point.y)) return;
    if (clientToScreen(window_, point).failed()) return;
    const int64_t width = getDeviceCaps(HORZRES);
    const int64_t height = getDeviceCaps(VERTRES);
    if (width <= 0 || height <= 0) return;
    // Absolute moves are given in 65536ths of the desktop.
    const int64_t dx = ((16777216 / width) * point.x) >> 8;
    const int64_t dy = ((16777216 / height) * point.y) >> 8;
    mouseEvent(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE, static_cast<LONG>(dx), static_cast<LONG>(dy), 0);
}

}  // namespace velorin
