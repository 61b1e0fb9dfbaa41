// CVelorin: script loading, the moves of a position (jump, call, return), the automatic save on
// closing, and the flow tags.
#include <algorithm>

#include "foundation/text.h"
#include "foundation/timer.h"
#include "script/attribute_values.h"
#include "script/velorin.h"

namespace velorin {

namespace {

// Log level of the failures reported by this file's tags.
constexpr int kLevelError = 1;

}  // namespace

// Returns true on failure. An empty name fails without asking the loader.
bool CVelorin::loadScript(std::string& file) {
    if (file.empty()) return true;
    return loader.loadScript(file);
}

// -1 when no file is running or the running file is not among the loaded scripts.
int32_t CVelorin::currentBlockCount() const {
    if (currentCaret.file.empty()) return -1;
    const CScriptFile* script = findScript(currentCaret.file);
    return script ? static_cast<int32_t>(script->blocks.size()) : -1;
}

// Returns true on failure: the file cannot be loaded, is missing, or lacks the label. In each of
// these cases the caret is left unchanged. An empty file means the running file, and an empty
// label means block 0.
bool CVelorin::jump(std::string file, const std::string& label) {
    if (file.empty()) file = currentCaret.file;
    if (loadScript(file)) return true;
    int32_t index = 0;
    if (!label.empty()) {
        const CScriptFile* script = findScript(file);
        if (!script) return true;
        auto found = script->labels.find(label);
        if (found == script->labels.end()) return true;
        index = found->second;
    }
    currentCaret = CCaret(file, index);
    hideClickGlyph();
    return false;
}

// The caret is pushed before the jump and popped again if the jump fails, so a failed call leaves
// the stack as it was. Only a successful call notifies the modes and opens a variable scope, which
// returnFromCall closes.
bool CVelorin::call(const std::string& file, const std::string& label) {
    callStack.push_back(currentCaret);
    if (jump(file, label)) {
        callStack.pop_back();
        return true;
    }
    modes->onCall();
    variables->pushScope();
    return false;
}

// True when there is no caller. handlerFrame is read before the caret is replaced, because it
// belongs to the frame being left.
bool CVelorin::returnFromCall() {
    if (callStack.empty()) return true;
    const bool fromHandler = currentCaret.handlerFrame;
    currentCaret = std::move(callStack.back());
    callStack.pop_back();
    modes->onReturn(fromHandler);
    variables->popScope();
    return false;
}

// An autosaveMode of 0 passes an empty file name.
void CVelorin::saveAutosave() { saveData->save(autosaveMode != 0 ? "autosave.dat" : "", true, true); }

// The flag reaches the messages only while skipping is also on.
void CVelorin::startTextInTweens(bool skippedListWhileSkipping) {
    messages->startTextInTweens(skippedListWhileSkipping && isSkipping());
}

void CVelorin::tagGoto(CScriptBlock& tag, bool) {
    // A jump block without its target (a damaged compiled script) ends the file rather than
    // restarting it.
    if (!tag.hasAttribute("\vindex")) {
        // For example, with 40 blocks the caret goes to 40, one past the last block. When there is
        // no script, -1 is clamped to 0.
        currentCaret.blockIndex = std::max<int32_t>(currentBlockCount(), 0);
        return;
    }
    // The hidden "\vindex" attribute holds the index of the target block.
    currentCaret.blockIndex = attributeToInt(tag.getAttribute("\vindex"));
}

void CVelorin::tagIf(CScriptBlock& tag, bool replay) {
    // A nonzero estimate goes on to the next block; zero jumps to the target.
    if (attributeToInt(tag.getAttribute("estimate")) != 0) return;
    tagGoto(tag, replay);
}

void CVelorin::logPlaceNotFound(const CScriptBlock& tag) {
    log(kLevelError, "%s(%d): [%s file=\"%s\" label=\"%s\"] %s", currentCaret.file.c_str(), tag.getLine(),
        tag.getName().c_str(), tag.getAttribute("file").c_str(), tag.getAttribute("label").c_str(),
        texts.placeNotFound.c_str());
}

void CVelorin::tagJump(CScriptBlock& tag, bool) {
    if (jump(tag.getAttribute("file"), tag.getAttribute("label"))) logPlaceNotFound(tag);
}

void CVelorin::tagCall(CScriptBlock& tag, bool) {
    if (call(tag.getAttribute("file"), tag.getAttribute("label"))) logPlaceNotFound(tag);
}

void CVelorin::tagReturn(CScriptBlock&, bool) {
    // A return with no caller ends the script.
    if (returnFromCall()) setStatus(STATUS_END);
}

void CVelorin::tagExit(CScriptBlock&, bool) { setStatus(STATUS_END); }

void CVelorin::tagLua(CScriptBlock&, bool) {
    // The code of a "lua" block ran when its file was loaded.
}

void CVelorin::tagClickWait(CScriptBlock&, bool) {
    startTextInTweens(true);
    setStatus(STATUS_CLICK_WAIT);
}

void CVelorin::tagStop(CScriptBlock&, bool) {
    startTextInTweens(true);
    setStatus(STATUS_STOP);
    modes->onStopTag();
}

void CVelorin::tagWait(CScriptBlock& tag, bool) {
    const int32_t inputMode = attributeToInt(tag.getAttribute("input"));
    // Input mode 2 skips the wait entirely while skipping. Mode 1 turns any wait below into a
    // click wait.
    if (inputMode == 2 && isSkipping()) return;

    if (tag.hasAttribute("se")) {
        auto effect = sounds.effectIds.find(tag.getAttribute("se"));
        // An effect id that is not in the table means no wait at all.
        if (effect == sounds.effectIds.end()) return;
        // Without "time", the wait lasts until that effect ends. With "time", the deadline counts
        // from the effect's start: a start of 5000 and a time of 300 give 5300.
        if (!tag.hasAttribute("time")) {
            currentCaret.soundEffect = true;
            currentCaret.soundId = effect->second;
        } else {
            const uint32_t started = sounds.se->getStartTime(effect->second);
            // A start time of 0 means no wait.
            if (started == 0) return;
            currentCaret.timed = true;
            currentCaret.waitDeadline =
                started + static_cast<uint32_t>(attributeToInt(tag.getAttribute("time")));
        }
    } else if (tag.hasAttribute("video")) {
        currentCaret.media = true;
        currentCaret.mediaLayerId = tag.getAttribute("video");
    } else {
        // Scenario 1 waits for the text to be shown and 2 for it to be cleared. Any other value
        // waits "time" from the timer's current time.
        const int32_t scenario = attributeToInt(tag.getAttribute("scenario"));
        if (scenario == 1) {
            currentCaret.textShown = true;
            startTextInTweens(false);
        } else if (scenario == 2) {
            currentCaret.textCleared = true;
        } else {
            currentCaret.timed = true;
            currentCaret.waitDeadline = CTimer::getInstance()->getTime() +
                                        static_cast<uint32_t>(attributeToInt(tag.getAttribute("time")));
            startTextInTweens(true);
        }
    }
    setStatus(inputMode == 1 ? STATUS_CLICK_WAIT : STATUS_WAIT);
}

void CVelorin::tagTag(CScriptBlock& tag, bool replay) {
    std::vector<std::string> items;
    splitEscaped(tag.getAttribute("data"), items, ",", "\\");
    // The items must be a tag name followed by name/value pairs, so their count must be odd. For
    // example, "lyprop,id,a,alpha,128" gives 5 items.
    if (items.empty() || items.size() % 2 == 0) {
        log(kLevelError, "%s(%d): %s", currentCaret.file.c_str(), tag.getLine(), texts.badParameter.c_str());
        return;
    }
    CScriptBlock block(items[0], 0);
    for (size_t i = 1; i + 1 < items.size(); i += 2) block.getAttributes().emplace(items[i], items[i + 1]);
    execTag(std::move(block), replay);
}

void CVelorin::tagMacroadd(CScriptBlock& tag, bool) {
    const std::string& file = tag.getAttribute("file");
    // A file is added only once.
    if (std::find(macroFiles.begin(), macroFiles.end(), file) == macroFiles.end()) macroFiles.push_back(file);
}

void CVelorin::tagMacrodel(CScriptBlock& tag, bool) {
    auto found = std::find(macroFiles.begin(), macroFiles.end(), tag.getAttribute("file"));
    if (found != macroFiles.end()) macroFiles.erase(found);
}

void CVelorin::tagCalllua(CScriptBlock& tag, bool) {
    // callFunction returns true on failure; the error is then logged.
    if (lua->callFunction(tag.getAttribute("function"), tag.getAttributes())) {
        log(kLevelError, "%s(%d): [Lua] %s", currentCaret.file.c_str(), tag.getLine(),
            lua->getLastError().c_str());
    }
}

}  // namespace velorin
