#include "script/services/minimal_input.h"

#include "platform/window.h"

namespace velorin {

namespace {
constexpr int kPolledKeys = 256;
constexpr int kKeyEnter = 13;
constexpr int kKeyAlt = 18;
}  // namespace

void CMinimalInput::update(uint32_t) {
    previous_ = down_;
    for (int key = 0; key < kPolledKeys; ++key) down_[key] = (platform::getAsyncKeyState(key) & 0x8000) != 0;
    // A notch is one press: down for one frame, then up again.
    down_[KEY_WHEEL_UP] = wheelUp_;
    down_[KEY_WHEEL_DOWN] = wheelDown_;
    wheelUp_ = wheelDown_ = false;
}

CMinimalKeyConfig::CMinimalKeyConfig(std::shared_ptr<IInput> input) : input_(std::move(input)) {
    const std::set<int> anyKey = {1, 137, 13, 2, 27, 32, 136, 38, 40, 65, 16, 17};
    keys_ = {
        {0, {1, 137, 13}}, {1, {2, 27}},   {2, {2, 27}}, {3, {32}},
        {4, anyKey},       {5, {136, 38}}, {6, {2, 27}}, {7, {136, 38}},
        {8, {137, 40}},    {9, {65}},      {10, anyKey}, {11, {2, 27, 32, 136, 38, 40, 65, 16, 17}},
        {12, {16}},        {13, anyKey},   {14, {17}},
    };
}

bool CMinimalKeyConfig::ask(int role, bool decide) {
    auto it = keys_.find(role);
    if (it == keys_.end() || !input_) return false;
    auto query = [&](int key) { return decide ? input_->isDecide(key) : input_->isDown(key); };
    // Both wheel keys are asked before either answer counts, so a role bound to both takes both
    // pending notches.
    const bool wheelUp = it->second.count(CMinimalInput::KEY_WHEEL_UP) && query(CMinimalInput::KEY_WHEEL_UP);
    const bool wheelDown =
        it->second.count(CMinimalInput::KEY_WHEEL_DOWN) && query(CMinimalInput::KEY_WHEEL_DOWN);
    bool hit = wheelUp || wheelDown;
    for (int key : it->second) {
        if (hit) break;
        if (key != CMinimalInput::KEY_WHEEL_UP && key != CMinimalInput::KEY_WHEEL_DOWN) hit = query(key);
    }
    // Alt+Enter switches the display; it never fires a role that Enter belongs to.
    if (hit && decide && it->second.count(kKeyEnter) && input_->isDown(kKeyAlt) &&
        input_->isDecide(kKeyEnter))
        return false;
    return hit;
}

bool CMinimalKeyConfig::isDecide(int role) { return ask(role, true); }
bool CMinimalKeyConfig::isDown(int role) { return ask(role, false); }

}  // namespace velorin
