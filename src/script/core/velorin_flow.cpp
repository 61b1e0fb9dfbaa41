// CVelorin: script loading, the moves of a position (jump, call, return) and the automatic save on
// closing.
#include "foundation/dynamic_variables.h"
#include "script/core/velorin.h"

namespace velorin {

bool CVelorin::loadScript(std::string& file) {
    if (file.empty()) return true;
    // A name the running game computed (from variables a save may have brought) is confined as a
    // save's own script names are.
    if (!loader.isFiled(file) &&
        refusesComputed(CODE_SCRIPT, file, runningTagName.empty() ? "jump" : runningTagName, "file", {}))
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
    if (moveTo(std::move(file), label)) return true;
    ports.modes->onJump(from, line, position.caret.file);
    return false;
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
