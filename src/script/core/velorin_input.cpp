// CVelorin::CVelorinInput and CVelorin::CVelorinKeyConfig.
#include "script/core/velorin_input.h"

#include <initializer_list>

namespace velorin {

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyAlt = 18;

}  // namespace

CVelorin::CVelorinInput::CVelorinInput(platform::HWND window) : CInput(window) {
    if (CInputBase::getInstance() == this) ILayerInput::setInstance(this);
}

CVelorin::CVelorinInput::~CVelorinInput() {
    if (ILayerInput::getInstance() == this) ILayerInput::setInstance(nullptr);
}

void CVelorin::CVelorinInput::update(uint32_t now) {
    CInput::update(now);
    overrides_.fill(0);
}

template <class Query>
bool CVelorin::CVelorinInput::answer(int key, int bit, Query devices) {
    if (key < 0 || key >= KEY_COUNT || overrides_[key] == 0) return devices();
    return (overrides_[key] & bit) != 0;
}

bool CVelorin::CVelorinInput::isPush(int key) {
    return answer(key, OVERRIDE_PUSH, [&] { return CInput::isPush(key); });
}

bool CVelorin::CVelorinInput::isDown(int key) {
    return answer(key, OVERRIDE_DOWN, [&] { return CInput::isDown(key); });
}

bool CVelorin::CVelorinInput::isDownEdge(int key) {
    return answer(key, OVERRIDE_DOWN_EDGE, [&] { return CInput::isDownEdge(key); });
}

bool CVelorin::CVelorinInput::isUpEdge(int key) {
    return answer(key, OVERRIDE_UP_EDGE, [&] { return CInput::isUpEdge(key); });
}

bool CVelorin::CVelorinInput::isDecide(int key) {
    return answer(key, OVERRIDE_DECIDE, [&] { return CInput::isDecide(key); });
}

void CVelorin::CVelorinInput::overrideKey(int key, int status) {
    if (key < 0 || key >= KEY_COUNT) return;
    overrides_[key] =
        status == OVERRIDE_REMOVE ? 0 : static_cast<uint8_t>((status & 0x3F) | OVERRIDE_PRESENT);
}

void CVelorin::CVelorinInput::overrideAllKeys(int status) {
    for (int key = 0; key < KEY_COUNT; ++key) overrideKey(key, status);
}

int CVelorin::CVelorinInput::getOverride(int key) const {
    return key >= 0 && key < KEY_COUNT ? overrides_[key] : 0;
}

CVelorin::CVelorinKeyConfig::CVelorinKeyConfig(std::shared_ptr<IInput> input)
    : CKeyConfig(nullptr), input_(std::move(input)) {
    // Keys: 1 left button, 2 right button, 13 Enter, 16 Shift, 17 Ctrl, 27 Esc, 32 Space, 38 Up,
    // 40 Down, 65 'A', 136 wheel up, 137 wheel down.
    const std::initializer_list<int> anyKey = {1, 137, 13, 2, 27, 32, 136, 38, 40, 65, 16, 17};
    const std::initializer_list<int> anyKeyButClick = {2, 27, 32, 136, 38, 40, 65, 16, 17};
    const std::initializer_list<int> cancel = {2, 27};
    const std::initializer_list<int> pageBack = {136, 38};
    const std::initializer_list<std::initializer_list<int>> roles = {
        {1, 137, 13},    // 0 click
        cancel,          // 1 enter the right-click routine
        cancel,          // 2 leave it
        {32},            // 3 hide the message layers
        anyKey,          // 4 show them again
        pageBack,        // 5 open the backlog
        cancel,          // 6 close it
        pageBack,        // 7 backlog page back
        {137, 40},       // 8 backlog page forward
        {65},            // 9 auto mode on
        anyKey,          // 10 auto mode off (stop by click)
        anyKeyButClick,  // 11 auto mode off (no stop by click)
        {16},            // 12 command skip on
        anyKey,          // 13 command skip off
        {17},            // 14 control skip while held
    };
    int role = 0;
    for (const auto& keys : roles) {
        for (int key : keys) addKey(role, key);
        ++role;
    }
}

bool CVelorin::CVelorinKeyConfig::isDecide(int role) {
    if (!CKeyConfig::isDecide(role)) return false;
    auto keys = getRoleKeys().find(role);
    const bool holdsEnter = keys != getRoleKeys().end() && keys->second.count(kKeyEnter) > 0;
    return !(holdsEnter && isKeyDown(kKeyAlt) && isKeyDecide(kKeyEnter));
}

}  // namespace velorin
