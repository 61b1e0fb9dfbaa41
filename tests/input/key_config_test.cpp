// CKeyConfig: roles over keys and the two wheel flags, asked of an input whose states the test sets.
#include "input/key_config.h"

#include <gtest/gtest.h>

#include "input/input_base.h"

namespace velorin {
namespace {

// An input without devices: the test sets key states directly; decide is the down edge.
class ScriptedInput : public CInputBase {
public:
    // A decide is only the down edge, with no repeat. set writes a key's state directly, with no
    // device behind it.
    bool isDecide(int key) override { return isDownEdge(key); }
    void set(int key, int state) { keyStates_[key] = state; }
};

constexpr int kWheelUp = CInputBase::KEY_WHEEL_UP;
constexpr int kWheelDown = CInputBase::KEY_WHEEL_DOWN;

// input is declared before config so that it exists when config is built from its address.
class KeyConfigTest : public ::testing::Test {
protected:
    ScriptedInput input;
    CKeyConfig config{&input};
};

TEST_F(KeyConfigTest, WheelKeysBecomeFlagsAndClearingForgetsEverything) {
    // Wheel keys become the role's two flags and are not added to its key set, so the set holds 13
    // alone.
    config.addKey(0, 13);
    config.addKey(0, kWheelUp);
    config.addKey(0, kWheelDown);
    EXPECT_EQ(config.getRoleKeys().at(0), (std::set<int32_t>{13}));
    EXPECT_TRUE(config.hasWheelUp(0));
    EXPECT_TRUE(config.hasWheelDown(0));

    config.clearKeys(0);
    // Clearing leaves an empty entry for the role, which at() can still read, and turns both flags
    // off.
    EXPECT_TRUE(config.getRoleKeys().at(0).empty());
    EXPECT_FALSE(config.hasWheelUp(0));
    EXPECT_FALSE(config.hasWheelDown(0));
    input.setWheel(true);
    input.set(13, CInputBase::KEY_PRESSED);
    // Neither key 13 nor the wheel notch fires the cleared role.
    EXPECT_FALSE(config.isDecide(0));
    EXPECT_FALSE(config.isDown(0));
    // The notch is still there for whoever asks next.
    EXPECT_TRUE(input.isDown(kWheelUp));
}

// A role fires when any of its keys does. isDown accepts a held key, but isDecide needs a press.
TEST_F(KeyConfigTest, ARoleFiresOnAnyOfItsKeys) {
    config.addKey(3, 40);
    config.addKey(3, 32);
    input.set(40, CInputBase::KEY_HELD);
    EXPECT_TRUE(config.isDown(3));
    EXPECT_FALSE(config.isDecide(3));
    input.set(32, CInputBase::KEY_PRESSED);
    EXPECT_TRUE(config.isDecide(3));
    // Never bound, or bound to numbers no key has.
    EXPECT_FALSE(config.isDown(4));
    // Key numbers outside the input's range, such as 400 or -3, never read as down.
    config.addKey(5, 400);
    config.addKey(5, -3);
    EXPECT_FALSE(config.isDown(5));
}

// Each wheel direction sets a notch. A role bound to both directions takes both notches in one
// ask.
TEST_F(KeyConfigTest, ARoleBoundToBothWheelDirectionsTakesBothNotches) {
    config.addKey(4, kWheelUp);
    config.addKey(4, kWheelDown);
    config.addKey(8, kWheelDown);
    input.setWheel(true);
    input.setWheel(false);
    EXPECT_TRUE(config.isDecide(4));
    // Role 4 already took the down notch, so role 8 finds none. A second ask of role 4 also finds
    // none, so the notches are used up.
    EXPECT_FALSE(config.isDecide(8));
    EXPECT_FALSE(config.isDecide(4));
}

// A notch goes to whichever role asks for it first, and isDown takes it just as isDecide does.
TEST_F(KeyConfigTest, WhicheverRoleIsAskedFirstTakesTheNotch) {
    config.addKey(5, kWheelUp);
    config.addKey(5, 38);
    config.addKey(7, kWheelUp);
    input.setWheel(true);
    EXPECT_TRUE(config.isDecide(7));
    // Role 5's other key, 38, was never set, so with the notch gone it does not fire.
    EXPECT_FALSE(config.isDecide(5));
    input.setWheel(true);
    EXPECT_TRUE(config.isDown(5));
    EXPECT_FALSE(config.isDown(7));
}

// Built with no input, the config never fires any role, whatever the keys are doing.
TEST_F(KeyConfigTest, WithoutAnInputNoRoleFires) {
    CKeyConfig lonely(nullptr);
    lonely.addKey(0, 13);
    input.set(13, CInputBase::KEY_PRESSED);
    EXPECT_FALSE(lonely.isDecide(0));
    EXPECT_FALSE(lonely.isDown(0));
}

TEST_F(KeyConfigTest, TheDefaultConstructionAsksTheProcessWideInput) {
    // The assertion checks that the fixture's input is the process-wide instance that the default
    // constructor reads.
    ASSERT_EQ(CInputBase::getInstance(), &input);
    CKeyConfig global;
    global.addKey(1, 27);
    input.set(27, CInputBase::KEY_PRESSED);
    EXPECT_TRUE(global.isDecide(1));
}

}  // namespace
}  // namespace velorin
