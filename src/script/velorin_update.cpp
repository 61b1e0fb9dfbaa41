// CVelorin: the frame update with its status loop, and the window events the main window passes on.
#include <cstdio>

#include "app/main_window.h"
#include "platform/window.h"
#include "script/velorin.h"

namespace velorin {

namespace {

// Key roles.
constexpr int kRoleClick = 0;
// Besides entering the right-click mode, this role also stops a movie when videoSkipMode is 2.
constexpr int kRoleEnterRightClick = 1;
constexpr int kRoleLeaveRightClick = 2;
constexpr int kRoleEnterHide = 3;
constexpr int kRoleLeaveHide = 4;
constexpr int kRoleOpenBacklog = 5;
constexpr int kRoleCloseBacklog = 6;
constexpr int kRoleBacklogPrevious = 7;
constexpr int kRoleBacklogNext = 8;
// Which of the two off roles ends auto-mode is chosen by automodeStopByClick in handleModeKeys.
constexpr int kRoleAutomodeOn = 9;
constexpr int kRoleAutomodeOffByClick = 10;
constexpr int kRoleAutomodeOff = 11;
constexpr int kRoleCommandSkipOn = 12;
constexpr int kRoleCommandSkipOff = 13;
// This role is read with isDown, not isDecide, so control skip lasts only while it is held.
constexpr int kRoleControlSkip = 14;
constexpr int kRoleAvoidOn = 15;
constexpr int kRoleAvoidOff = 16;
// F5, read as a raw key by the debug reload.
constexpr int kKeyDebugReload = 116;

// Passes of a debug skip that change nothing before the frame gives up (the skip stays set and goes
// on in the next frame).
constexpr int kStalledPassesAllowed = 2;

}  // namespace

// Runs once a frame with the caller's clock. Tweens, input, stage, sound and the debug channels
// advance first. Then deferred calls and the Lua frame event run. Last, the mode keys may end the
// frame before the script's status loop gets it.
void CVelorin::update(uint32_t time) {
    now = time;
    tweens->updateTweens();
    // While a dialog is up, touch and key state are not advanced.
    if (getStatus() != STATUS_DIALOG) {
        touch->update();
        input->update(now);
    }
    // Layer events raised in the stage's pass see the handled flags of this pass only.
    stage->update();
    clickHandledThisFrame = false;
    rolloverHandledThisFrame = false;
    bgmSet->update();
    seSet->update();

    if (debugMode == 2 && debugChannel) {
        if (!pendingDebuggerText.empty())
            debugChannel->send(pendingDebuggerText.c_str(), pendingDebuggerText.size() + 1);
        debugChannel->update();
    }
    // Sent or not, the text of a frame goes: without a channel it would only grow.
    pendingDebuggerText.clear();
    if (debugServer) debugServer->update();

    // Swapped out first, so a deferred call that queues another one (or releases the input windows
    // from onInputClosed) does not touch the vector being walked; the new call waits for the next
    // frame.
    std::vector<std::function<void()>> calls;
    calls.swap(deferredCalls);
    for (auto& deferred : calls) deferred();

    callLuaEvent(LUA_ON_ENTER_FRAME, "onEnterFrame");
    syncVolumes();

    // Unsigned subtraction copes with a wrapped clock. Example: with lastMouseMove 5000 and a
    // delay of 3000, the cursor hides at now 8000.
    if (mouseAutoHideDelay != 0 && lastMouseMove != 0 &&
        now - lastMouseMove >= static_cast<uint32_t>(mouseAutoHideDelay)) {
        while (platform::showCursor(false) >= 0) {
        }
        // Zeroing the stamp keeps the hide from repeating each frame until a mouse move sets it
        // again.
        lastMouseMove = 0;
    }

    // When a mode key acted, or the avoid screen is up, the status loop is skipped for this frame.
    if (handleModeKeys()) return;
    runStatusLoop();
}

// Returns true when the rest of the frame must be skipped. Only turning auto-mode or command skip
// off, and showing or hiding the avoid screen, end the frame. A control-skip change does not.
bool CVelorin::handleModeKeys() {
    if (automode && keyConfig->isDecide(automodeStopByClick ? kRoleAutomodeOffByClick : kRoleAutomodeOff)) {
        setAutomode(false, false);
        return true;
    }
    if (commandSkip && keyConfig->isDecide(kRoleCommandSkipOff)) {
        setCommandSkip(false, false);
        return true;
    }
    const bool held = keyConfig->isDown(kRoleControlSkip);
    // Control skip follows the held key each frame. When skip is not allowed, turning it on does
    // nothing and is simply tried again next frame.
    if (held != controlSkip) setControlSkip(held, false);

    // Without an avoid image, the avoid keys are ignored.
    if (avoidImage.empty()) return false;
    if (!avoidScreenShown) {
        if (!keyConfig->isDecide(kRoleAvoidOn)) return false;
        avoidScreenShown = true;
        stage->setOverlayImage(avoidImage);
        bgmSet->setMute(true);
        seSet->setMute(true);
        return true;
    }
    // Nothing of the script runs while the avoid screen shows.
    if (keyConfig->isDecide(kRoleAvoidOff)) {
        avoidScreenShown = false;
        stage->clearOverlay();
        bgmSet->setMute(false);
        seSet->setMute(false);
    }
    return true;
}

// Runs passes over the current caret until one marks the frame done. While a debug skip is set, it
// keeps going past done until the position stalls. A false result from a pass, or STATUS_END,
// leaves the loop at once.
void CVelorin::runStatusLoop() {
    bool done = false;
    int stalled = 0;
    while (!done || debugSkipTarget != 0) {
        // Taken before the pass, so the stall check below can tell whether this pass changed
        // anything.
        const STATUS status = currentCaret.getStatus();
        const std::string file = currentCaret.file;
        const int32_t index = currentCaret.blockIndex;
        const size_t depth = callStack.size();
        const size_t queued = currentCaret.queuedTags.size();

        bool goOn = true;
        switch (status) {
            case STATUS_RUN:
                goOn = runOnePass(done);
                break;
            case STATUS_CLICK_WAIT:
            case STATUS_STOP:
            case STATUS_WAIT:
                goOn = runWaitingPass(done);
                break;
            case STATUS_TRANSITION:
                // A click or an active skip completes the transition tween and flips the stage.
                // s.clickskip tells the script that input cut it short.
                if (keyConfig->isDecide(kRoleClick) || isSkipping()) {
                    tweens->finishTween(transitionTweenId);
                    finishTransition();
                    variables->setInt("s.clickskip", 1);
                }
                done = true;
                break;
            case STATUS_HIDE:
                if (keyConfig->isDecide(kRoleLeaveHide)) leaveHideMode();
                done = true;
                break;
            case STATUS_BACKLOG:
                // A true result from turnPage, given this frame's previous and next presses,
                // closes the backlog just as the close key does.
                if (keyConfig->isDecide(kRoleCloseBacklog) ||
                    backlog->turnPage(keyConfig->isDecide(kRoleBacklogPrevious),
                                      keyConfig->isDecide(kRoleBacklogNext)))
                    leaveBacklog();
                done = true;
                break;
            case STATUS_VIDEO:
                if (!stage->isMoviePlaying()) restoreStatus();
                // videoSkipMode 1 stops the movie on a click or a skip, 2 only on the right-click
                // role, and any other value allows no skip.
                if ((videoSkipMode == 1 && (keyConfig->isDecide(kRoleClick) || isSkipping())) ||
                    (videoSkipMode == 2 && keyConfig->isDecide(kRoleEnterRightClick))) {
                    stage->stopMovie();
                    restoreStatus();
                    variables->setInt("s.clickskip", 1);
                }
                done = true;
                break;
            case STATUS_HTTP:
                // A nonzero s.http.cancel cancels the request. Otherwise the request is polled
                // until update reports it finished.
                if (variables->getInt("s.http.cancel") == 0) {
                    if (http->update()) restoreStatus();
                } else {
                    http->cancel();
                    restoreStatus();
                }
                done = true;
                break;
            case STATUS_END:
                return;
            default:
                // The dialog and the restore end through their own callbacks; a status that no tag
                // sets (Lua can store any) waits as they do.
                done = true;
                break;
        }
        if (!goOn) return;

        // A debug skip keeps the loop going after done; a status that cannot change within the frame
        // must not hold it forever.
        if (done && debugSkipTarget != 0) {
            // Example: with kStalledPassesAllowed at 2, two passes in a row that change neither
            // status, position, call depth nor queue end the frame.
            const bool moved = getStatus() != status || currentCaret.file != file ||
                               currentCaret.blockIndex != index || callStack.size() != depth ||
                               currentCaret.queuedTags.size() != queued;
            stalled = moved ? 0 : stalled + 1;
            if (stalled >= kStalledPassesAllowed) return;
        }
    }
}

// Tags queued by handlers run before the script's next block. Returns false only when the routine
// has reached STATUS_END. It marks done as soon as the status leaves STATUS_RUN.
bool CVelorin::runOnePass(bool& done) {
    if (!currentCaret.queuedTags.empty()) {
        CScriptBlock tag = std::move(currentCaret.queuedTags.front());
        currentCaret.queuedTags.pop_front();
        execTag(std::move(tag), false);
    } else {
        const CScriptFile* script = currentCaret.file.empty() ? nullptr : findScript(currentCaret.file);
        const int32_t index = currentCaret.blockIndex;
        // No file, a file never loaded, or a position outside it: the routine has ended.
        if (!script || index < 0 || index >= static_cast<int32_t>(script->blocks.size())) {
            // A true result means there is no caller left to return to, so the script ends.
            // Otherwise the caller's position resumes on the next pass.
            if (returnFromCall()) {
                setStatus(STATUS_END);
                return false;
            }
            return true;
        }
        // Read marks are kept per file by block index, and "alreadyread" blocks are never marked.
        // The first visit to an unread block stops command skip unless skipUnread is set.
        // s.status.alreadyread is written only when the read state flips.
        if (readTracking && script->blocks[index].getName() != "alreadyread") {
            std::set<int32_t>& marks = readMarks[currentCaret.file];
            if (marks.count(index) == 0) {
                if (!skipUnread && commandSkip) {
                    const std::string file = currentCaret.file;
                    setCommandSkip(false, false);
                    // The commandskipout handler may have moved the script.
                    if (currentCaret.file != file || currentCaret.blockIndex != index) return true;
                }
                marks.insert(index);
                if (currentBlockRead) {
                    variables->setInt("s.status.alreadyread", 0);
                    currentBlockRead = false;
                }
            } else if (!currentBlockRead) {
                variables->setInt("s.status.alreadyread", 1);
                currentBlockRead = true;
            }
        }
        // The block is copied and the index advanced before it runs, so a tag that moves the caret
        // is not undone by the increment.
        CScriptBlock block = script->blocks[index];
        ++currentCaret.blockIndex;
        execTag(std::move(block), false);
    }
    const STATUS status = currentCaret.getStatus();
    if (status == STATUS_END) return false;
    if (status != STATUS_RUN) done = true;
    return true;
}

// Serves the waiting statuses in a fixed order: the debug skip, key handlers, a direction change,
// the right-click, hide and backlog modes, the auto-mode and skip keys, then the click wait, the
// deadline and the completion of text, sound or media. STATUS_WAIT skips every key-driven step.
bool CVelorin::runWaitingPass(bool& done) {
    const STATUS status = currentCaret.getStatus();

    if (debugSkipTarget != 0) {
        // Reaching the target index or a stop ends the skip. A timed wait is simply cut short.
        if (currentCaret.blockIndex >= debugSkipTarget || status == STATUS_STOP) {
            endDebugSkip();
            return false;
        }
        if (status == STATUS_WAIT) {
            setStatus(STATUS_RUN);
            return true;
        }
    }

    if (status != STATUS_WAIT) {
        // Walked over copies: a handler may change the maps.
        for (const auto& [key, handler] : std::map<int, CScriptBlock>(pushHandlersWithoutRepeat)) {
            // A false result from runHandler, meaning a queued handler tag or a failed call or
            // jump, ends the whole frame.
            if (input->isDecide(key) && !runHandler(handler)) {
                done = true;
                return false;
            }
        }
        for (const auto& [key, handler] : std::map<int, CScriptBlock>(pushHandlersWithRepeat)) {
            if (input->isPush(key) && !runHandler(handler)) {
                done = true;
                return false;
            }
        }

        if (screenDirection != previousScreenDirection) {
            variables->setInt("s.status.screendirection", screenDirection);
            variables->setInt("s.status.screendirectionprevious", previousScreenDirection);
            previousScreenDirection = screenDirection;
            // Unlike the key handlers, a queued direction handler returns without done, so its tag
            // runs in this same frame.
            if (!runHandler(handlerBlocks[HANDLER_DIRCHG])) return true;
        }

        if (!inRightClickMode) {
            if ((rightClickAllowed && keyConfig->isDecide(kRoleEnterRightClick)) || rightClickRequest) {
                rightClickRequest = false;
                // The right-click file also counts as current under its name with ".iet" appended.
                const bool alreadyThere =
                    currentCaret.file == rightClickFile || currentCaret.file == rightClickFile + ".iet";
                if (!alreadyThere) {
                    // The mode is entered as a call, so the interrupted position can be returned
                    // to.
                    call(rightClickFile, "");
                    inRightClickMode = true;
                    rightClickCallDepth = 0;
                    return true;
                }
            }
        } else if (keyConfig->isDecide(kRoleLeaveRightClick) || rightClickRequest) {
            rightClickRequest = false;
            // Returns from calls while rightClickCallDepth is nonzero, and stops early when
            // returnFromCall reports nothing left. Then it jumps to the "leave" label of the
            // right-click file.
            while (rightClickCallDepth != 0) {
                if (returnFromCall()) break;
            }
            jump(rightClickFile, "leave");
            return true;
        }

        if (!inRightClickMode) {
            // A request flag opens the mode even when its key is not allowed.
            if ((hideAllowed && keyConfig->isDecide(kRoleEnterHide)) || hideRequest) {
                hideRequest = false;
                enterHideMode();
                done = true;
                return true;
            }
            if ((backlogAllowed && keyConfig->isDecide(kRoleOpenBacklog)) || backlogRequest) {
                backlogRequest = false;
                enterBacklog();
                done = true;
                return true;
            }
        }

        if (keyConfig->isDecide(kRoleAutomodeOn)) {
            setAutomode(true, false);
            done = true;
            return true;
        }
        if (keyConfig->isDecide(kRoleCommandSkipOn)) {
            setCommandSkip(true, false);
            done = true;
            return true;
        }
        // The debug reload reads the raw F5 key, not a configured role.
        if (debugMode != 0 && input->isDecide(kKeyDebugReload)) reloadScripts();
    }

    IMessageLayer* layer = stage->getCurrentMessageLayer();
    if (status == STATUS_CLICK_WAIT) {
        if (keyConfig->isDecide(kRoleClick) || isSkipping()) {
            if (!layer || layer->areTweensDone()) {
                setStatus(STATUS_RUN);
                return true;
            }
            // The first click only completes the text.
            layer->stopTweens();
            variables->setInt("s.clickskip", 1);
        }
        if (!currentCaret.isWaiting() && (!layer || layer->areTweensDone())) {
            showClickGlyph();
            // The auto-mode deadline is set once per wait, now plus s.automodewait, only after the
            // text has finished showing.
            if (currentCaret.waitDeadline == 0 && automode)
                currentCaret.waitDeadline = now + static_cast<uint32_t>(variables->getInt("s.automodewait"));
        }
    }

    // The deadline has to be passed, not reached.
    if (currentCaret.waitDeadline != 0 && currentCaret.waitDeadline < now) {
        // In auto-mode, the advance is held back while any listed voice effect still plays.
        bool voicePlays = false;
        if (automode) {
            for (const std::string& id : automodeVoiceIds) {
                auto effect = effectIds.find(id);
                if (effect != effectIds.end() && seSet->isPlaying(effect->second) == 1) {
                    voicePlays = true;
                    break;
                }
            }
        }
        if (!voicePlays) {
            setStatus(STATUS_RUN);
            return true;
        }
    }

    // Only the first set wait kind is checked. A missing layer counts as finished. With none set,
    // the wait lasts until something else releases it.
    bool over = false;
    if (currentCaret.textShown) {
        over = !layer || layer->areTweensDone();
    } else if (currentCaret.textCleared) {
        over = !layer || layer->areClearTweensDone();
    } else if (currentCaret.soundEffect) {
        over = seSet->isPlaying(currentCaret.soundId) == 0;
    } else if (currentCaret.media) {
        auto media = stage->findLayer(currentCaret.mediaLayerId);
        over = !media || !media->isMediaPlaying();
    }
    if (over) {
        setStatus(STATUS_RUN);
        return true;
    }
    done = true;
    return true;
}

void CVelorin::endDebugSkip() {
    debugSkipTarget = 0;
    // The skipped tags described a screen; a snapshot taken and restored at once builds it.
    CSerializer serializer;
    // The snapshot is written raw, then read straight back to rebuild the screen described by the
    // skipped tags.
    serializer.setRaw(true);
    saveData->takeSnapshot(serializer, true);
    std::shared_ptr<CMemory> snapshot = serializer.finish();
    // The reset clears the write state before the finished buffer is handed back for reading, and
    // a nonzero setBuffer result means it could not be read.
    serializer.reset();
    if (serializer.setBuffer(snapshot)) {
        // Only an engine fault makes a snapshot written just above unreadable; the screen then
        // stays as the skip left it rather than half rebuilt.
        std::fprintf(stderr, "velorin: the screen snapshot after a debug skip does not read back\n");
    } else {
        saveData->restoreSnapshot(serializer);
    }
    callLuaEvent(LUA_ON_DEBUG_SKIP_OUT, "luaOnDebugSkipOut");
}

// Drops every loaded script, then loads again the file of each caller and of the current caret, so
// every saved position points into fresh scripts.
void CVelorin::reloadScripts() {
    loader.clear();
    for (const CCaret& caret : callStack) {
        std::string file = caret.file;
        loadScript(file);
    }
    std::string file = currentCaret.file;
    loadScript(file);
    platform::messageBox(window ? window->getHandle() : nullptr, texts.debugReload, texts.debugCaption,
                         platform::MB_OK);
}

// Shared by the hide and backlog modes. It suspends dragging, fades the mode's layers over one
// second, turns the message layer's links off or on, and restarts its tweens with the hide or show
// list of the current message layer.
void CVelorin::setScreenCovered(const std::set<std::string>& modeLayers, bool covered) {
    stage->suspendDrag(covered);
    for (const std::string& layerPath : modeLayers) {
        if (covered) {
            hideLayerFaded(layerPath);
        } else {
            showLayerFaded(layerPath);
        }
    }
    if (IMessageLayer* layer = stage->getCurrentMessageLayer()) {
        if (covered) {
            layer->disableLinks();
        } else {
            layer->enableLinks();
        }
        layer->resetTweens();
        layer->startTweens(tweenListOf(covered ? hideTweens : showTweens, currentMessageLayer), false);
    }
}

// Gives null when the current message layer has no indicator, it is not shown, or it names no
// layer. The pointer refers into backlogIndicators.
const std::string* CVelorin::backlogIndicatorLayer() const {
    auto indicator = backlogIndicators.find(currentMessageLayer);
    if (indicator == backlogIndicators.end() || !indicator->second.shown || indicator->second.layer.empty())
        return nullptr;
    return &indicator->second.layer;
}

void CVelorin::enterHideMode() {
    setStatus(STATUS_HIDE);
    setScreenCovered(hideModeLayers, true);
    hideClickGlyph();
}

// Leaving reverses the entry: the saved status comes back first, then the layers fade in again.
void CVelorin::leaveHideMode() {
    restoreStatus();
    setScreenCovered(hideModeLayers, false);
}

bool CVelorin::enterBacklog() {
    // A true result from openLastPage means nothing was opened. The status then stays as it was,
    // and the pass still counts as done.
    if (backlog->openLastPage(stage->getMessageLayer(backlogLayer))) return false;
    setStatus(STATUS_BACKLOG);
    setScreenCovered(backlogModeLayers, true);
    hideClickGlyph();
    if (const std::string* indicator = backlogIndicatorLayer()) showLayerFaded(*indicator);
    return true;
}

void CVelorin::leaveBacklog() {
    restoreStatus();
    setScreenCovered(backlogModeLayers, false);
    if (const std::string* indicator = backlogIndicatorLayer()) hideLayerFaded(*indicator);
    backlog->close();
}

// Does nothing without a windowbutton handler. Otherwise it first leaves any hide, backlog, video,
// http or dialog status. It returns the inverse of runHandler: true when the handler's tag was
// queued or its call or jump failed.
bool CVelorin::onWindowButton(int button) {
    if (handlerBlocks[HANDLER_WINDOWBUTTON].getName().empty()) return false;
    switch (getStatus()) {
        case STATUS_HIDE:
            leaveHideMode();
            break;
        case STATUS_BACKLOG:
            leaveBacklog();
            break;
        case STATUS_VIDEO:
            stage->stopMovie();
            restoreStatus();
            break;
        case STATUS_HTTP:
            // The request is not cancelled; it is no longer polled.
            restoreStatus();
            break;
        case STATUS_DIALOG:
            dialog->destroy();
            restoreStatus();
            break;
        default:
            // In the other statuses, a transition still in progress is completed before the
            // handler runs.
            if (stage->getTransitionMode() != 0) {
                tweens->finishTween(transitionTweenId);
                finishTransition();
            }
            break;
    }
    variables->setInt("s.status.windowbutton", button);
    return !runHandler(handlerBlocks[HANDLER_WINDOWBUTTON]);
}

// Repositions the text field from its rectangle by the stage's scale and offset. Example: a left
// of 100 at scale 1.5 with offset 40 gives 190. Nothing is done on the software renderer.
void CVelorin::onScreenResized() {
    if (stage->isSoftwareRenderer()) return;
    stage->applyScreenSize();
    if (!textField) return;
    const float scale = stage->getScreenScale();
    const float offsetX = stage->getScreenOffsetX();
    const float offsetY = stage->getScreenOffsetY();
    textField->show(static_cast<int>(static_cast<float>(textFieldRect.getLeft()) * scale + offsetX),
                    static_cast<int>(static_cast<float>(textFieldRect.getTop()) * scale + offsetY),
                    static_cast<int>(static_cast<float>(textFieldRect.getWidth()) * scale),
                    static_cast<int>(static_cast<float>(textFieldRect.getHeight()) * scale), "");
}

void CVelorin::onDisplayModeChanged() {
    if (stage->isSoftwareRenderer()) return;
    // The window toggles fullscreen, and the screen is then laid out again through
    // onScreenResized.
    if (window) window->toggleFullscreen();
    onScreenResized();
}

}  // namespace velorin
