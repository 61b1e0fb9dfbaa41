// CVelorin: what the save data asks of the engine (ISaveHost), and the core's own part of a scene.
#include <deque>
#include <optional>

#include "platform/system/charset.h"
#include "save/scene_layout.h"
#include "script/core/core_scene.h"
#include "script/core/velorin.h"
#include "script/guard/position_repair.h"
#include "script/guard/scene_guard.h"

namespace velorin {

void CVelorin::logSaveError(const std::string& line) { log(LOG_LEVEL_ERROR, "%s", line.c_str()); }

void CVelorin::saveVariables(CSerializer& serializer, const std::string& prefix, int32_t tag) {
    variables->savePrefixed(serializer, prefix, tag);
}

void CVelorin::storeVariables(std::map<std::string, std::string>& texts) {
    variables->setStringsDirect(texts);
}

bool CVelorin::isGlobalDirty() const { return variables->isGlobalDirty(); }

void CVelorin::setGlobalDirty(bool dirty) { variables->setGlobalDirty(dirty); }

void CVelorin::onSaveFile(bool loaded, const std::string& file) {
    if (loaded) {
        callLuaEvent(LUA_ON_LOAD, "onLoad", {{"file", file}});
    } else {
        callLuaEvent(LUA_ON_SAVE, "onSave", {{"file", file}});
    }
}

std::vector<ISceneOwner*> CVelorin::getSceneOwners() {
    std::vector<ISceneOwner*> owners{this};
    for (const std::unique_ptr<ITagModule>& module : modules) {
        if (auto* owner = dynamic_cast<ISceneOwner*>(module.get())) owners.push_back(owner);
    }
    return owners;
}

void CVelorin::transferScene(CSceneFields& fields) {
    // Every position takes a copy of the block it stands at (an empty one when that block no longer
    // exists), by which a load finds it again in a changed script.
    const auto blockAt = [this](const CCaret& caret) {
        const CScriptFile* script = caret.file.empty() ? nullptr : findScript(caret.file);
        const int32_t index = caret.getSavedBlockIndex();
        if (!script || index < 0 || index >= static_cast<int32_t>(script->blocks.size()))
            return CScriptBlock();
        return CScriptBlock(script->blocks[index]);
    };
    for (CCaret& frame : position.callStack) frame.positionBlock = blockAt(frame);
    position.caretBlock = blockAt(position.caret);
    CCoreSceneFields{position.macroFiles,
                     position.caret,
                     position.caretBlock,
                     position.callStack,
                     engineLog.debugMode,
                     engineLog.debugLevel,
                     luaRunner.getFunctions(),
                     dynamic_cast<ISerializable*>(keyConfig.get()),
                     *variables}
        .transfer(fields);
}

std::unique_ptr<ISceneStage> CVelorin::stageScene() { return std::make_unique<CCoreSceneStage>(*this); }

bool CVelorin::refuseScene(const CSceneFields& staged) {
    std::string foreign;
    if (!namesForeignScript(staged, *this, foreign)) return refusesRepair(staged);
    log(LOG_LEVEL_ERROR, "save data: the scene names the %s; not loaded", foreign.c_str());
    return true;
}

bool CVelorin::refusesRepair(const CSceneFields& staged) {
    // Checked before the boot of the load, so that a refused load leaves the game where it was: a
    // position that cannot be found again would resume at a block that means something else, or run
    // off the end of its script.
    std::deque<CCaret> carets;
    if (const auto* stack = staged.find<std::deque<CCaret>>("callStack")) carets = *stack;
    if (const auto* caret = staged.find<CCaret>("caret")) {
        // The current position's copy is saved beside it, as the commit of the load takes it.
        carets.push_back(*caret);
        const auto* block = staged.find<CScriptBlock>("caretBlock");
        carets.back().positionBlock = block ? *block : CScriptBlock();
    }
    for (const CCaret& caret : carets) {
        std::string file = caret.file;
        (void)loadScript(file);
        if (!findSavedPosition(caret)) {
            logRepairFailed(caret);
            return true;
        }
    }
    return false;
}

void CVelorin::restoreScene(CSceneFields& staged, ISceneSteps& steps) {
    // The boot below unbinds the Lua event functions; a saved one the check drops leaves these.
    luaRunner.beginLoad();
    if (boot(true)) {
        // The boot script is gone: the engine has already said so; nothing can be rebuilt on it.
        return;
    }

    // The saved scripts load first: their Lua code defines the functions that saved handlers may call.
    if (const auto* stack = staged.find<std::deque<CCaret>>("callStack")) {
        for (const CCaret& frame : *stack) {
            std::string file = frame.file;
            (void)loadScript(file);
        }
    }
    if (const auto* caret = staged.find<CCaret>("caret")) {
        std::string file = caret->file;
        (void)loadScript(file);
    }
    dropUnsafeHandlers(staged, *this);

    steps.commit();
    repairPositions();

    // From here the replayed tags cannot make the script wait.
    setStatus(STATUS_RESTORE);
    steps.rebuild();
    restoreStatus();
    steps.finish();
}

void CVelorin::logRepairFailed(const CCaret& caret) {
    log(LOG_LEVEL_ERROR, "%s file:%s index:%d",
        platform::utf8ToGame("ロードデータの自己修復に失敗しました").c_str(), caret.file.c_str(),
        caret.blockIndex);
}

void CVelorin::repairPositions() {
    for (CCaret& frame : position.callStack) repairPosition(frame);
    repairPosition(position.caret);
}

std::optional<int32_t> CVelorin::findSavedPosition(const CCaret& caret) const {
    // A cleared copy: the position lay outside its file, or the save is older than the copy.
    if (caret.positionBlock.getName().empty()) return caret.blockIndex;
    const CScriptFile* script = findScript(caret.file);
    if (!script || caret.blockIndex < 0) return std::nullopt;
    const std::optional<size_t> found =
        findSavedBlock(script->blocks, caret.positionBlock, static_cast<size_t>(caret.blockIndex));
    if (!found) return std::nullopt;
    return static_cast<int32_t>(*found);
}

void CVelorin::repairPosition(CCaret& caret) {
    const std::optional<int32_t> found = findSavedPosition(caret);
    // Not after refuseScene, which turned such a scene away before anything changed.
    if (!found) {
        logRepairFailed(caret);
        return;
    }
    if (*found == caret.blockIndex) return;
    log(LOG_LEVEL_ERROR, "%s file:%s index:%d->%lu",
        platform::utf8ToGame("ロードデータを自己修復しました").c_str(), caret.file.c_str(), caret.blockIndex,
        static_cast<unsigned long>(*found));
    caret.blockIndex = *found;
}

}  // namespace velorin
