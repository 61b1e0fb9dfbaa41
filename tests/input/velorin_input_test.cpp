// The engine's input with its one-frame overrides, and the engine's key configuration: the built-in
// bindings, the Alt+Enter rule and the saved form.
#include "script/core/velorin_input.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/serializer.h"
#include "input_fixture.h"
#include "script/core_fixture.h"

namespace velorin::testing {
namespace {

using CVelorinInput = CVelorin::CVelorinInput;
using CVelorinKeyConfig = CVelorin::CVelorinKeyConfig;

using EngineInput = HeadlessInputTest;

TEST_F(EngineInput, AnOverrideAnswersItsOwnQueryForOneFrame) {
    CVelorinInput input(window);
    platform::headless::injectMouseMove(10, 10);
    platform::headless::injectMouseButton(0, true);
    input.update(later());
    ASSERT_EQ(answers(input, CInputBase::KEY_LBUTTON), "PDE");

    // Only the down-edge bit: the button now answers to that query alone.
    input.overrideKey(CInputBase::KEY_LBUTTON, CVelorinInput::OVERRIDE_DOWN_EDGE);
    EXPECT_EQ(input.getOverride(CInputBase::KEY_LBUTTON), 9);
    EXPECT_EQ(answers(input, CInputBase::KEY_LBUTTON), "E");
    EXPECT_FALSE(input.isDecide(CInputBase::KEY_LBUTTON));

    input.overrideKey(CInputBase::KEY_LBUTTON, CVelorinInput::OVERRIDE_REMOVE);
    EXPECT_EQ(answers(input, CInputBase::KEY_LBUTTON), "PDE");

    // The next frame answers from the devices again.
    input.overrideKey(CInputBase::KEY_LBUTTON,
                      CVelorinInput::OVERRIDE_DECIDE | CVelorinInput::OVERRIDE_UP_EDGE);
    EXPECT_EQ(answers(input, CInputBase::KEY_LBUTTON), "U");
    EXPECT_TRUE(input.isDecide(CInputBase::KEY_LBUTTON));
    input.update(later());
    EXPECT_EQ(input.getOverride(CInputBase::KEY_LBUTTON), 0);
    EXPECT_EQ(answers(input, CInputBase::KEY_LBUTTON), "D");
}

TEST_F(EngineInput, OverridingEveryKeySilencesTheDevicesAndLeavesWheelNotchesPending) {
    CVelorinInput input(window);
    platform::headless::injectKey('A', true);
    input.update(later());
    input.setWheel(true);
    // Present without any answer bit: every query says no.
    input.overrideAllKeys(CVelorinInput::OVERRIDE_PRESENT);
    for (int key : {int('A'), CInputBase::KEY_WHEEL_UP, CInputBase::KEY_COUNT - 1}) {
        EXPECT_EQ(answers(input, key), "-") << key;
        EXPECT_FALSE(input.isDecide(key)) << key;
    }
    // Keys outside the range take no override.
    input.overrideKey(-1, CVelorinInput::OVERRIDE_DOWN);
    input.overrideKey(CInputBase::KEY_COUNT, CVelorinInput::OVERRIDE_DOWN);
    EXPECT_FALSE(input.isDown(CInputBase::KEY_COUNT));

    input.update(later());
    EXPECT_TRUE(input.isDown(CInputBase::KEY_WHEEL_UP));
    EXPECT_TRUE(input.isDown('A'));
}

TEST_F(EngineInput, TheFirstEngineInputIsWhatLayersAsk) {
    ASSERT_EQ(ILayerInput::getInstance(), nullptr);
    {
        CVelorinInput input(window);
        ASSERT_EQ(ILayerInput::getInstance(), static_cast<ILayerInput*>(&input));
        {
            CVelorinInput second(window);
            EXPECT_EQ(ILayerInput::getInstance(), static_cast<ILayerInput*>(&input));
        }
        EXPECT_EQ(ILayerInput::getInstance(), static_cast<ILayerInput*>(&input));
        // Layers see the same answers as the engine, overrides included.
        input.setScale(2.0f);
        platform::headless::injectMouseMove(7, 9);
        input.update(later());
        input.overrideKey(CInputBase::KEY_LBUTTON, CVelorinInput::OVERRIDE_DECIDE);
        ILayerInput& layers = *ILayerInput::getInstance();
        EXPECT_EQ(layers.getRawMousePoint(), CPoint(7, 9));
        EXPECT_EQ(layers.getMousePoint(), CPoint(14, 18));
        EXPECT_TRUE(layers.isDecide(CInputBase::KEY_LBUTTON));
        EXPECT_FALSE(layers.isDown(CInputBase::KEY_LBUTTON));
    }
    EXPECT_EQ(ILayerInput::getInstance(), nullptr);
}

TEST(EngineKeyConfig, BuiltInBindings) {
    CVelorinKeyConfig config(std::make_shared<FakeInput>());
    struct Role {
        std::set<int32_t> keys;
        bool wheelUp;
        bool wheelDown;
    };
    const std::set<int32_t> anyKey = {1, 13, 2, 27, 32, 38, 40, 65, 16, 17};
    const Role roles[] = {
        {{1, 13}, false, true},                          // 0 click
        {{2, 27}, false, false},                         // 1
        {{2, 27}, false, false},                         // 2
        {{32}, false, false},                            // 3
        {anyKey, true, true},                            // 4
        {{38}, true, false},                             // 5
        {{2, 27}, false, false},                         // 6
        {{38}, true, false},                             // 7
        {{40}, false, true},                             // 8
        {{65}, false, false},                            // 9
        {anyKey, true, true},                            // 10
        {{2, 27, 32, 38, 40, 65, 16, 17}, true, false},  // 11
        {{16}, false, false},                            // 12
        {anyKey, true, true},                            // 13
        {{17}, false, false},                            // 14
        {{}, false, false},                              // 15
        {{}, false, false},                              // 16
    };
    for (int role = 0; role < 17; ++role) {
        SCOPED_TRACE(role);
        auto keys = config.getRoleKeys().find(role);
        EXPECT_EQ(keys == config.getRoleKeys().end() ? std::set<int32_t>() : keys->second, roles[role].keys);
        EXPECT_EQ(config.hasWheelUp(role), roles[role].wheelUp);
        EXPECT_EQ(config.hasWheelDown(role), roles[role].wheelDown);
    }
}

TEST(EngineKeyConfig, AltEnterNeverFiresARoleThatHoldsEnter) {
    auto keys = std::make_shared<FakeInput>();
    CVelorinKeyConfig config(keys);
    keys->decided = {13};
    EXPECT_TRUE(config.isDecide(0));
    keys->down = {18};
    EXPECT_FALSE(config.isDecide(0));
    EXPECT_FALSE(config.isDecide(4));
    // Holding Alt does not stop the other keys of the role, nor a role without Enter.
    keys->decided = {1};
    EXPECT_TRUE(config.isDecide(0));
    keys->decided = {27};
    EXPECT_TRUE(config.isDecide(1));
    // A role that Enter was bound to afterwards follows the rule too; a role without it does not.
    config.addKey(9, 13);
    keys->decided = {13};
    EXPECT_FALSE(config.isDecide(9));
    config.clearKeys(0);
    config.addKey(0, 1);
    keys->decided = {1, 13};
    EXPECT_TRUE(config.isDecide(0));
    // Held is not decided: Alt+Enter holds a role as usual.
    keys->down = {18, 13};
    EXPECT_TRUE(config.isDown(9));
}

TEST(EngineKeyConfig, ASavedConfigurationLoadsOverTheBuiltInOne) {
    auto keys = std::make_shared<FakeInput>();
    CVelorinKeyConfig saved(keys);
    saved.clearKeys(0);
    saved.addKey(0, 32);
    saved.clearKeys(5);  // its wheel binding goes too
    saved.addKey(15, 70);
    CSerializer writer;
    writer.save(saved);
    CSerializer reader;
    ASSERT_FALSE(reader.setBuffer(writer.finish()));

    CVelorinKeyConfig loaded(keys);
    ASSERT_FALSE(reader.load(loaded));
    EXPECT_EQ(loaded.getRoleKeys(), saved.getRoleKeys());
    // The wheel is not saved: the built-in wheel bindings are back.
    EXPECT_TRUE(loaded.hasWheelDown(0));
    EXPECT_TRUE(loaded.hasWheelUp(5));
    EXPECT_FALSE(saved.hasWheelUp(5));
}

}  // namespace
}  // namespace velorin::testing
