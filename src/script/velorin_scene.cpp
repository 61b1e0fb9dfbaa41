// CVelorin: what the save data asks of the engine (ISaveHost), and the core's own part of a scene.
#include <algorithm>

#include "platform/charset.h"
#include "save/scene_layout.h"
#include "script/core_scene.h"
#include "script/scene_guard.h"
#include "script/velorin.h"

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
    // Each call-stack frame takes a copy of the block at its position (an empty one when that
    // block no longer exists), by which a load finds it again in a changed script.
    for (CCaret& frame : position.callStack) {
        const CScriptFile* script = frame.file.empty() ? nullptr : findScript(frame.file);
        if (script && frame.blockIndex >= 0 &&
            frame.blockIndex < static_cast<int32_t>(script->blocks.size())) {
            frame.positionBlock = script->blocks[frame.blockIndex];
        } else {
            frame.positionBlock.clear();
        }
    }
    CCoreSceneFields{position.macroFiles,
                     position.caret,
                     position.callStack,
                     engineLog.debugMode,
                     engineLog.debugLevel,
                     luaHandlerNames,
                     dynamic_cast<ISerializable*>(keyConfig.get()),
                     *variables}
        .transfer(fields);
}

std::unique_ptr<ISceneStage> CVelorin::stageScene() { return std::make_unique<CCoreSceneStage>(*this); }

bool CVelorin::refuseScene(const CSceneFields& staged) {
    std::string foreign;
    if (!namesForeignScript(staged, *this, foreign)) return false;
    log(LOG_LEVEL_ERROR, "save data: the scene names the %s, which is no script of the game; not loaded",
        foreign.c_str());
    return true;
}

void CVelorin::restoreScene(CSceneFields& staged, ISceneSteps& steps) {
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
    repairCallStack();

    // From here the replayed tags cannot make the script wait.
    setStatus(STATUS_RESTORE);
    steps.rebuild();
    restoreStatus();
    steps.finish();
}

void CVelorin::logRepairFailed(const CCaret& frame) {
    log(LOG_LEVEL_ERROR, "%s file:%s index:%d",
        platform::utf8ToGame("ロードデータの自己修復に失敗しました").c_str(), frame.file.c_str(),
        frame.blockIndex);
}

void CVelorin::repairCallStack() {
    for (CCaret& frame : position.callStack) {
        if (frame.positionBlock.getLine() <= 0) continue;
        const CScriptFile* script = findScript(frame.file);
        const size_t count = script ? script->blocks.size() : 0;
        if (frame.blockIndex < 0 || static_cast<size_t>(frame.blockIndex) >= count) {
            logRepairFailed(frame);
            continue;
        }
        if (script->blocks[frame.blockIndex] == frame.positionBlock) continue;
        auto found = std::find(script->blocks.begin(), script->blocks.end(), frame.positionBlock);
        if (found == script->blocks.end()) {
            logRepairFailed(frame);
            continue;
        }
        const auto index = static_cast<unsigned long>(found - script->blocks.begin());
        log(LOG_LEVEL_ERROR, "%s file:%s index:%d->%lu",
            platform::utf8ToGame("ロードデータを自己修復しました").c_str(), frame.file.c_str(),
            frame.blockIndex, index);
        frame.blockIndex = static_cast<int32_t>(index);
    }
}

}  // namespace velorin
