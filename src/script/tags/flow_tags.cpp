/*
 * Carries out the tags that move the script, each through the context alone. registerTags binds
 * each name to a member handler, and the core later calls that handler with the tag's evaluated
 * attributes. Jumps, calls and returns go through the context, while compiled conditions and loops
 * rewrite the caret's block index directly. Waits set flags on the caret before setStatus, so the
 * frame's checks know what ends them. The module's only state is the context reference.
 */
#include "script/tags/flow_tags.h"

#include <algorithm>

#include "app/main_window.h"
#include "app/win_main.h"
#include "foundation/text.h"
#include "foundation/timer.h"
#include "platform/window/window.h"
#include "save/save_port.h"
#include "script/language/script_loader.h"
#include "script/services/lua_services.h"
#include "script/services/mode_services.h"
#include "script/values/attribute_values.h"
#include "script/values/velorin_variables.h"
#include "sound/sound_port.h"
#include "text/message_state.h"

namespace velorin {

namespace {

// Length in milliseconds of the fade that tagReset runs after the reboot.
constexpr uint32_t kResetFadeMs = 1000;

}  // namespace

// CTagTable refuses a second add of a name, so every name here must be unique among all modules;
// "if", "elseif" and "loop" share one handler because each compiles to a conditional goto.
void CFlowTags::registerTags(CTagTable& table) {
    table.add("\vgoto", this, &CFlowTags::tagGoto, kDataTag);
    table.add("tag", this, &CFlowTags::tagTag, CTagCode{REACH_OUTSIDE, {{"data", CODE_TAG_TEXT}}});
    table.add("stop", this, &CFlowTags::tagStop, kDataTag);
    table.add("jump", this, &CFlowTags::tagJump, kGotoTag);
    table.add("call", this, &CFlowTags::tagCall, kGotoTag);
    table.add("return", this, &CFlowTags::tagReturn, kDataTag);
    table.add("exit", this, &CFlowTags::tagExit);
    table.add("lua", this, &CFlowTags::tagLua, CTagCode{REACH_OUTSIDE, {{"script", CODE_LUA_SOURCE}}});
    table.add("@", this, &CFlowTags::tagClickWait, kDataTag);
    table.add("wait", this, &CFlowTags::tagWait, kDataTag);
    table.add("if", this, &CFlowTags::tagIf);
    table.add("elseif", this, &CFlowTags::tagIf);
    table.add("loop", this, &CFlowTags::tagIf);
    table.add("macroadd", this, &CFlowTags::tagMacroadd, CTagCode{REACH_GAME, {{"file", CODE_SCRIPT}}});
    table.add("macrodel", this, &CFlowTags::tagMacrodel);
    table.add("calllua", this, &CFlowTags::tagCalllua,
              CTagCode{REACH_DATA, {{"function", CODE_LUA_FUNCTION}}});
    table.add("reset", this, &CFlowTags::tagReset);
}

// -1 both when the caret has no file and when that file is not loaded.
int32_t CFlowTags::currentBlockCount() const {
    const CCaret& caret = context_.getCaret();
    if (caret.file.empty()) return -1;
    const CScriptFile* script = context_.findScript(caret.file);
    return script ? static_cast<int32_t>(script->blocks.size()) : -1;
}

void CFlowTags::startTextInTweens(bool skippedListWhileSkipping) {
    if (CMessageState* messages = findMessageState(context_))
        messages->startTextInTweens(skippedListWhileSkipping && context_.isSkipping());
}

void CFlowTags::tagGoto(CScriptBlock& tag, bool) {
    // A jump block without its target (a damaged compiled script) ends the file rather than
    // restarting it.
    if (!tag.hasAttribute("\vindex")) {
        // The -1 of an unknown file is clamped to 0 so the index never goes negative; with 12
        // blocks it becomes 12, one past the last block.
        context_.getCaret().blockIndex = std::max<int32_t>(currentBlockCount(), 0);
        return;
    }
    // The target index is written into the block when the script is compiled.
    context_.getCaret().blockIndex = attributeToInt(tag.getAttribute("\vindex"));
}

void CFlowTags::tagIf(CScriptBlock& tag, bool replay) {
    // A nonzero "estimate" means the condition held and the script goes on to the next block; "0"
    // takes the jump to "\vindex".
    if (attributeToInt(tag.getAttribute("estimate")) != 0) return;
    tagGoto(tag, replay);
}

void CFlowTags::logPlaceNotFound(const CScriptBlock& tag) {
    context_.log(LOG_LEVEL_ERROR, "%s(%d): [%s file=\"%s\" label=\"%s\"] %s",
                 context_.getCaret().file.c_str(), tag.getLine(), tag.getName().c_str(),
                 tag.getAttribute("file").c_str(), tag.getAttribute("label").c_str(),
                 context_.getTexts().placeNotFound.c_str());
}

void CFlowTags::tagJump(CScriptBlock& tag, bool) {
    // jump returns true on failure.
    if (context_.jump(tag.getAttribute("file"), tag.getAttribute("label"))) logPlaceNotFound(tag);
}

void CFlowTags::tagCall(CScriptBlock& tag, bool) {
    // Too deep a call has said so itself.
    if (context_.call(tag.getAttribute("file"), tag.getAttribute("label")) && !context_.isCallStackFull())
        logPlaceNotFound(tag);
}

void CFlowTags::tagReturn(CScriptBlock&, bool) {
    // A return with nothing on the call stack ends the script rather than being ignored.
    if (context_.returnFromCall()) context_.setStatus(STATUS_END);
}

void CFlowTags::tagExit(CScriptBlock&, bool) { context_.setStatus(STATUS_END); }

void CFlowTags::tagLua(CScriptBlock&, bool) {
    // The code of a "lua" block ran when its file was loaded.
}

void CFlowTags::tagClickWait(CScriptBlock&, bool) {
    startTextInTweens(true);
    context_.setStatus(STATUS_CLICK_WAIT);
}

void CFlowTags::tagStop(CScriptBlock&, bool) {
    startTextInTweens(true);
    context_.setStatus(STATUS_STOP);
    // The modes hear of the stop only once the status is already STATUS_STOP.
    context_.getModes().onStopTag();
}

void CFlowTags::tagWait(CScriptBlock& tag, bool) {
    const int32_t inputMode = attributeToInt(tag.getAttribute("input"));
    // input=2 drops the wait entirely while skipping; input=1 makes any wait below a click wait.
    if (inputMode == 2 && context_.isSkipping()) return;

    if (tag.hasAttribute("se")) {
        const CSoundSets* sounds = findSoundSets(context_);
        // No sound sets or an unknown "se" name: the tag does nothing and the script does not
        // wait.
        if (!sounds) return;
        auto effect = sounds->effectIds.find(tag.getAttribute("se"));
        if (effect == sounds->effectIds.end()) return;
        if (!tag.hasAttribute("time")) {
            // Without "time" the wait lasts until that sound effect ends.
            context_.getCaret().soundEffect = true;
            context_.getCaret().soundId = effect->second;
        } else {
            const uint32_t started = sounds->se->getStartTime(effect->second);
            // With no start time the tag returns without waiting; otherwise a sound started at
            // 5000 with time=300 ends the wait at 5300.
            if (started == 0) return;
            context_.getCaret().timed = true;
            context_.getCaret().waitDeadline =
                started + static_cast<uint32_t>(attributeToInt(tag.getAttribute("time")));
        }
    } else if (tag.hasAttribute("video")) {
        context_.getCaret().media = true;
        context_.getCaret().mediaLayerId = tag.getAttribute("video");
        // A save brings the movie layer back playing from its first frame: one made during this
        // wait puts the script back at this tag, so that the loaded story waits for the movie again
        // instead of going on beside it.
        (void)context_.beginWait(inputMode == 1 ? STATUS_CLICK_WAIT : STATUS_WAIT, {}, true);
        return;
    } else {
        const int32_t scenario = attributeToInt(tag.getAttribute("scenario"));
        // scenario=1 waits until the text is shown, scenario=2 until it is cleared.
        if (scenario == 1) {
            context_.getCaret().textShown = true;
            startTextInTweens(false);
        } else if (scenario == 2) {
            context_.getCaret().textCleared = true;
        } else {
            context_.getCaret().timed = true;
            // Any other scenario is a plain timed wait: at 10000 with time=500 the deadline is
            // 10500.
            context_.getCaret().waitDeadline =
                CTimer::getInstance()->getTime() +
                static_cast<uint32_t>(attributeToInt(tag.getAttribute("time")));
            startTextInTweens(true);
        }
    }
    context_.setStatus(inputMode == 1 ? STATUS_CLICK_WAIT : STATUS_WAIT);
}

void CFlowTags::tagTag(CScriptBlock& tag, bool replay) {
    CScriptBlock block;
    // fromString returns true on failure.
    if (CScriptBlock::fromString(tag.getAttribute("data"), block)) {
        context_.log(LOG_LEVEL_ERROR, "%s(%d): %s", context_.getCaret().file.c_str(), tag.getLine(),
                     context_.getTexts().badParameter.c_str());
        return;
    }
    // execTag runs the built block through the same gate and handlers as any computed tag, passing
    // the replay flag on.
    context_.execTag(std::move(block), replay);
}

void CFlowTags::tagMacroadd(CScriptBlock& tag, bool) {
    // A file already in the list is not added twice; a new one goes to the end and is searched
    // last.
    const std::string& file = tag.getAttribute("file");
    if (std::find(context_.getMacroFiles().begin(), context_.getMacroFiles().end(), file) ==
        context_.getMacroFiles().end())
        context_.getMacroFiles().push_back(file);
}

void CFlowTags::tagMacrodel(CScriptBlock& tag, bool) {
    auto found =
        std::find(context_.getMacroFiles().begin(), context_.getMacroFiles().end(), tag.getAttribute("file"));
    // A file not in the list is ignored.
    if (found != context_.getMacroFiles().end()) context_.getMacroFiles().erase(found);
}

void CFlowTags::tagCalllua(CScriptBlock& tag, bool) {
    // The name may come from a save's variables: only a function of the game's own Lua runs.
    if (context_.getLua().callGameFunction(tag.getAttribute("function"), tag.getAttributes())) {
        context_.log(LOG_LEVEL_ERROR, "%s(%d): [Lua] %s", context_.getCaret().file.c_str(), tag.getLine(),
                     context_.getLua().getLastError().c_str());
    }
}

void CFlowTags::tagReset(CScriptBlock& tag, bool) {
    // Copied by value because boot moves the caret, and the log line must name the file the reset
    // came from.
    const std::string file = context_.getCaret().file;
    context_.getSaveData().save("", false, true);
    if (context_.boot(true)) {
        // The game cannot go on without its boot script; the person learns why, and the script
        // ends as soon as the fade has run.
        context_.log(LOG_LEVEL_ERROR, "%s(%d): [%s] %s", file.c_str(), tag.getLine(), tag.getName().c_str(),
                     context_.getTexts().bootFailed.c_str());
        CMainWindow* window = context_.getWindow();
        platform::messageBox(window ? window->getHandle() : nullptr, makeStartupReport(),
                             context_.getTexts().startupErrorCaption,
                             platform::MB_OK | platform::MB_ICONERROR);
    }
    // Runs whether or not boot failed, as do the fade and its wait.
    context_.getVariables().eraseNonPersistent();
    context_.startFadeTransition(kResetFadeMs);
    // The script stays in STATUS_TRANSITION until the fade ends or a click ends it.
    context_.waitForTransition(STATUS_TRANSITION);
}

}  // namespace velorin
