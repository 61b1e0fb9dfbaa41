// The modes switching on and off, the keys that switch them, and what the engine core asks of them.
#include "display/stage_port.h"
#include "input/input_port.h"
#include "input/key_config.h"
#include "platform/window/window.h"
#include "save/save_port.h"
#include "script/tags/mode_tags.h"
#include "script/values/velorin_variables.h"
#include "sound/sound_port.h"
#include "text/message_state.h"

namespace velorin {

namespace {

constexpr uint32_t kLayerFadeMs = 1000;

// A tween of a layer's opacity. The stage hands out a fresh handle for each lookup, which nothing
// else keeps, so the tween holds it: a weak hold would see it expire at once and fade nothing. A
// layer taken out of the tree meanwhile lives on until its fade ends, out of sight.
std::function<void(int)> alphaSetter(const std::shared_ptr<IStageLayer>& layer) {
    return [layer](int alpha) { layer->setAlpha(alpha); };
}

}  // namespace

bool CModeTags::isSkipping(bool debugSkip) const {
    return skipAllowed && (commandSkip || controlSkip || debugSkip);
}

bool CModeTags::isVoiceHoldingAutomode() const {
    if (!automode) return false;
    const CSoundSets* sounds = findSoundSets(context_);
    if (!sounds) return false;
    for (const std::string& id : automodeVoiceIds) {
        const int* effect = sounds->findEffect(id);
        if (effect && sounds->se->isPlaying(*effect) == 1) return true;
    }
    return false;
}

void CModeTags::setAutomodeAllowed(bool allow) {
    if (!allow) {
        setAutomode(false, false);
        context_.getTouch().setLongPressEnabled(false);
    }
    automodeAllowed = allow;
}

void CModeTags::setAutomode(bool on, bool force) {
    if (on && !force && !automodeAllowed) return;
    if (on == automode) return;
    automode = on;
    IStage& stage = context_.getStage();
    const CMessageState* messages = findMessageState(context_);
    const CIconInfo& indicator = automodeIndicators[messages ? messages->currentMessageLayer : std::string()];
    if (on) {
        if (indicator.shown && !indicator.layer.empty()) {
            if (auto layer = stage.findLayer(indicator.layer)) layer->setVisible(true);
        }
        runSwitchHandler(HANDLER_AUTOMODEIN, "s.status.automode", true);
    } else {
        if (!indicator.layer.empty()) {
            if (auto layer = stage.findLayer(indicator.layer)) layer->setVisible(false);
        }
        // The pending advance of the click wait auto mode was timing is dropped, also when that
        // wait sits under a button's handler, a call or the hidden windows: back at it, the page
        // waits for the player. A timed wait keeps its deadline, and so does a wait that only lets
        // the frame end (no flag), which would otherwise never end.
        auto dropAdvance = [](CCaret& caret) {
            if (!caret.isWaiting() && caret.getStatus() != CCaret::STATUS_WAIT) caret.waitDeadline = 0;
        };
        dropAdvance(context_.getCaret());
        for (CCaret& caret : context_.getCallStack()) dropAdvance(caret);
        runSwitchHandler(HANDLER_AUTOMODEOUT, "s.status.automode", false);
    }
}

void CModeTags::setSkipAllowed(bool allow) {
    if (!allow) {
        setCommandSkip(false, false);
        setControlSkip(false, false);
    }
    skipAllowed = allow;
}

void CModeTags::setCommandSkip(bool on, bool force) {
    if (on && !force && !skipAllowed) return;
    if (on == commandSkip) return;
    commandSkip = on;
    runSwitchHandler(on ? HANDLER_COMMANDSKIPIN : HANDLER_COMMANDSKIPOUT, "s.status.commandskip", on);
}

void CModeTags::setControlSkip(bool on, bool force) {
    if (on && !force && !skipAllowed) return;
    if (on == controlSkip) return;
    controlSkip = on;
    runSwitchHandler(on ? HANDLER_CONTROLSKIPIN : HANDLER_CONTROLSKIPOUT, "s.status.controlskip", on);
}

void CModeTags::runModeHandler(HANDLER slot) { context_.runHandler(handlerBlocks[slot], {}); }

void CModeTags::runSwitchHandler(HANDLER slot, const char* variable, bool on) {
    auto showState = [this, variable, on] { context_.getVariables().setInt(variable, on ? 1 : 0); };
    showState();
    context_.runHandler(handlerBlocks[slot], showState);
}

void CModeTags::hideLayerFaded(const std::string& path) {
    auto layer = context_.getStage().findLayer(path);
    if (!layer) return;
    layer->finishTweens();
    // The layer stays visible at opacity 0.
    layer->addTween(
        context_.getTweens().registerTween(alphaSetter(layer), layer->getAlpha(), 0, kLayerFadeMs, {}));
}

void CModeTags::showLayerFaded(const std::string& path) {
    auto layer = context_.getStage().findLayer(path);
    if (!layer) return;
    layer->finishTweens();
    layer->setAlpha(0);
    layer->setVisible(true);
    layer->addTween(context_.getTweens().registerTween(alphaSetter(layer), 0, layer->getAlphaSetting(),
                                                       kLayerFadeMs, {}));
}

bool CModeTags::handleModeKeys() {
    const uint32_t now = context_.getNow();
    if (mouseAutoHideDelay != 0 && lastMouseMove_ != 0 &&
        now - lastMouseMove_ >= static_cast<uint32_t>(mouseAutoHideDelay)) {
        while (platform::showCursor(false) >= 0) {
        }
        lastMouseMove_ = 0;
    }

    IKeyConfig& keys = context_.getKeyConfig();
    if (automode &&
        keys.isDecide(automodeStopByClick ? KEY_ROLE_AUTOMODE_OFF_BY_CLICK : KEY_ROLE_AUTOMODE_OFF)) {
        setAutomode(false, false);
        return true;
    }
    if (commandSkip && keys.isDecide(KEY_ROLE_COMMAND_SKIP_OFF)) {
        setCommandSkip(false, false);
        return true;
    }
    const bool held = keys.isDown(KEY_ROLE_CONTROL_SKIP);
    if (held != controlSkip) setControlSkip(held, false);

    if (avoidImage.empty()) return false;
    if (!avoidScreenShown_) {
        if (!keys.isDecide(KEY_ROLE_AVOID_ON)) return false;
        showAvoidScreen(true);
        return true;
    }
    // Nothing of the script runs while the avoid screen shows.
    if (keys.isDecide(KEY_ROLE_AVOID_OFF)) showAvoidScreen(false);
    return true;
}

void CModeTags::showAvoidScreen(bool shown) {
    avoidScreenShown_ = shown;
    if (shown) {
        context_.getStage().setOverlayImage(avoidImage);
    } else {
        context_.getStage().clearOverlay();
    }
    if (CSoundSets* sounds = findSoundSets(context_)) sounds->setMute(shown);
}

IModes::PASS CModeTags::handleRoleKeys(bool& done) {
    IInput& input = context_.getInput();
    IKeyConfig& keys = context_.getKeyConfig();
    // Asked only at a wait with no handler queued or running, so a key's handler runs alone, and now:
    // whether it ran decides if the key was taken. Walked over copies: a handler may change the maps.
    for (const auto& [key, handler] : std::map<int, CScriptBlock>(pushHandlersWithoutRepeat)) {
        if (input.isDecide(key) && !context_.runHandlerNow(handler)) {
            done = true;
            return PASS::END_UPDATE;
        }
    }
    for (const auto& [key, handler] : std::map<int, CScriptBlock>(pushHandlersWithRepeat)) {
        if (input.isPush(key) && !context_.runHandlerNow(handler)) {
            done = true;
            return PASS::END_UPDATE;
        }
    }

    if (screenDirection_ != previousScreenDirection_) {
        CVelorinVariables& variables = context_.getVariables();
        variables.setInt("s.status.screendirection", screenDirection_);
        variables.setInt("s.status.screendirectionprevious", previousScreenDirection_);
        previousScreenDirection_ = screenDirection_;
        // At the same wait as the keys: alone, and now.
        if (!context_.runHandlerNow(handlerBlocks[HANDLER_DIRCHG])) return PASS::NEXT_PASS;
    }

    if (!inRightClickMode) {
        if ((rightClickAllowed && isRoleDecided(KEY_ROLE_ENTER_RIGHT_CLICK)) ||
            requests_[REQUEST_RIGHT_CLICK]) {
            requests_[REQUEST_RIGHT_CLICK] = false;
            if (!isRightClickFile(context_.getCaret().file)) {
                // The mode is on even when the routine cannot be reached: its leave key then tries
                // "leave" and reports that too, while hide and the backlog stay out of reach.
                if (context_.call(rightClickFile, "")) {
                    roleFailed(KEY_ROLE_ENTER_RIGHT_CLICK, "");
                    // The two roles share their keys by default: the press that failed to enter
                    // must not also count as a leave press in this frame.
                    spentRoles_.insert(KEY_ROLE_LEAVE_RIGHT_CLICK);
                }
                inRightClickMode = true;
                rightClickCallDepth = 0;
                return PASS::NEXT_PASS;
            }
        }
    } else if (isRoleDecided(KEY_ROLE_LEAVE_RIGHT_CLICK) || requests_[REQUEST_RIGHT_CLICK]) {
        requests_[REQUEST_RIGHT_CLICK] = false;
        while (rightClickCallDepth != 0) {
            if (context_.returnFromCall()) break;
        }
        if (context_.jump(rightClickFile, "leave")) roleFailed(KEY_ROLE_LEAVE_RIGHT_CLICK, "leave");
        return PASS::NEXT_PASS;
    }

    if (!inRightClickMode) {
        if ((hideAllowed && keys.isDecide(KEY_ROLE_ENTER_HIDE)) || requests_[REQUEST_HIDE]) {
            requests_[REQUEST_HIDE] = false;
            enterHideMode();
            done = true;
            return PASS::NEXT_PASS;
        }
        if ((backlogAllowed && keys.isDecide(KEY_ROLE_OPEN_BACKLOG)) || requests_[REQUEST_BACKLOG]) {
            requests_[REQUEST_BACKLOG] = false;
            enterBacklog();
            done = true;
            return PASS::NEXT_PASS;
        }
    }

    if (keys.isDecide(KEY_ROLE_AUTOMODE_ON)) {
        setAutomode(true, false);
        done = true;
        return PASS::NEXT_PASS;
    }
    if (keys.isDecide(KEY_ROLE_COMMAND_SKIP_ON)) {
        setCommandSkip(true, false);
        done = true;
        return PASS::NEXT_PASS;
    }
    return PASS::NOTHING;
}

bool CModeTags::isRoleDecided(int role) {
    return spentRoles_.count(role) == 0 && context_.getKeyConfig().isDecide(role);
}

bool CModeTags::isRightClickFile(const std::string& file) const {
    return file == rightClickFile || file == rightClickFile + ".iet";
}

void CModeTags::roleFailed(int role, const char* label) {
    // The key stays decided for the rest of the frame; acting on it again would fail again at once.
    spentRoles_.insert(role);
    context_.log(LOG_LEVEL_ERROR, "%s: [rclick file=\"%s\" label=\"%s\"] %s",
                 context_.getCaret().file.c_str(), rightClickFile.c_str(), label,
                 context_.getTexts().placeNotFound.c_str());
}

void CModeTags::runModalStatus(STATUS status) {
    IKeyConfig& keys = context_.getKeyConfig();
    if (status == STATUS_HIDE) {
        if (keys.isDecide(KEY_ROLE_LEAVE_HIDE)) leaveHideMode();
    } else if (status == STATUS_BACKLOG) {
        const CMessageState* messages = findMessageState(context_);
        if (keys.isDecide(KEY_ROLE_CLOSE_BACKLOG) || !messages ||
            messages->backlog->turnPage(keys.isDecide(KEY_ROLE_BACKLOG_PREVIOUS),
                                        keys.isDecide(KEY_ROLE_BACKLOG_NEXT)))
            leaveBacklog();
    }
}

void CModeTags::leaveModalStatus(STATUS status) {
    if (status == STATUS_HIDE) {
        leaveHideMode();
    } else if (status == STATUS_BACKLOG) {
        leaveBacklog();
    }
}

void CModeTags::onStatusSet(STATUS status) {
    // Now: the modal status just entered would hold a queued handler until it is left again.
    if (status == STATUS_HIDE) {
        context_.runHandlerNow(handlerBlocks[HANDLER_HIDEIN]);
    } else if (status == STATUS_BACKLOG) {
        context_.runHandlerNow(handlerBlocks[HANDLER_BACKLOGIN]);
    }
}

void CModeTags::onStatusRestored(STATUS left) {
    // A click held back while the screen was covered has just run: this one waits behind it.
    if (left == STATUS_HIDE) {
        runModeHandler(HANDLER_HIDEOUT);
    } else if (left == STATUS_BACKLOG) {
        runModeHandler(HANDLER_BACKLOGOUT);
    }
}

void CModeTags::onCall() {
    if (inRightClickMode) ++rightClickCallDepth;
}

void CModeTags::onReturn(bool fromHandler) {
    // A handler run for one tag is not a call of the right-click routine.
    if (!inRightClickMode || fromHandler) return;
    if (rightClickCallDepth == 0) {
        inRightClickMode = false;
        context_.getSaveData().save("", false, false);
    } else {
        --rightClickCallDepth;
    }
}

bool CModeTags::leavesRightClickRoutine(const std::string& from, const std::string& to) const {
    return inRightClickMode && isRightClickFile(from) && !isRightClickFile(to);
}

bool CModeTags::hasWindowButtonHandler() const {
    return !handlerBlocks[HANDLER_WINDOWBUTTON].getName().empty();
}

bool CModeTags::runWindowButtonHandler() {
    // Now: the window asks between frames whether the script took the button, and acts on it itself
    // when not, so the answer cannot wait for a turn.
    return context_.runHandlerNow(handlerBlocks[HANDLER_WINDOWBUTTON]);
}

void CModeTags::onMouseMove(uint32_t now) {
    if (lastMouseMove_ == 0) {
        while (platform::showCursor(true) < 0) {
        }
    }
    lastMouseMove_ = now;
}

void CModeTags::onStopTag() {
    if (automodeStopByStop) setAutomode(false, false);
}

void CModeTags::setPushHandler(int key, bool repeating, const CScriptBlock& block) {
    (repeating ? pushHandlersWithRepeat : pushHandlersWithoutRepeat)[key] = block;
}

void CModeTags::erasePushHandler(int key) {
    pushHandlersWithoutRepeat.erase(key);
    pushHandlersWithRepeat.erase(key);
}

void CModeTags::setScreenCovered(const std::set<std::string>& modeLayers, bool covered) {
    IStage& stage = context_.getStage();
    stage.suspendDrag(covered);
    for (const std::string& layerPath : modeLayers) {
        if (covered) {
            hideLayerFaded(layerPath);
        } else {
            showLayerFaded(layerPath);
        }
    }
    if (IMessageLayer* layer = stage.getCurrentMessageLayer()) {
        layer->setLinksCovered(covered);
        layer->resetTweens();
        if (const CMessageState* messages = findMessageState(context_))
            layer->startTweens(messages->coverTweens(covered), false);
    }
}

void CModeTags::enterHideMode() {
    context_.setStatus(STATUS_HIDE);
    setScreenCovered(hideModeLayers, true);
    if (CMessageState* messages = findMessageState(context_)) messages->hideClickGlyph();
}

void CModeTags::leaveHideMode() {
    context_.restoreStatus();
    setScreenCovered(hideModeLayers, false);
}

bool CModeTags::enterBacklog() {
    CMessageState* state = findMessageState(context_);
    if (!state) return false;
    CMessageState& messages = *state;
    if (messages.backlog->openLastPage(context_.getStage().findMessageLayer(messages.backlogLayer)))
        return false;
    context_.setStatus(STATUS_BACKLOG);
    setScreenCovered(backlogModeLayers, true);
    messages.hideClickGlyph();
    if (const std::string* indicator = messages.backlogIndicatorLayer()) showLayerFaded(*indicator);
    return true;
}

void CModeTags::leaveBacklog() {
    context_.restoreStatus();
    setScreenCovered(backlogModeLayers, false);
    CMessageState* messages = findMessageState(context_);
    if (!messages) return;
    if (const std::string* indicator = messages->backlogIndicatorLayer()) hideLayerFaded(*indicator);
    messages->backlog->close();
}

}  // namespace velorin
