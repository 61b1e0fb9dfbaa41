/*
 * Hands out wait tokens and finds the position holding each by checking the current caret's wait
 * first, then each call-stack frame's. hold stamps the current caret, end and find search by that
 * stamp, and closeGone runs the closers of tokens no position carries any more. Tokens count up
 * from 1, so 0 never names a wait.
 */
#include "script/core/script_waits.h"

#include <utility>
#include <vector>

namespace velorin {

WaitToken CScriptWaits::hold(std::function<void()> onGone) {
    // Pre-increment, so the first token is 1.
    const WaitToken token = ++lastToken_;
    caret_.wait = token;
    if (onGone) goneClosers_[token] = std::move(onGone);
    return token;
}

CScriptWaits::HOLDER CScriptWaits::end(WaitToken token) {
    if (token == 0) return HOLDER::NONE;
    // An ended wait is not gone, so its closer is dropped here and never run by closeGone.
    goneClosers_.erase(token);
    if (caret_.wait == token) return HOLDER::CURRENT;
    // A handler runs above the waiting position: it keeps its own wait, and the position goes on
    // when the handler returns to it.
    for (CCaret& frame : callStack_) {
        if (frame.wait != token) continue;
        // Only a frame's status is restored here; the current caret's status is left for the
        // caller.
        frame.restoreStatus();
        return HOLDER::FRAME;
    }
    return HOLDER::NONE;
}

const CCaret* CScriptWaits::find(WaitToken token) const {
    if (token == 0) return nullptr;
    if (caret_.wait == token) return &caret_;
    for (const CCaret& frame : callStack_) {
        if (frame.wait == token) return &frame;
    }
    return nullptr;
}

void CScriptWaits::closeGone() {
    std::vector<std::function<void()>> closers;
    for (auto it = goneClosers_.begin(); it != goneClosers_.end();) {
        if (find(it->first)) {
            ++it;
            continue;
        }
        // Closers run only after the walk, so one that calls hold or end cannot change the map
        // while it is iterated.
        closers.push_back(std::move(it->second));
        it = goneClosers_.erase(it);
    }
    for (const std::function<void()>& close : closers) close();
}

}  // namespace velorin
