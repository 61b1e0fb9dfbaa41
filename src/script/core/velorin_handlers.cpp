// CVelorin: handler runs and the handlers of events, the click-wait glyph, and the ends of the
// text-taking windows and of a transition.
#include <algorithm>
#include <utility>

#include "foundation/text.h"
#include "script/core/velorin.h"
#include "script/values/attribute_values.h"

namespace velorin {

bool CVelorin::runHandlerNow(const CScriptBlock& handler) {
    if (handler.getName().empty()) return true;
    const bool hasHandlerTag = handler.hasAttribute("handler");
    if (handler.hasAttribute("file") || handler.hasAttribute("label")) {
        const std::string& file = handler.getAttribute("file");
        const std::string& label = handler.getAttribute("label");
        const bool asCall = isSwitchOn(handler, "call");
        // Written as it is, or judged when the tag that set it ran.
        if (refusesComputed(CODE_SCRIPT, file, handler.getName(), "file", handler.getAttributes(), false))
            return true;
        if (asCall ? call(file, label) : jump(file, label)) {
            // Too deep a call has said so itself.
            if (!asCall || !isCallStackFull()) logHandlerPlaceNotFound(handler);
            return true;
        }
        if (asCall)
            position.caret.routine = {CCaret::CRoutine::KIND_HANDLER_CALL, label, position.caret.file};
    } else if (hasHandlerTag) {
        // The interrupted position comes back when the handler's empty caret runs out. The handler
        // gets a scope of its own, so the interrupted routine's locals survive its return.
        position.callStack.push_back(position.caret);
        position.caret = CCaret();
        position.caret.handlerFrame = true;
        variables->pushScope();
    }
    if (hasHandlerTag) {
        CScriptBlock tag(handler.getAttribute("handler"), 0);
        tag.getAttributes() = handler.getAttributes();
        // A handler a load brought back knows the line of the tag that set it, not its script.
        const CHandlerOrigin* origin = handler.getHandlerOrigin();
        tag.setHandlerOrigin(origin ? *origin : CHandlerOrigin{"", handler.getLine()});
        position.caret.queuedTags.push_back(std::move(tag));
    }
    // Whatever moved the script, a player's event after it waits until the script does, and
    // whatever else this frame sets off until the script has begun what this handler gave it.
    position.handlerRunning = true;
    position.handlerUnstarted = true;
    return false;
}

void CVelorin::logHandlerPlaceNotFound(const CScriptBlock& handler) {
    if (!engineLog.firstHandlerNote(handler.toString())) return;
    // The handler runs far from the tag that set it, which names its target; "file" is where it
    // jumps, so a [setonclick handler=save file=quick.dat] goes to a script quick.dat and saves nothing.
    std::string named;
    for (const char* key : {"id", "file", "label"}) {
        if (handler.hasAttribute(key))
            named += std::string(" ") + key + "=\"" + handler.getAttribute(key) + "\"";
    }
    const std::string setOn =
        handler.getLine() > 0 ? ", set on line " + std::to_string(handler.getLine()) : "";
    log(LOG_LEVEL_ERROR, "the handler of [%s%s]%s: %s", handler.getName().c_str(), named.c_str(),
        setOn.c_str(), texts.placeNotFound.c_str());
}

void CVelorin::logUnknownHandler(const CScriptBlock& tag, const CHandlerOrigin& origin) {
    // Once for each tag that set it: a drag handler runs at every frame of the drag.
    const std::string set = origin.file + "(" + std::to_string(origin.line) + ")";
    if (!engineLog.firstHandlerNote(set + tag.toString())) return;
    // The handler's tag belongs to no line; the tag that set the handler does.
    std::string place;
    std::string setBy;
    if (!origin.file.empty()) {
        place = origin.file + (origin.line > 0 ? "(" + std::to_string(origin.line) + "): " : ": ");
        setBy = origin.line > 0 ? "the handler set on this line" : "a handler set in this script";
    } else if (origin.line > 0) {
        setBy = "a handler set on line " + std::to_string(origin.line) + " of a script no save keeps";
    } else {
        setBy = "a handler whose tag no save keeps";
    }
    // A label of the story is what a maker means most often; it is reached another way.
    log(LOG_LEVEL_ERROR,
        "%s[%s] %s (%s: a handler is a tag or a macro, not a label; go to a label with label= and "
        "file=, or add its file with [macroadd] to make it a macro)",
        place.c_str(), tag.getName().c_str(), texts.unknownTag.c_str(), setBy.c_str());
}

void CVelorin::runHandler(const CScriptBlock& handler, std::function<void()> showState) {
    // A switch set off by the script runs where the script set it off, inside whatever handler
    // that script belongs to. One set off beside another handler of the frame (a click that stops
    // auto mode and the click's own handler, a screen left and the click held back behind it)
    // would run first, inside that handler's call, or jump from under it and lose it.
    // Switches keep their order all the same: the button's macro that switches the mode on again
    // runs the in handler behind the click's out handler still waiting, not before it. A switch
    // without a handler waits too when it has a state to show, or the earlier handler would leave
    // the mode's variable at its own state.
    const bool behindSwitch = std::any_of(position.queuedHandlers.begin(), position.queuedHandlers.end(),
                                          [](const CQueuedHandler& queued) { return queued.fromSwitch; });
    if (handler.getName().empty() && !(behindSwitch && showState)) return;
    if (position.handlerUnstarted || behindSwitch) {
        position.queuedHandlers.push_back({handler, {}, std::move(showState), true});
        return;
    }
    (void)runHandlerNow(handler);
}

void CVelorin::runOrQueueHandler(const CScriptBlock& handler, std::function<bool()> stillMeant) {
    if (handler.getName().empty()) return;
    // A second handler in one frame (a rollout and a click as the pointer changes buttons) would
    // otherwise jump from inside the call the first has pushed, which nobody returns. A transition,
    // a modal screen or a restore holds the handler until the status comes back.
    if (runsHandlers(position.caret.getStatus()) && !position.handlerRunning && !position.handlerUnstarted &&
        position.queuedHandlers.empty()) {
        runHandlerNow(handler);
        return;
    }
    position.queuedHandlers.push_back({handler, std::move(stillMeant)});
}

void CVelorin::runQueuedHandler() {
    while (!position.handlerRunning && !position.queuedHandlers.empty()) {
        const CQueuedHandler queued = std::move(position.queuedHandlers.front());
        position.queuedHandlers.pop_front();
        // A tap's rollover comes after its click's label has made the next screen: the button of
        // that name there is another, which the pointer never reached.
        if (queued.stillMeant && !queued.stillMeant()) continue;
        if (queued.showState) queued.showState();
        runHandlerNow(queued.block);
    }
}

void CVelorin::showClickGlyph() {
    // A page clear next shows the page glyph.
    const CScriptFile* script = findScript(position.caret.file);
    const int32_t index = position.caret.blockIndex;
    const bool page = script && index >= 0 && index < static_cast<int32_t>(script->blocks.size()) &&
                      script->blocks[index].getName() == "rp";
    ports.messages->showClickGlyph(page);
}

void CVelorin::hideClickGlyph() { ports.messages->hideClickGlyph(); }

void CVelorin::onDialogClosed(WaitToken wait, int result, const std::string& text) {
    // The answer belongs to a screen the game has left.
    if (!holdsWait(wait)) return;
    if (!ports.inputWindows->dialogResultVariable.empty())
        variables->setInt(ports.inputWindows->dialogResultVariable, result);
    if (!ports.inputWindows->dialogTextVariable.empty()) {
        variables->setString(ports.inputWindows->dialogTextVariable,
                             ports.inputWindows->dialogTextFieldSize != 0
                                 ? substringByChars(text, 0, ports.inputWindows->dialogTextFieldSize, charset)
                                 : text);
    }
    endWait(wait);
}

void CVelorin::onInputText(const std::string& variable, const std::string& text) {
    variables->setString(variable, text);
}

void CVelorin::onInputClosed(WaitToken wait) {
    // The windows are released by the next frame, not inside their own callback.
    deferredCalls.push_back([this] { ports.inputWindows->textField.reset(); });
    deferredCalls.push_back([this] { ports.inputWindows->imeLine.reset(); });
    endWait(wait);
}

void CVelorin::startFadeTransition(uint32_t ms) {
    stage->setTransitionMode(1);
    stage->setTransitionLayerAlpha(0);
    std::weak_ptr<IStage> weakStage = stage;
    startTransition(
        [weakStage](int alpha) {
            if (auto s = weakStage.lock()) s->setTransitionLayerAlpha(alpha);
        },
        0, 255, ms);
}

void CVelorin::startTransition(std::function<void(int)> setter, int from, int to, uint32_t ms) {
    waits.transitionTween =
        tweens->registerTween(std::move(setter), from, to, ms, [this] { finishTransition(); });
}

void CVelorin::finishTransition() {
    if (stage->getTransitionMode() == 0) return;
    stage->flip();
    endWait(std::exchange(waits.transitionWait, 0));
}

}  // namespace velorin
