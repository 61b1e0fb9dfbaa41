// A joystick read through SDL, mapped onto the fixed layout of JoystickState: SDL's axes in their
// order as X, Y, Z, Rx, Ry, Rz and the two sliders, its first 32 buttons and first four hats.
#include "platform/sdl/sdl_joystick.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/backend.h"
#include "platform/sdl/sdl_start.h"

namespace velorin::platform::detail {
namespace {

class SdlJoystick : public Joystick {
public:
    SdlJoystick() { open(); }

    ~SdlJoystick() override {
        close();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    bool isOpen() const { return joystick_ != nullptr; }

    [[nodiscard]] Outcome read(JoystickState& state) override {
        SDL_JoystickUpdate();
        if (!alive() || !SDL_JoystickGetAttached(joystick_)) {
            // Unplugged: the device is looked for again, and this frame reports nothing.
            close();
            open();
            return Outcome::failure();
        }
        const int buttons = std::min(SDL_JoystickNumButtons(joystick_), JoystickState::BUTTON_COUNT);
        for (int i = 0; i < buttons; ++i) state.buttons[i] = SDL_JoystickGetButton(joystick_, i) ? 0x80 : 0;
        const int axes = std::min(SDL_JoystickNumAxes(joystick_), JoystickState::AXIS_COUNT);
        for (int i = 0; i < axes; ++i) {
            learnRest(i);
            state.axes[i] = normalizeAxis(SDL_JoystickGetAxis(joystick_, i), rests_[i]);
        }
        const int hats = std::min(SDL_JoystickNumHats(joystick_), JoystickState::HAT_COUNT);
        for (int i = 0; i < hats; ++i) state.hats[i] = hatAngle(SDL_JoystickGetHat(joystick_, i));
        return Outcome::success();
    }

private:
    // The first device that opens; one that cannot be opened lets the search go on.
    void open() {
        const int count = SDL_NumJoysticks();
        for (int index = 0; index < count && !joystick_; ++index) joystick_ = SDL_JoystickOpen(index);
        if (!joystick_) return;
        instance_ = SDL_JoystickInstanceID(joystick_);
        rests_.fill(0);
        restKnown_.fill(false);
    }

    // Where an axis rests decides how it is read. A device tells it with its first report, which
    // may come after the device opened; until then the axis counts as resting in the middle.
    void learnRest(int axis) {
        if (restKnown_[axis]) return;
        Sint16 rest = 0;
        if (!SDL_JoystickGetAxisInitialState(joystick_, axis, &rest)) return;
        rests_[axis] = rest;
        restKnown_[axis] = true;
    }

    // SDL closes every device when its joystick subsystem stops; the pointer is then stale.
    bool alive() const { return joystick_ && SDL_JoystickFromInstanceID(instance_) == joystick_; }

    void close() {
        if (alive()) SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
    }

    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID instance_ = -1;
    std::array<int, JoystickState::AXIS_COUNT> rests_{};
    std::array<bool, JoystickState::AXIS_COUNT> restKnown_{};
};

}  // namespace

std::unique_ptr<Joystick> openSdlJoystick() {
    if (startSdlSubsystem(SDL_INIT_JOYSTICK).failed()) {
        diagnostic(std::string("SDL joystick support cannot start: ") + SDL_GetError());
        return nullptr;
    }
    auto joystick = std::make_unique<SdlJoystick>();
    if (!joystick->isOpen()) return nullptr;  // its destructor stops the subsystem again
    return joystick;
}

}  // namespace velorin::platform::detail
