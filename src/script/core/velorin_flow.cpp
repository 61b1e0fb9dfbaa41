// CVelorin: script loading, the moves of a position (jump, call, return) and the automatic save on
// closing.
#include "foundation/dynamic_variables.h"
#include "script/core/velorin.h"

namespace velorin {

bool CVelorin::loadScript(std::string& file) {
    if (file.empty()) return true;
    // A name the running game computed (from variables a save may have brought) is confined as a
    // save's own script names are; one the game writes itself came from no variable.
    if (!loader.isFiled(file) &&
        refusesComputed(CODE_SCRIPT, file, runningTagName.empty() ? "jump" : runningTagName, "file", {},
                        !getGameScripts().isNamed(file)))
        return true;
    return loader.loadScript(file);
}

CGameScripts& CVelorin::getGameScripts() {
    const CDynamicVariables& store = CDynamicVariables::getInstance();
    gameScripts.setPlace({store.getString("GameDataPath"),
                          store.getString("SaveDataPath"),
                          {settings.bootScript, "macro.iet", "rclick.iet"},
                          loader.getCharset()});
    return gameScripts;
}

bool CVelorin::jump(std::string file, const std::string& label) {
    const std::string from = position.caret.file;
    const int line = runningLine();
    CCaret::CRoutine routine = position.caret.routine;
    if (moveTo(std::move(file), label)) return true;
    // The waits of the positions under a routine left open are gone with the screen they were on:
    // the handler that interrupted them went elsewhere.
    if (noteCallLeftOpen(from, line, routine)) {
        for (CCaret& frame : position.callStack) frame.abandonWait();
    }
    // The position that jumped has left its own wait (a handler's label= from a wait) too.
    waits.closeGone();
    // The routine goes on inside the same call; once out of the call's script, its jumps say no more.
    if (position.caret.file == routine.script) position.caret.routine = std::move(routine);
    return false;
}

bool CVelorin::noteCallLeftOpen(const std::string& from, int line, const CCaret::CRoutine& routine) {
    const std::string& to = position.caret.file;
    std::string what;
    // The right-click routine stays as deep as it was: the next right button runs its "leave".
    const char* deeper = ", one call deeper at each use";
    const char* howToEnd = nullptr;
    if (ports.modes->leavesRightClickRoutine(from, to)) {
        // Only its return ends it: a menu entry that jumps to the title leaves the mode on, and the
        // next right button runs "leave", whose return goes back to the page the menu was opened over.
        what = "the right-click routine";
        deeper = "";
        howToEnd =
            "end the routine with its [return], or go to the title with [reset], which starts the game over";
    } else if (routine.kind == CCaret::CRoutine::KIND_NONE || routine.script != from || to == from) {
        return false;
    } else if (routine.kind == CCaret::CRoutine::KIND_HANDLER_CALL) {
        what = "the handler's call of " + (routine.name.empty() ? routine.script : "*" + routine.name);
        howToEnd = "end it with [return] first, or let the link or button jump there itself, without call=1";
    } else if (routine.kind == CCaret::CRoutine::KIND_HANDLER_MACRO) {
        // A chapter select whose link runs a macro that jumps to the chapter.
        what = "the handler's call of the macro [" + routine.name + "]";
        howToEnd =
            "end the macro with [return] first, or let the link or button go there itself with its own "
            "file= and label=";
    } else {
        what = "the call of the macro [" + routine.name + "]";
        howToEnd = "end the macro with [return] first and jump from the script that called it";
    }
    if (!engineLog.firstCallLeftOpenNote(from, line)) return true;
    log(LOG_LEVEL_WARNING, "%s(%d): the jump to %s leaves %s open%s: %s", from.c_str(), line, to.c_str(),
        what.c_str(), deeper, howToEnd);
    return true;
}

bool CVelorin::moveTo(std::string file, const std::string& label) {
    if (file.empty()) file = position.caret.file;
    if (loadScript(file)) return true;
    int32_t index = 0;
    if (!label.empty()) {
        const CScriptFile* script = findScript(file);
        if (!script) return true;
        auto found = script->labels.find(label);
        if (found == script->labels.end()) return true;
        index = found->second;
    }
    position.caret = CCaret(file, index);
    hideClickGlyph();
    return false;
}

bool CVelorin::call(const std::string& file, const std::string& label) {
    if (isCallStackFull()) {
        // A call or macro that recurses without end would take memory until the system kills the
        // process.
        logCallTooDeep(runningLine());
        return true;
    }
    position.callStack.push_back(position.caret);
    if (moveTo(file, label)) {
        position.callStack.pop_back();
        return true;
    }
    ports.modes->onCall();
    variables->pushScope();
    return false;
}

int CVelorin::runningLine() const {
    const CScriptFile* script = position.caret.file.empty() ? nullptr : findScript(position.caret.file);
    const int32_t index = position.caret.blockIndex - 1;
    if (!script || index < 0 || index >= static_cast<int32_t>(script->blocks.size())) return 0;
    return script->blocks[index].getLine();
}

void CVelorin::logCallTooDeep(int line) {
    log(LOG_LEVEL_ERROR, "%s(%d): %s", position.caret.file.c_str(), line, texts.callTooDeep.c_str());
}

bool CVelorin::returnFromCall() {
    if (position.callStack.empty()) return true;
    const bool fromHandler = position.caret.handlerFrame;
    position.caret = std::move(position.callStack.back());
    position.callStack.pop_back();
    ports.modes->onReturn(fromHandler);
    variables->popScope();
    return false;
}

void CVelorin::saveAutosave() {
    saveData->save(saveData->getAutosaveMode() != 0 ? "autosave.dat" : "", true, true);
}

}  // namespace velorin
