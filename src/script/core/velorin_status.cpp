// CVelorin: the script status machine and the side effects of a status change.
#include "script/core/velorin.h"

namespace velorin {

void CVelorin::setStatus(STATUS status) {
    // While a loaded game is restored, the replayed tags cannot change the status.
    if (position.caret.getStatus() == STATUS_RESTORE) return;
    const STATUS previous = position.caret.getStatus();
    position.caret.setStatus(status);

    switch (status) {
        case STATUS_RUN:
            position.caret.clearWaits();
            hideClickGlyph();
            break;
        case STATUS_CLICK_WAIT:
        case STATUS_STOP:
            if (!isSkipping())
                saveData->save(saveData->getAutosaveMode() == 2 ? "autosave.dat" : "", false, false);
            break;
        case STATUS_END:
            saveData->save("", false, true);
            break;
        case STATUS_DIALOG:
            // The dialog takes the keys and the mouse: the edges of the frame that opened it, and
            // what it is given until it has gone, never reach the layers or the script.
            input->suspend();
            break;
        default:
            break;
    }

    touch->setLongPressEnabled(ports.modes->isAutomodeAllowed() && status == STATUS_CLICK_WAIT);

    switch (status) {
        case STATUS_HIDE:
        case STATUS_BACKLOG: {
            // The handler of a screen that opens runs inside it, where the player's events wait for
            // the screen to close anyway: what they wait behind as it closes is what ran before.
            const bool running = position.handlerRunning;
            ports.modes->onStatusSet(status);
            position.handlerRunning = running;
            break;
        }
        case STATUS_CLICK_WAIT:
            callLuaEvent(LUA_ON_CLICK_WAIT_IN, "onClickWaitIn");
            break;
        case STATUS_RUN:
            if (previous == STATUS_CLICK_WAIT) callLuaEvent(LUA_ON_CLICK_WAIT_OUT, "onClickWaitOut");
            break;
        default:
            break;
    }
}

void CVelorin::restoreStatus() {
    const STATUS left = position.caret.getStatus();
    position.caret.restoreStatus();
    touch->setLongPressEnabled(ports.modes->isAutomodeAllowed() &&
                               position.caret.getStatus() == STATUS_CLICK_WAIT);

    // Layer events that arrived during the modal status run from now, in order of arrival.
    runQueuedHandler();

    ports.modes->onStatusRestored(left);
}

WaitToken CVelorin::beginWait(STATUS status, std::function<void()> onGone, bool entry) {
    setStatus(status);
    // A load restores: the replayed tags make no wait.
    if (position.caret.getStatus() != status || status == STATUS_RESTORE) return 0;
    const WaitToken token = waits.hold(std::move(onGone));
    // Only a tag that stands in the script can open its entry again; one a handler, a queue or Lua
    // ran has no place to go back to.
    if (entry && position.standsPastWritten(findScript(position.caret.file)))
        position.caret.entryBlock = position.writtenBlock;
    return token;
}

bool CVelorin::endWait(WaitToken token) {
    switch (waits.end(token)) {
        case CScriptWaits::HOLDER::CURRENT:
            restoreStatus();
            return true;
        case CScriptWaits::HOLDER::FRAME:
            return true;
        case CScriptWaits::HOLDER::NONE:
            break;
    }
    return false;
}

void CVelorin::callLuaEvent(LUA_EVENT event, const char* label, const CScriptBlock::Attributes& attributes) {
    std::string function;
    std::string error;
    if (luaRunner.callEvent(event, attributes, function, error))
        log(LOG_LEVEL_ERROR, "[Lua] %s %s: %s", label, function.c_str(), error.c_str());
}

}  // namespace velorin
