#pragma once
// What the engine core asks of the input subsystem: the per-frame key and mouse state, the key
// roles of the key configuration, and touch gestures.
#include <cstdint>

namespace velorin {

// The engine's input (key indices 0 to 319: Windows virtual-key codes, 1 and 2 the left and right
// mouse buttons, 136 and 137 the wheel up and down).
class IInput {
public:
    virtual ~IInput() = default;
    // Takes the frame's key and mouse state.
    virtual void update(uint32_t now) = 0;
    virtual bool isDown(int key) = 0;
    // True in the frame the key went down and in every frame it repeats.
    virtual bool isPush(int key) = 0;
    // The key's decide edge (its down edge, or its up edge while emulated key events are pending).
    virtual bool isDecide(int key) = 0;
    // One wheel notch up (true) or down, taken by the next update.
    virtual void setWheel(bool up) = 0;
    // The input dialog takes the keys and the mouse until the next update, which comes once it is
    // gone: nothing it took reaches the game then.
    virtual void suspend() = 0;
};

// Key roles: 0 click, 1 and 2 enter and leave right-click mode, 3 and 4 hide mode, 5 and 6 the
// backlog, 7 and 8 its pages, 9 to 11 auto mode on and off, 12 and 13 command skip, 14 control skip
// (held), 15 and 16 the avoid screen.
class IKeyConfig {
public:
    virtual ~IKeyConfig() = default;
    virtual bool isDecide(int role) = 0;
    virtual bool isDown(int role) = 0;
};

class ITouch {
public:
    virtual ~ITouch() = default;
    // The per-frame step, before the input's.
    virtual void update() = 0;
    // The long press that clicks the auto-mode key.
    virtual void setLongPressEnabled(bool enabled) = 0;
    // True when the system's touch functions were found.
    virtual bool isAvailable() const = 0;
};

}  // namespace velorin
