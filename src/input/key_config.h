#pragma once
// CKeyConfig: the map from key roles (the click, entering the backlog, ...) to the keys bound to
// them. The engine asks for a role, never for a key: a role fires when any of its keys does.
//
// The wheel keys 136 and 137 are kept apart as two flags per role, so that a role asks both wheel
// directions before anything else and takes both pending notches when it is bound to both.
#include <cstdint>
#include <map>
#include <set>

namespace velorin {

class CInputBase;

class CKeyConfig {
public:
    using RoleKeys = std::map<int32_t, std::set<int32_t>>;

    // Asks the process-wide input (CInputBase::getInstance) as it is now.
    CKeyConfig();
    // Asks the given input (may be null: every role then stays quiet).
    explicit CKeyConfig(CInputBase* input);
    virtual ~CKeyConfig() = default;

    // 136 and 137 set the role's wheel flags; any other number joins its keys as it is (a number
    // outside 0..319 simply never fires).
    void addKey(int role, int key);
    // The role keeps no key and no wheel direction.
    void clearKeys(int role);

    // Held: a wheel notch of a bound direction, or any bound key held.
    bool isDown(int role);
    // Decided: a wheel notch of a bound direction, or any bound key decided.
    bool isDecide(int role);

    // The keys of every role, without the wheel.
    const RoleKeys& getRoleKeys() const { return keys_; }
    RoleKeys& getRoleKeys() { return keys_; }
    bool hasWheelUp(int role) const;
    bool hasWheelDown(int role) const;

protected:
    // The two questions asked of the input; a configuration over another input answers them itself.
    virtual bool isKeyDown(int key);
    virtual bool isKeyDecide(int key);

private:
    bool ask(int role, bool decide);

    CInputBase* input_;
    RoleKeys keys_;
    std::map<int32_t, bool> wheelUp_;
    std::map<int32_t, bool> wheelDown_;
};

}  // namespace velorin
