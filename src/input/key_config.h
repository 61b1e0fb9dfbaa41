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

// The key roles: what the engine asks the key configuration for. Scripts name them by these numbers
// ("keyconfig role=...").
enum KEY_ROLE : int {
    KEY_ROLE_CLICK = 0,
    KEY_ROLE_ENTER_RIGHT_CLICK = 1,
    KEY_ROLE_LEAVE_RIGHT_CLICK = 2,
    KEY_ROLE_ENTER_HIDE = 3,
    KEY_ROLE_LEAVE_HIDE = 4,
    KEY_ROLE_OPEN_BACKLOG = 5,
    KEY_ROLE_CLOSE_BACKLOG = 6,
    KEY_ROLE_BACKLOG_PREVIOUS = 7,
    KEY_ROLE_BACKLOG_NEXT = 8,
    KEY_ROLE_AUTOMODE_ON = 9,
    // Auto mode off when any click stops it, and when a click does not.
    KEY_ROLE_AUTOMODE_OFF_BY_CLICK = 10,
    KEY_ROLE_AUTOMODE_OFF = 11,
    KEY_ROLE_COMMAND_SKIP_ON = 12,
    KEY_ROLE_COMMAND_SKIP_OFF = 13,
    // Held, not decided.
    KEY_ROLE_CONTROL_SKIP = 14,
    KEY_ROLE_AVOID_ON = 15,
    KEY_ROLE_AVOID_OFF = 16,
};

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
