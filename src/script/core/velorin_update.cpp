// CVelorin: the frame update with its status loop, and the window events the main window passes on.
#include <cstdio>
#include <utility>

#include "app/main_window.h"
#include "input/key_config.h"
#include "platform/window/window.h"
#include "script/core/velorin.h"

namespace velorin {

namespace {

// F5, read as a raw key by the debug reload.
constexpr int kKeyDebugReload = 116;

// Passes of a debug skip that change nothing before the frame gives up (the skip stays set and goes
// on in the next frame).
constexpr int kStalledPassesAllowed = 2;

}  // namespace

void CVelorin::update(uint32_t time) {
    now = time;
    tweens->updateTweens();
    // The open dialog has the devices (the input was suspended when it opened); the first update
    // after it keeps from the game what it took.
    if (getStatus() != STATUS_DIALOG) {
        touch->update();
        input->update(now);
    }
    // Layer events raised in the stage's pass see the handled flags of this pass only.
    clickTaken = false;
    stage->update();
    for (const std::unique_ptr<ITagModule>& module : modules) module->onFrame();
    ports.sounds->getSets().update();

    std::string& pendingDebuggerText = engineLog.pendingDebuggerText;
    if (engineLog.debugMode == 2 && ports.debugLinks) ports.debugLinks->pollChannel(pendingDebuggerText);
    // Sent or not, the text of a frame goes: without a channel it would only grow.
    pendingDebuggerText.clear();
    // Requests are answered here, before the deferred calls, the Lua frame handler and the scripts.
    if (ports.debugLinks) ports.debugLinks->pollServer();

    std::vector<std::function<void()>> calls;
    calls.swap(deferredCalls);
    for (auto& deferred : calls) deferred();

    callLuaEvent(LUA_ON_ENTER_FRAME, "onEnterFrame");
    ports.sounds->syncVolumes();

    if (!ports.modes->handleModeKeys()) runStatusLoop();
    // Whatever else took a waiting position away (Lua setting the status) leaves nothing of what
    // was to end its wait on the next frame.
    waits.closeGone();
}

void CVelorin::runStatusLoop() {
    bool done = false;
    int stalled = 0;
    while (!done || debugSkipTarget != 0) {
        const STATUS status = position.caret.getStatus();
        const std::string file = position.caret.file;
        const int32_t index = position.caret.blockIndex;
        const size_t depth = position.callStack.size();
        const size_t queued = position.caret.queuedTags.size();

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
                if (keyConfig->isDecide(KEY_ROLE_CLICK) || isSkipping()) {
                    tweens->finishTween(waits.transitionTween);
                    finishTransition();
                    variables->setInt("s.clickskip", 1);
                }
                done = true;
                break;
            case STATUS_HIDE:
            case STATUS_BACKLOG:
                // The screen is back at its own status: what a handler run under it moved (auto mode
                // stopped by a click on the hidden screen) is done, and the clicks held back until
                // it closes run first as it does, before the out handler.
                position.handlerRunning = false;
                ports.modes->runModalStatus(status);
                done = true;
                break;
            case STATUS_VIDEO: {
                const int videoSkipMode = ports.video ? ports.video->getSkipMode() : 0;
                if (!stage->isMoviePlaying()) restoreStatus();
                if ((videoSkipMode == 1 && (keyConfig->isDecide(KEY_ROLE_CLICK) || isSkipping())) ||
                    (videoSkipMode == 2 && keyConfig->isDecide(KEY_ROLE_ENTER_RIGHT_CLICK))) {
                    stage->stopMovie();
                    restoreStatus();
                    variables->setInt("s.clickskip", 1);
                }
                done = true;
                break;
            }
            case STATUS_HTTP:
                if (variables->getInt("s.http.cancel") == 0) {
                    if (ports.http->update()) restoreStatus();
                } else {
                    ports.http->cancel();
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
            const bool moved = getStatus() != status || position.caret.file != file ||
                               position.caret.blockIndex != index || position.callStack.size() != depth ||
                               position.caret.queuedTags.size() != queued;
            stalled = moved ? 0 : stalled + 1;
            if (stalled >= kStalledPassesAllowed) return;
        }
    }
}

bool CVelorin::runOnePass(bool& done) {
    // What a handler gave the script to do begins: a switch it sets off runs where it does.
    position.handlerUnstarted = false;
    if (!position.caret.queuedTags.empty()) {
        CScriptBlock tag = std::move(position.caret.queuedTags.front());
        position.caret.queuedTags.pop_front();
        position.runAsWritten(nullptr, -1, [&] { execTag(std::move(tag), false); });
    } else {
        const CScriptFile* script = position.caret.file.empty() ? nullptr : findScript(position.caret.file);
        const int32_t index = position.caret.blockIndex;
        // No file, a file never loaded, or a position outside it: the routine has ended.
        if (!script || index < 0 || index >= static_cast<int32_t>(script->blocks.size())) {
            if (returnFromCall()) {
                setStatus(STATUS_END);
                return false;
            }
            return true;
        }
        if (ports.modes->isReadTracking() && script->blocks[index].getName() != "alreadyread") {
            std::set<int32_t>& marks = readMarks.blocks[position.caret.file];
            if (marks.count(index) == 0 && ports.modes->stopsSkipAtUnread()) {
                const std::string file = position.caret.file;
                ports.modes->stopCommandSkip();
                // The commandskipout handler may have moved the script.
                if (position.caret.file != file || position.caret.blockIndex != index) return true;
            }
            if (const std::optional<int> shown = readMarks.see(marks, index))
                variables->setInt("s.status.alreadyread", *shown);
        }
        CScriptBlock block = script->blocks[index];
        ++position.caret.blockIndex;
        position.runAsWritten(script, index, [&] { runTag(std::move(block), false, true); });
    }
    const STATUS status = position.caret.getStatus();
    if (status == STATUS_END) return false;
    if (status != STATUS_RUN) done = true;
    return true;
}

bool CVelorin::runWaitingPass(bool& done) {
    const STATUS status = position.caret.getStatus();

    if (debugSkipTarget != 0) {
        if (position.caret.blockIndex >= debugSkipTarget || status == STATUS_STOP) {
            endDebugSkip();
            return false;
        }
        if (status == STATUS_WAIT) {
            setStatus(STATUS_RUN);
            return true;
        }
    }

    // The script waits: what the handlers before moved is done, the next one queued runs now.
    position.handlerRunning = false;
    if (!position.queuedHandlers.empty()) {
        runQueuedHandler();
        return true;
    }

    if (status != STATUS_WAIT) {
        switch (ports.modes->handleRoleKeys(done)) {
            case IModes::PASS::NEXT_PASS:
                return true;
            case IModes::PASS::END_UPDATE:
                return false;
            case IModes::PASS::NOTHING:
                break;
        }
        if (engineLog.debugMode != 0 && input->isDecide(kKeyDebugReload)) reloadScripts();
    }

    IMessageLayer* layer = stage->getCurrentMessageLayer();
    if (status == STATUS_CLICK_WAIT) {
        // A click a button took is the button's: the page waits on (its voice plays on).
        if ((keyConfig->isDecide(KEY_ROLE_CLICK) && !clickTaken) || isSkipping()) {
            if (!layer || layer->areTweensDone()) {
                setStatus(STATUS_RUN);
                return true;
            }
            // The first click only completes the text.
            layer->stopTweens();
            variables->setInt("s.clickskip", 1);
        }
        if (!position.caret.isWaiting() && (!layer || layer->areTweensDone())) {
            showClickGlyph();
            if (position.caret.waitDeadline == 0 && ports.modes->isAutomode())
                position.caret.waitDeadline =
                    now + static_cast<uint32_t>(variables->getInt("s.automodewait"));
        }
    }

    // The deadline has to be passed, not reached.
    if (position.caret.waitDeadline != 0 && position.caret.waitDeadline < now) {
        if (!ports.modes->isVoiceHoldingAutomode()) {
            setStatus(STATUS_RUN);
            return true;
        }
    }

    bool over = false;
    if (position.caret.textShown) {
        over = !layer || layer->areTweensDone();
    } else if (position.caret.textCleared) {
        over = !layer || layer->areClearTweensDone();
    } else if (position.caret.soundEffect) {
        over = ports.sounds->getSets().se->isPlaying(position.caret.soundId) == 0;
    } else if (position.caret.media) {
        auto media = stage->findLayer(position.caret.mediaLayerId);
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
    serializer.setRaw(true);
    saveData->takeSnapshot(serializer, true);
    std::shared_ptr<CMemory> snapshot = serializer.finish();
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

void CVelorin::reloadScripts() {
    loader.clear();
    gameScripts.forget();
    // A script that can no longer be read (deleted while the game ran) leaves its carets on a file
    // never loaded, which runs off its end as any such position does.
    for (const CCaret& caret : position.callStack) {
        std::string file = caret.file;
        (void)loadScript(file);
    }
    std::string file = position.caret.file;
    (void)loadScript(file);
    platform::messageBox(window ? window->getHandle() : nullptr, texts.debugReload, texts.debugCaption,
                         platform::MB_OK);
}

bool CVelorin::onWindowButton(int button) {
    if (!ports.modes->hasWindowButtonHandler()) return false;
    const STATUS status = position.caret.getStatus();
    switch (status) {
        case STATUS_HIDE:
        case STATUS_BACKLOG:
            ports.modes->leaveModalStatus(status);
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
            ports.inputWindows->dialog->destroy();
            restoreStatus();
            break;
        default:
            if (stage->getTransitionMode() != 0) {
                tweens->finishTween(waits.transitionTween);
                finishTransition();
            }
            break;
    }
    variables->setInt("s.status.windowbutton", button);
    return !ports.modes->runWindowButtonHandler();
}

void CVelorin::onScreenResized() {
    if (stage->isSoftwareRenderer()) return;
    stage->applyScreenSize();
    if (!ports.inputWindows->textField) return;
    const float scale = stage->getScreenScale();
    const float offsetX = stage->getScreenOffsetX();
    const float offsetY = stage->getScreenOffsetY();
    ports.inputWindows->textField->show(
        static_cast<int>(static_cast<float>(ports.inputWindows->textFieldRect.getLeft()) * scale + offsetX),
        static_cast<int>(static_cast<float>(ports.inputWindows->textFieldRect.getTop()) * scale + offsetY),
        static_cast<int>(static_cast<float>(ports.inputWindows->textFieldRect.getWidth()) * scale),
        static_cast<int>(static_cast<float>(ports.inputWindows->textFieldRect.getHeight()) * scale), "");
}

void CVelorin::onDisplayModeChanged() {
    if (stage->isSoftwareRenderer()) return;
    if (window) window->toggleFullscreen();
    onScreenResized();
}

}  // namespace velorin
