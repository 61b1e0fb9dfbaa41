#pragma once
// The input used until the input subsystem lands: keys and mouse buttons polled once per frame from
// the platform's key state, wheel notches as keys 136 and 137, the default key roles, no touch.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "script/services/input_services.h"

namespace velorin {

class CMinimalInput : public IInput {
public:
    static constexpr int KEY_COUNT = 320;
    static constexpr int KEY_WHEEL_UP = 136;
    static constexpr int KEY_WHEEL_DOWN = 137;

    void update(uint32_t now) override;
    bool isDown(int key) override { return valid(key) && down_[key]; }
    // No key repeat: a push is the down edge.
    bool isPush(int key) override { return isDecide(key); }
    bool isDecide(int key) override { return valid(key) && down_[key] && !previous_[key]; }
    void setWheel(bool up) override { (up ? wheelUp_ : wheelDown_) = true; }

private:
    static bool valid(int key) { return key >= 0 && key < KEY_COUNT; }

    std::array<bool, KEY_COUNT> down_{};
    std::array<bool, KEY_COUNT> previous_{};
    bool wheelUp_ = false;
    bool wheelDown_ = false;
};

// The built-in role table: each role's keys, the wheel keys among them.
class CMinimalKeyConfig : public IKeyConfig {
public:
    explicit CMinimalKeyConfig(std::shared_ptr<IInput> input);

    bool isDecide(int role) override;
    bool isDown(int role) override;

private:
    bool ask(int role, bool decide);

    std::shared_ptr<IInput> input_;
    std::map<int, std::set<int>> keys_;
};

class CMinimalTouch : public ITouch {
public:
    void update() override {}
    void setLongPressEnabled(bool) override {}
    bool isAvailable() const override { return false; }
};

}  // namespace velorin
