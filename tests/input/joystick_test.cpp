// The joystick as keys 256..319: buttons, axis directions, hat directions, the conversions of device
// values, and the device read once per frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include "input/input.h"
#include "input_fixture.h"
#include "platform/sdl/sdl_joystick.h"

namespace velorin::testing {
namespace {

using platform::JoystickState;

// Each axis key is down when its axis reaches 500 in the key's direction, and not at 499. All the
// other axis keys, including the opposite direction of the same axis, stay up.
TEST(JoystickKeys, AxisKeysFollowTheirAxisAndDirection) {
    // Key, axis, direction of the axis keys 288..303.
    struct Case {
        int key;
        int axis;
        int sign;
    };
    // The order does not follow the axes: axes 0 and 1 come first, as minus, minus, plus, plus;
    // then axis 2 as minus and plus; then axes 3 and 4 in the same interleaved way; then axes 5, 6
    // and 7 as minus and plus pairs.
    const Case cases[] = {{288, 0, -1}, {289, 1, -1}, {290, 0, 1},  {291, 1, 1}, {292, 2, -1}, {293, 2, 1},
                          {294, 3, -1}, {295, 4, -1}, {296, 3, 1},  {297, 4, 1}, {298, 5, -1}, {299, 5, 1},
                          {300, 6, -1}, {301, 6, 1},  {302, 7, -1}, {303, 7, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        JoystickState state;
        state.axes[c.axis] = 499 * c.sign;
        EXPECT_FALSE(CInput::isJoystickKeyDown(state, c.key));
        state.axes[c.axis] = 500 * c.sign;
        EXPECT_TRUE(CInput::isJoystickKeyDown(state, c.key));
        // Every other axis key stays quiet.
        for (int other = CInputBase::KEY_JOYSTICK_AXIS; other < CInputBase::KEY_JOYSTICK_HAT; ++other) {
            if (other == c.key) continue;
            EXPECT_FALSE(CInput::isJoystickKeyDown(state, other)) << other;
        }
    }
}

// Angles go in steps of 4500 for each eighth of a turn. Each direction covers a quarter turn
// centred on it: up takes 31500 to 4499 (wrapping round), right takes 4500 to 13499, down takes
// 13500 to 22499, and left takes 22500 to 31499.
TEST(JoystickKeys, HatAnglesChooseOneDirection) {
    // Hat 1's keys are 308 left, 309 up, 310 right, 311 down.
    struct Case {
        uint32_t angle;
        int key;  // the one key down, or 0 for none
    };
    // The lower bound of each band belongs to the band that follows it clockwise, so 4500 is
    // right, not up.
    const Case cases[] = {{0, 309},
                          {4499, 309},
                          {4500, 310},
                          {13499, 310},
                          {13500, 311},
                          {22499, 311},
                          {22500, 308},
                          {31499, 308},
                          {31500, 309},
                          {35999, 309},
                          {JoystickState::HAT_CENTRED, 0},
                          {0x0001FFFF, 0}};
    // Every hat key is checked, hat 0's included. Hat 0 is left at its default state and must give
    // no key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        JoystickState state;
        state.hats[1] = c.angle;
        // Only the chosen key may be down. An angle past 35999, or centred, leaves every hat key
        // up.
        for (int key = CInputBase::KEY_JOYSTICK_HAT; key < CInputBase::KEY_COUNT; ++key)
            EXPECT_EQ(CInput::isJoystickKeyDown(state, key), key == c.key) << key;
    }
}

// Buttons 0 to 31 are keys 256 to 287. A button is down only when bit 0x80 of its byte is set, so
// 0x7F reads as up. Numbers outside the button keys never come from a button.
TEST(JoystickKeys, ButtonsAreDownOnTheirHighBit) {
    JoystickState state;
    state.buttons[0] = 0x80;
    state.buttons[31] = 0xFF;
    state.buttons[5] = 0x7F;
    EXPECT_TRUE(CInput::isJoystickKeyDown(state, 256));
    EXPECT_TRUE(CInput::isJoystickKeyDown(state, 287));
    EXPECT_FALSE(CInput::isJoystickKeyDown(state, 261));
    EXPECT_FALSE(CInput::isJoystickKeyDown(state, 255));
    EXPECT_FALSE(CInput::isJoystickKeyDown(state, 320));
}

// Raw values run from -32768 to 32767 and are mapped to -1000 to 1000 around the axis's rest. An
// axis resting near the middle counts from 0. One resting at an end counts the whole range from
// that end, so it reads 0 at rest.
TEST(JoystickDevice, AxesThatRestAtAnEndReadZeroAtRest) {
    struct Case {
        int raw;
        int rest;
        int32_t expected;
    };
    // With rest -32768, a raw value of 0 is half the span, which gives 500. With rest -200 the
    // axis still counts from the middle, so 16384 gives 500.
    const Case cases[] = {
        // A stick resting in the middle.
        {0, 0, 0},
        {32767, 0, 1000},
        {-32768, 0, -1000},
        {16384, -200, 500},
        // A trigger resting at the bottom: released 0, fully pressed 1000, half way 500.
        {-32768, -32768, 0},
        {32767, -32768, 1000},
        {0, -32768, 500},
        // One resting at the top counts downwards.
        {32767, 32767, 0},
        {-32768, 32767, -1000},
        // Values beyond the device range are held inside it.
        {-40000, -32768, 0},
    };
    // -40000 is first held at -32768, which is the trigger's rest, so it reads 0.
    for (const Case& c : cases) {
        EXPECT_EQ(platform::normalizeAxis(c.raw, c.rest), c.expected) << c.raw << " rest " << c.rest;
    }
}

// Each direction bit, or each pair of adjacent bits, becomes an angle counted clockwise from up.
// Opposite bits cancel: up with down is centred, and adding left leaves only left, 27000.
TEST(JoystickDevice, HatDirectionBitsBecomeAngles) {
    using namespace platform;
    EXPECT_EQ(hatAngle(0), JoystickState::HAT_CENTRED);
    EXPECT_EQ(hatAngle(HAT_UP), 0u);
    EXPECT_EQ(hatAngle(HAT_UP | HAT_RIGHT), 4500u);
    EXPECT_EQ(hatAngle(HAT_RIGHT), 9000u);
    EXPECT_EQ(hatAngle(HAT_DOWN | HAT_RIGHT), 13500u);
    EXPECT_EQ(hatAngle(HAT_DOWN), 18000u);
    EXPECT_EQ(hatAngle(HAT_DOWN | HAT_LEFT), 22500u);
    EXPECT_EQ(hatAngle(HAT_LEFT), 27000u);
    EXPECT_EQ(hatAngle(HAT_UP | HAT_LEFT), 31500u);
    EXPECT_EQ(hatAngle(HAT_UP | HAT_DOWN), JoystickState::HAT_CENTRED);
    EXPECT_EQ(hatAngle(HAT_UP | HAT_DOWN | HAT_LEFT), 27000u);
}

using JoystickInput = HeadlessInputTest;

// The joystick is attached before CInput is built, because the device is opened only at
// construction. Axis 0 at -600 is past 500 to the left, which is key 288, and button 2 is key 258.
TEST_F(JoystickInput, DeviceStateBecomesKeysWithEdgesAndRepeat) {
    platform::headless::attachJoystick();
    CInput input(window);
    ASSERT_TRUE(input.hasJoystick());

    JoystickState state;
    state.axes[0] = -600;  // X left: key 288
    state.buttons[2] = 0x80;
    platform::headless::setJoystickState(state);
    input.update(later());
    // A key that is not touched answers "-", as 290 does here.
    EXPECT_EQ(answers(input, 288), "PDE");
    EXPECT_EQ(answers(input, 258), "PDE");
    EXPECT_EQ(answers(input, 290), "-");
    // After the first update, 31 more show the key held only. The next update marks a press again,
    // which is the key's repeat.
    for (int i = 0; i < 31; ++i) input.update(later());
    EXPECT_EQ(answers(input, 288), "D");
    input.update(later());
    EXPECT_EQ(answers(input, 288), "PD");

    state.axes[0] = 0;
    platform::headless::setJoystickState(state);
    // Once the axis is back at rest, 288 answers "U" on its release update. Button 2 is still
    // held, but it gives no decide on this update.
    input.update(later());
    EXPECT_EQ(answers(input, 288), "U");
    EXPECT_FALSE(input.isDecide(258));

    // A failed read leaves every joystick key as it was, edges included.
    platform::headless::detachJoystick();
    // With the device gone the read fails, and 288 keeps the answers it had instead of being read
    // as released.
    input.update(later());
    EXPECT_EQ(answers(input, 288), "U");
    EXPECT_EQ(answers(input, 258), "PD");
}

// A device attached after construction is never opened, so its button gives no key.
TEST_F(JoystickInput, NoDeviceMeansNoJoystickKeys) {
    CInput input(window);
    EXPECT_FALSE(input.hasJoystick());
    platform::headless::attachJoystick();
    JoystickState state;
    state.buttons[0] = 0x80;
    platform::headless::setJoystickState(state);
    input.update(later());
    // Opened at construction only.
    EXPECT_EQ(answers(input, 256), "-");
}

// SDL's virtual joystick stands in for a device; SDL's joystick support needs no display.
class SdlJoystickTest : public ::testing::Test {
protected:
    // A virtual device with 6 axes, 4 buttons and 1 hat is attached and opened, so the test can
    // set its values directly.
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 4, 1);
        ASSERT_GE(index_, 0) << SDL_GetError();
        device_ = SDL_JoystickOpen(index_);
        ASSERT_NE(device_, nullptr) << SDL_GetError();
    }
    // Only what the test still holds is closed or detached. A test that unplugs the device itself
    // clears these first.
    void TearDown() override {
        if (device_) SDL_JoystickClose(device_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // -1 and null mean there is nothing to release.
    int index_ = -1;
    SDL_Joystick* device_ = nullptr;
};

// openSdlJoystick opens the attached virtual device, and each read maps its values onto
// JoystickState.
TEST_F(SdlJoystickTest, TriggersRestAtZeroAndTheRestMapsOntoTheFixedLayout) {
    auto joystick = platform::detail::openSdlJoystick();
    ASSERT_NE(joystick, nullptr);
    // A pad's triggers (SDL's axes 4 and 5 here) rest at the bottom of their range.
    JoystickState state;
    // At rest, the trigger axes read 0 and no joystick key is down.
    ASSERT_TRUE(joystick->read(state).ok());
    EXPECT_EQ(state.axes[4], 0);
    EXPECT_EQ(state.axes[5], 0);
    for (int key = CInputBase::KEY_JOYSTICK_BUTTON; key < CInputBase::KEY_COUNT; ++key)
        EXPECT_FALSE(CInput::isJoystickKeyDown(state, key)) << key;

    SDL_JoystickSetVirtualAxis(device_, 0, -32768);
    SDL_JoystickSetVirtualAxis(device_, 5, 32767);
    SDL_JoystickSetVirtualButton(device_, 3, 1);
    SDL_JoystickSetVirtualHat(device_, 0, SDL_HAT_RIGHTUP);
    ASSERT_TRUE(joystick->read(state).ok());
    // Axis 0 at -32768 gives -1000, which is key 288. Axis 5 at 32767 gives 1000, which is key
    // 299.
    EXPECT_EQ(state.axes[0], -1000);
    EXPECT_EQ(state.axes[5], 1000);
    EXPECT_EQ(state.buttons[3], 0x80);
    EXPECT_EQ(state.buttons[0], 0);
    // SDL's right-up becomes 4500. The device has only one hat, so hat 1 reads centred.
    EXPECT_EQ(state.hats[0], 4500u);
    EXPECT_EQ(state.hats[1], JoystickState::HAT_CENTRED);
    EXPECT_TRUE(CInput::isJoystickKeyDown(state, 288));
    EXPECT_TRUE(CInput::isJoystickKeyDown(state, 299));

    // Unplugged: reads fail and leave the state alone.
    SDL_JoystickClose(device_);
    // These are cleared so TearDown does not close or detach the device a second time.
    device_ = nullptr;
    SDL_JoystickDetachVirtual(index_);
    index_ = -1;
    const JoystickState before = state;
    // A read that fails leaves the state it was given unchanged.
    EXPECT_TRUE(joystick->read(state).failed());
    EXPECT_EQ(state.axes, before.axes);
}

}  // namespace
}  // namespace velorin::testing
