/*
 * Maps key roles to their bound keys and wheel directions, and answers role queries by asking the
 * input about each binding. addKey and clearKeys fill the tables. isDown and isDecide both go
 * through ask, which checks the wheel flags first and then the role's key set, always through the
 * overridable isKeyDown and isKeyDecide.
 */
#include "input/key_config.h"

#include "input/input_base.h"

namespace velorin {

namespace {

// find is used instead of operator[] so that a const lookup adds no entry; a role that never got a
// flag counts as false.
bool flagOf(const std::map<int32_t, bool>& flags, int role) {
    auto found = flags.find(role);
    return found != flags.end() && found->second;
}

}  // namespace

CKeyConfig::CKeyConfig() : CKeyConfig(CInputBase::getInstance()) {}

CKeyConfig::CKeyConfig(CInputBase* input) : input_(input) {}

void CKeyConfig::addKey(int role, int key) {
    // The wheel keys never enter keys_, so getRoleKeys lists only the other keys.
    if (key == CInputBase::KEY_WHEEL_UP) {
        wheelUp_[role] = true;
    } else if (key == CInputBase::KEY_WHEEL_DOWN) {
        wheelDown_[role] = true;
    } else {
        keys_[role].insert(key);
    }
}

void CKeyConfig::clearKeys(int role) {
    keys_[role].clear();
    wheelUp_[role] = false;
    wheelDown_[role] = false;
}

bool CKeyConfig::hasWheelUp(int role) const { return flagOf(wheelUp_, role); }
bool CKeyConfig::hasWheelDown(int role) const { return flagOf(wheelDown_, role); }

bool CKeyConfig::isKeyDown(int key) { return input_ && input_->isDown(key); }
bool CKeyConfig::isKeyDecide(int key) { return input_ && input_->isDecide(key); }

bool CKeyConfig::ask(int role, bool decide) {
    auto query = [&](int key) { return decide ? isKeyDecide(key) : isKeyDown(key); };
    // Both directions are asked before either answer counts: a role bound to both takes both notches.
    const bool wheelUp = hasWheelUp(role) && query(CInputBase::KEY_WHEEL_UP);
    const bool wheelDown = hasWheelDown(role) && query(CInputBase::KEY_WHEEL_DOWN);
    if (wheelUp || wheelDown) return true;
    // find is used instead of operator[] so that asking about an unbound role leaves keys_
    // unchanged.
    auto keys = keys_.find(role);
    if (keys == keys_.end()) return false;
    for (int32_t key : keys->second) {
        if (query(key)) return true;
    }
    return false;
}

bool CKeyConfig::isDown(int role) { return ask(role, false); }
bool CKeyConfig::isDecide(int role) { return ask(role, true); }

}  // namespace velorin
