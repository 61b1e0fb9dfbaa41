// CVelorin: handler blocks, the auto-mode and skip switches, the click-wait glyph, faded layers and
// the end of a transition.
#include "display/layer.h"
#include "foundation/text.h"
#include "script/attribute_values.h"
#include "script/velorin.h"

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

bool CVelorin::runHandler(const CScriptBlock& handler) {
    if (handler.getName().empty()) return true;
    const bool hasHandlerTag = handler.hasAttribute("handler");
    if (handler.hasAttribute("file") || handler.hasAttribute("label")) {
        const std::string& file = handler.getAttribute("file");
        const std::string& label = handler.getAttribute("label");
        const bool asCall = isSwitchOn(handler, "call");
        if (asCall ? call(file, label) : jump(file, label)) return true;
    } else if (hasHandlerTag) {
        // The interrupted position comes back when the handler's empty caret runs out. The handler
        // gets a scope of its own, so the interrupted routine's locals survive its return.
        callStack.push_back(currentCaret);
        currentCaret = CCaret();
        currentCaret.handlerFrame = true;
        variables->pushScope();
    }
    if (hasHandlerTag) {
        CScriptBlock tag(handler.getAttribute("handler"), 0);
        tag.getAttributes() = handler.getAttributes();
        currentCaret.queuedTags.push_back(std::move(tag));
    }
    return false;
}

void CVelorin::onLayerEvent(int kind, bool penetration, const CScriptBlock& handler) {
    if (avoidScreenShown) return;
    if (!penetration) {
        // Of overlapping layers only the first to report a click (or a rollover) in a frame acts.
        bool* handled = kind == ILayer::EVENT_CLICK      ? &clickHandledThisFrame
                        : kind == ILayer::EVENT_ROLLOVER ? &rolloverHandledThisFrame
                                                         : nullptr;
        if (handled) {
            if (*handled) return;
            *handled = true;
        }
    }
    switch (getStatus()) {
        case STATUS_RUN:
        case STATUS_CLICK_WAIT:
        case STATUS_STOP:
        case STATUS_WAIT:
            runHandler(handler);
            break;
        default:
            // A transition, a modal screen or a restore: the handler runs when the status comes back.
            queuedHandlerBlocks.push_back(handler);
            break;
    }
}

void CVelorin::setAutomodeAllowed(bool allow) {
    if (!allow) {
        setAutomode(false, false);
        touch->setLongPressEnabled(false);
    }
    automodeAllowed = allow;
}

void CVelorin::setAutomode(bool on, bool force) {
    if (on && !force && !automodeAllowed) return;
    if (on == automode) return;
    automode = on;
    const CIconInfo& indicator = automodeIndicators[messages->currentMessageLayer];
    if (on) {
        if (indicator.shown && !indicator.layer.empty()) {
            if (auto layer = stage->findLayer(indicator.layer)) layer->setVisible(true);
        }
        variables->setInt("s.status.automode", 1);
        runHandler(handlerBlocks[HANDLER_AUTOMODEIN]);
    } else {
        if (!indicator.layer.empty()) {
            if (auto layer = stage->findLayer(indicator.layer)) layer->setVisible(false);
        }
        variables->setInt("s.status.automode", 0);
        // A pending auto-mode advance is dropped; a timed wait keeps its deadline.
        if (!currentCaret.isWaiting()) currentCaret.waitDeadline = 0;
        runHandler(handlerBlocks[HANDLER_AUTOMODEOUT]);
    }
}

void CVelorin::setSkipAllowed(bool allow) {
    if (!allow) {
        setCommandSkip(false, false);
        setControlSkip(false, false);
    }
    skipAllowed = allow;
}

void CVelorin::setCommandSkip(bool on, bool force) {
    if (on && !force && !skipAllowed) return;
    if (on == commandSkip) return;
    commandSkip = on;
    variables->setInt("s.status.commandskip", on ? 1 : 0);
    runHandler(handlerBlocks[on ? HANDLER_COMMANDSKIPIN : HANDLER_COMMANDSKIPOUT]);
}

void CVelorin::setControlSkip(bool on, bool force) {
    if (on && !force && !skipAllowed) return;
    if (on == controlSkip) return;
    controlSkip = on;
    variables->setInt("s.status.controlskip", on ? 1 : 0);
    runHandler(handlerBlocks[on ? HANDLER_CONTROLSKIPIN : HANDLER_CONTROLSKIPOUT]);
}

void CVelorin::showClickGlyph() {
    // A page clear next shows the page glyph.
    const CScriptFile* script = findScript(currentCaret.file);
    const int32_t index = currentCaret.blockIndex;
    const bool page = script && index >= 0 && index < static_cast<int32_t>(script->blocks.size()) &&
                      script->blocks[index].getName() == "rp";
    messages->showClickGlyph(page);
}

void CVelorin::hideClickGlyph() { messages->hideClickGlyph(); }

void CVelorin::hideLayerFaded(const std::string& path) {
    auto layer = stage->findLayer(path);
    if (!layer) return;
    layer->finishTweens();
    // The layer stays visible at opacity 0.
    layer->addTween(tweens->registerTween(alphaSetter(layer), layer->getAlpha(), 0, kLayerFadeMs, {}));
}

void CVelorin::showLayerFaded(const std::string& path) {
    auto layer = stage->findLayer(path);
    if (!layer) return;
    layer->finishTweens();
    layer->setAlpha(0);
    layer->setVisible(true);
    layer->addTween(tweens->registerTween(alphaSetter(layer), 0, layer->getAlphaSetting(), kLayerFadeMs, {}));
}

void CVelorin::onDialogClosed(int result, const std::string& text) {
    if (!inputWindows.dialogResultVariable.empty()) variables->setInt(inputWindows.dialogResultVariable, result);
    if (!inputWindows.dialogTextVariable.empty()) {
        variables->setString(inputWindows.dialogTextVariable, inputWindows.dialogTextFieldSize != 0
                                                     ? substringByChars(text, 0, inputWindows.dialogTextFieldSize, charset)
                                                     : text);
    }
    restoreStatus();
}

void CVelorin::onInputText(const std::string& variable, const std::string& text) {
    variables->setString(variable, text);
}

void CVelorin::onInputClosed() {
    // The windows are released by the next frame, not inside their own callback.
    deferredCalls.push_back([this] { inputWindows.textField.reset(); });
    deferredCalls.push_back([this] { inputWindows.imeLine.reset(); });
    restoreStatus();
}

void CVelorin::finishTransition() {
    if (stage->getTransitionMode() == 0) return;
    stage->flip();
    restoreStatus();
}

}  // namespace velorin
