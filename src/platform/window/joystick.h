#pragma once
// The first attached joystick, read once per frame by the engine's input. A read reports buttons,
// eight axes and four hats in one fixed layout, whatever the device: axes in -1000..1000 with 0 at
// rest, hats as an angle. The sdl backend reads a real device through SDL; the headless backend has
// no device unless a test attaches the virtual one below.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/outcome.h"

namespace velorin::platform {

struct JoystickState {
    static constexpr int BUTTON_COUNT = 32;
    // X, Y, Z, Rx, Ry, Rz, slider 0, slider 1.
    static constexpr int AXIS_COUNT = 8;
    static constexpr int HAT_COUNT = 4;
    static constexpr int32_t AXIS_MAX = 1000;
    // A hat angle whose low 16 bits are all set is centred.
    static constexpr uint32_t HAT_CENTRED = 0xFFFFFFFF;

    // 0x80 while the button is down.
    std::array<uint8_t, BUTTON_COUNT> buttons{};
    std::array<int32_t, AXIS_COUNT> axes{};
    // Hundredths of a degree clockwise from up (0 up, 9000 right, 18000 down, 27000 left).
    std::array<uint32_t, HAT_COUNT> hats{HAT_CENTRED, HAT_CENTRED, HAT_CENTRED, HAT_CENTRED};
};

class Joystick {
public:
    virtual ~Joystick() = default;
    // The device's state now. A failure (the device is gone or did not answer) leaves `state` alone. A device
    // that was unplugged is looked for again by later reads.
    [[nodiscard]] virtual Outcome read(JoystickState& state) = 0;
};

// The first attached joystick of the running backend, or null when there is none.
std::unique_ptr<Joystick> openJoystick();

// An axis value of a device (-32768..32767) in the engine's range, given where the axis rests. An
// axis that rests near the middle maps to -1000..1000 around 0. One that rests near an end, as a
// trigger does, counts from its rest position towards the other end only, so that released it reads
// 0 and fully pressed 1000 (-1000 for one resting at the top): it never reads as held while idle.
int32_t normalizeAxis(int raw, int rest);

// Hat directions as bits (a device reports diagonals as two bits).
constexpr unsigned HAT_UP = 1;
constexpr unsigned HAT_RIGHT = 2;
constexpr unsigned HAT_DOWN = 4;
constexpr unsigned HAT_LEFT = 8;
// The angle of a hat whose directions are the given bits; HAT_CENTRED for none or opposite bits.
uint32_t hatAngle(unsigned directions);

namespace headless {
// The virtual joystick of the headless backend: attached, it is the device openJoystick finds, and
// every read reports the last state set. Detached, reads fail (as an unplugged device does).
void attachJoystick();
void detachJoystick();
void setJoystickState(const JoystickState& state);
}  // namespace headless

}  // namespace velorin::platform
