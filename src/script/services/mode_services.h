#pragma once
// What the engine core asks of the modes (auto mode, skip, hide mode, the backlog view, the
// right-click routine, the avoid screen) and of the handler blocks that scripts attach to them. The
// mode tags implement it; without them no mode is ever on.
#include <cstdint>
#include <string>

#include "script/core/caret.h"

namespace velorin {

class CScriptBlock;

class IModes : public CScriptStatus {
public:
    // What the key roles of one waiting pass did.
    enum class PASS { NOTHING, NEXT_PASS, END_UPDATE };

    // The twelve mode handler blocks, in this order.
    enum HANDLER : int {
        HANDLER_AUTOMODEIN,
        HANDLER_AUTOMODEOUT,
        HANDLER_COMMANDSKIPIN,
        HANDLER_COMMANDSKIPOUT,
        HANDLER_CONTROLSKIPIN,
        HANDLER_CONTROLSKIPOUT,
        HANDLER_HIDEIN,
        HANDLER_HIDEOUT,
        HANDLER_BACKLOGIN,
        HANDLER_BACKLOGOUT,
        HANDLER_WINDOWBUTTON,
        HANDLER_DIRCHG,
        HANDLER_COUNT
    };

    virtual ~IModes() = default;

    // Skip is allowed and command skip or control skip is on, or `debugSkip` runs.
    virtual bool isSkipping(bool debugSkip) const = 0;
    virtual bool isAutomode() const = 0;
    virtual bool isAutomodeAllowed() const = 0;
    // Auto mode waits for a voice that it was told to wait for and that still plays.
    virtual bool isVoiceHoldingAutomode() const = 0;
    // Blocks are marked read as they run.
    virtual bool isReadTracking() const = 0;
    // An unread block comes and command skip must stop there (unread text may not be skipped).
    virtual bool stopsSkipAtUnread() const = 0;
    // Command skip ends (its handler may move the position).
    virtual void stopCommandSkip() = 0;
    virtual bool isAvoidScreenShown() const = 0;
    // The right-click routine runs in place of the story's wait (from its call until its return).
    virtual bool isInRightClickMode() const = 0;

    // Before the status loop of a frame: the mouse cursor's idle hiding, and the keys that leave
    // auto mode and command skip, hold control skip and show or leave the avoid screen. True when
    // the frame's update ends here.
    virtual bool handleModeKeys() = 0;
    // The key roles and requests of a waiting pass (click wait and stop): push handlers, the screen
    // direction, the right-click routine, hide mode, the backlog, auto mode and command skip.
    virtual PASS handleRoleKeys(bool& done) = 0;
    // One pass of the status loop in hide mode or in the backlog view.
    virtual void runModalStatus(STATUS status) = 0;
    // Leaves hide mode or the backlog view (a window button was pressed in it).
    virtual void leaveModalStatus(STATUS status) = 0;
    // The status became `status`, or `left` was left for the previous one: the mode handlers run.
    virtual void onStatusSet(STATUS status) = 0;
    virtual void onStatusRestored(STATUS left) = 0;
    // A call succeeded, and a return happened (from a handler's own frame or not).
    virtual void onCall() = 0;
    virtual void onReturn(bool fromHandler) = 0;
    // A jump (not a call) from the script `from` to `to` leaves the right-click routine running,
    // which only its return ends.
    virtual bool leavesRightClickRoutine(const std::string& from, const std::string& to) const = 0;
    // The window-button handler: whether one is set, and running it. False when it ran.
    virtual bool hasWindowButtonHandler() const = 0;
    virtual bool runWindowButtonHandler() = 0;
    // The mouse moved: the cursor shows again.
    virtual void onMouseMove(uint32_t now) = 0;
    // A "stop" tag stopped the script: auto mode ends if it is set to stop there.
    virtual void onStopTag() = 0;

    // The handlers scripts attach: to a mode's events, and to keys pushed in a click wait or a stop
    // (with or without key repeat).
    virtual void setHandlerBlock(HANDLER handler, const CScriptBlock& block) = 0;
    virtual void setPushHandler(int key, bool repeating, const CScriptBlock& block) = 0;
    virtual void erasePushHandler(int key) = 0;
};

}  // namespace velorin
