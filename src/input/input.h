#pragma once
// CInput: the input of a game window. Once per frame it samples the keyboard and the mouse buttons
// through the platform's key state and the first joystick through the platform's joystick; the
// mouse position is read at most once per frame, at the first query that needs it.
//
// Every query answers false while the window is not in the foreground, and a mouse button answers
// false while the cursor is outside the client area.
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

#include "input/input_base.h"
#include "platform/window/joystick.h"
#include "platform/window/window.h"

namespace velorin {

class CInput : public CInputBase {
public:
    static constexpr int JOYSTICK_KEY_COUNT = KEY_COUNT - BASE_KEY_COUNT;
    // An axis counts as a direction from this far out of its 1000.
    static constexpr int32_t AXIS_THRESHOLD = 500;

    // Opens the first joystick; none is not an error.
    explicit CInput(platform::HWND window);

    // After a suspension, what the window took stays away from the game: a key pressed meanwhile
    // (a click on the dialog, its Enter) is held up until it is released, with no edge either way,
    // and a key released meanwhile goes up without a release edge.
    void update(uint32_t now) override;
    void suspend() override;
    void reset() override;
    bool isPush(int key) override;
    bool isDown(int key) override;
    bool isDownEdge(int key) override;
    bool isUpEdge(int key) override;
    bool isDecide(int key) override;
    bool isMouseInRect(const IRect& rect) override;
    // The raw point lies in the client rectangle, its right and bottom edges included.
    bool isMouseInClient() override;
    CPoint getMousePoint() override;
    CPoint getRawMousePoint() override;

    // Moves the system cursor to a point in the game's coordinates.
    void warpMouse(int x, int y);
    // A point set by touch gestures stands until the devices are read again.
    void setMousePoint(const IPoint& point) override;
    bool isForeground();
    bool hasJoystick() const { return joystick_ != nullptr; }
    platform::HWND getWindow() const { return window_; }

    // Whether joystick key 256..319 is down in a state the device reported: a button whose high bit is
    // set, an axis 500 or more from the centre in the key's direction, a hat pointing the key's way.
    static bool isJoystickKeyDown(const platform::JoystickState& state, int key);

protected:
    // Reads the cursor once per frame.
    void refreshMousePoint();

private:
    // The rules every query shares: foreground, mouse buttons inside the client area, the key range.
    bool ask(int key, unsigned mask, bool consumesWheel);
    // One frame of a polled key (0..319); `taken`: the key was pressed while the input was
    // suspended, `resuming`: the first update after a suspension.
    void pollKey(int key, int& state, uint32_t& pressTime, bool down, bool taken, bool resuming,
                 uint32_t now);

    platform::HWND window_;
    bool swappedButtons_;
    bool mouseRead_ = false;
    std::unique_ptr<platform::Joystick> joystick_;
    std::array<int, JOYSTICK_KEY_COUNT> joystickStates_{};
    std::array<uint32_t, JOYSTICK_KEY_COUNT> joystickPressTimes_{};
    // Keys pressed while the input was suspended and not released since: they read as up.
    std::bitset<KEY_COUNT> swallowed_;
};

}  // namespace velorin
