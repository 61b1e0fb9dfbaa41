#pragma once
// CScriptWaits: the waits of the script's positions that an end from outside the frame's own checks
// finishes (a sync tween, a transition, an input window, a dialog), and what ends them. A position
// holds its wait's token, so an end reaches that position wherever it stands, current or on the call
// stack; a wait whose position went elsewhere is gone, and what was to end it closes.
#include <deque>
#include <functional>
#include <map>

#include "script/core/caret.h"

namespace velorin {

class CScriptWaits {
public:
    // Keeps the waits of `caret`, the current position, and of the positions on `callStack`.
    CScriptWaits(CCaret& caret, std::deque<CCaret>& callStack) : caret_(caret), callStack_(callStack) {}
    CScriptWaits(const CScriptWaits&) = delete;
    CScriptWaits& operator=(const CScriptWaits&) = delete;

    // The current position's wait, just begun, gets a token never handed out before; `onGone`, when
    // given, closes what was to end the wait once no position holds it any more.
    WaitToken hold(std::function<void()> onGone);

    // Which position held the wait that end() finished.
    enum class HOLDER { NONE, CURRENT, FRAME };
    // Ends the token's wait. A position on the call stack (under a handler that runs above it) goes
    // back to its status before; the current position's status is the core's to restore, as its
    // change reaches the rest of the engine: HOLDER::CURRENT asks it to.
    HOLDER end(WaitToken token);

    // The position that waits on the token, current or on the call stack; null when none does.
    const CCaret* find(WaitToken token) const;
    // What was to end a wait that no position holds any more closes: its position went elsewhere.
    void closeGone();

    // The tween of the running transition (0: none), whose end finishes the transition.
    int transitionTween = 0;
    // The wait the running transition ends; 0: none.
    WaitToken transitionWait = 0;

private:
    CCaret& caret_;
    std::deque<CCaret>& callStack_;
    // The last wait token handed out.
    WaitToken lastToken_ = 0;
    // The waits whose ender must close when they are gone, by token.
    std::map<WaitToken, std::function<void()>> goneClosers_;
};

}  // namespace velorin
