// The joystick of the running backend, the virtual one of the headless backend, and the conversions
// every device goes through.
#include "platform/window/joystick.h"

#include <algorithm>

#include "platform/backend.h"
#include "platform/platform.h"

namespace velorin::platform {
namespace {

constexpr int kRawMax = 32767;
constexpr int kRawMin = -32768;
// An axis resting further than half way from the middle rests at an end.
constexpr int kRestAtEnd = 16384;

struct VirtualJoystick {
    bool attached = false;
    JoystickState state;
};

VirtualJoystick& virtualJoystick() {
    static VirtualJoystick joystick;
    return joystick;
}

class HeadlessJoystick : public Joystick {
public:
    [[nodiscard]] Outcome read(JoystickState& state) override {
        const VirtualJoystick& device = virtualJoystick();
        if (!device.attached) return Outcome::failure();
        state = device.state;
        return Outcome::success();
    }
};

}  // namespace

std::unique_ptr<Joystick> openJoystick() {
    if (currentBackend() == Backend::Sdl) return detail::backend().openJoystick();
    if (!virtualJoystick().attached) return nullptr;
    return std::make_unique<HeadlessJoystick>();
}

int32_t normalizeAxis(int raw, int rest) {
    raw = std::clamp(raw, kRawMin, kRawMax);
    rest = std::clamp(rest, kRawMin, kRawMax);
    const int64_t max = JoystickState::AXIS_MAX;
    int64_t value = 0;
    if (rest <= -kRestAtEnd) {
        value = std::clamp<int64_t>((int64_t(raw) - rest) * max / (kRawMax - int64_t(rest)), 0, max);
    } else if (rest >= kRestAtEnd) {
        value = std::clamp<int64_t>(-(int64_t(rest) - raw) * max / (int64_t(rest) - kRawMin), -max, 0);
    } else {
        value = std::clamp<int64_t>(int64_t(raw) * max / kRawMax, -max, max);
    }
    return static_cast<int32_t>(value);
}

uint32_t hatAngle(unsigned directions) {
    // Opposite directions cancel each other.
    const int vertical = ((directions & HAT_DOWN) ? 1 : 0) - ((directions & HAT_UP) ? 1 : 0);
    const int horizontal = ((directions & HAT_RIGHT) ? 1 : 0) - ((directions & HAT_LEFT) ? 1 : 0);
    // Clockwise from up, in steps of 45 degrees, indexed by [vertical + 1][horizontal + 1].
    static constexpr uint32_t kAngles[3][3] = {
        {31500, 0, 4500},
        {27000, JoystickState::HAT_CENTRED, 9000},
        {22500, 18000, 13500},
    };
    return kAngles[vertical + 1][horizontal + 1];
}

namespace headless {

void attachJoystick() { virtualJoystick().attached = true; }

void detachJoystick() { virtualJoystick() = VirtualJoystick{}; }

void setJoystickState(const JoystickState& state) { virtualJoystick().state = state; }

}  // namespace headless

}  // namespace velorin::platform
