// CSaveData: the scene snapshot, and the restore that rebuilds the screen and the sound from it.
#include <algorithm>

#include "platform/charset.h"
#include "save/manager/backlog_scene.h"
#include "save/manager/message_layer_scene.h"
#include "save/manager/mode_scene.h"
#include "save/manager/restore_guard.h"
#include "save/manager/save_data.h"
#include "save/manager/scene_state.h"
#include "script/velorin.h"

namespace velorin {

void CSaveData::replayRecord(const CScriptBlock& tag, bool allowed, const char* kind) {
    replaySavedTag(engine, tag, allowed, kind);
}

void CSaveData::takeSnapshot(CSerializer& serializer, bool withBacklog) {
    CSceneState state;
    state.capture(engine, records);
    state.write(serializer, engine, withBacklog);
}

void CSaveData::restoreSnapshot(CSerializer& serializer) {
    if (loadScene(serializer))
        engine.log(LOG_LEVEL_ERROR, "save data: the scene does not read back; the game goes on as it was");
}

bool CSaveData::loadScene(CSerializer& serializer) {
    auto state = std::make_unique<CSceneState>();
    if (state->read(serializer, engine)) return true;
    std::string foreign;
    if (namesForeignScript(*state, engine, foreign)) {
        engine.log(LOG_LEVEL_ERROR, "save data: the scene names the %s, which is no script of the game; not loaded",
                   foreign.c_str());
        return true;
    }
    applyScene(*state);
    return false;
}

void CSaveData::applyScene(CSceneState& state) {
    if (engine.boot(true)) {
        // The boot script is gone: the engine has already said so; nothing can be rebuilt on it.
        return;
    }

    // The saved scripts load first: their Lua code defines the functions that saved handlers may call.
    for (const CCaret& frame : state.callStack) {
        std::string file = frame.file;
        (void)engine.loadScript(file);
    }
    std::string file = state.caret.file;
    (void)engine.loadScript(file);
    dropUnsafeHandlers(state, engine);

    IModeScene* modes = engine.findModule<IModeScene>();
    if (modes) modes->restoreModes(state);
    engine.macroFiles = std::move(state.macroFiles);
    engine.currentCaret = std::move(state.caret);
    engine.callStack = std::move(state.callStack);
    engine.getSaveData().setAutosaveMode(state.autosaveMode);
    engine.engineLog.debugMode = state.debugMode;
    engine.engineLog.debugLevel = state.debugLevel;
    engine.luaHandlerNames = std::move(state.luaHandlerNames);

    CMessageState& messages = *engine.messages;
    copyMessageFields(messages, state);

    records = std::move(state.records);
    if (state.keyConfig) engine.keyConfig = std::move(state.keyConfig);
    copyThrough(state.variables, *engine.variables);
    // A save without the backlog loads with an empty one. The pages read go into a backlog made now,
    // after the boot, as every new backlog is.
    if (engine.services.makeBacklog) messages.backlog = engine.services.makeBacklog(engine);
    auto* readPages = dynamic_cast<ISerializable*>(state.backlog.get());
    if (auto* pages = dynamic_cast<ISerializable*>(messages.backlog.get()); pages && readPages)
        copyThrough(*readPages, *pages);
    state.backlog.reset();
    if (IBacklogScene* settings = engine.findModule<IBacklogScene>()) settings->restoreBacklog(state);

    repairCallStack();

    // From here the replayed tags cannot make the script wait.
    engine.setStatus(CScriptStatus::STATUS_RESTORE);
    if (IMessageLayerScene* layers = engine.findModule<IMessageLayerScene>()) replayMessageLayers(state, *layers);
    replayLayerRecords();
    for (const auto& [layer, glyph] : messages.clickWaitGlyphs) {
        for (const std::string* path : {&glyph.glyphLayer, &glyph.pageGlyphLayer}) {
            if (path->empty()) continue;
            if (std::shared_ptr<IStageLayer> found = engine.getStage().findLayer(*path)) found->setVisible(false);
        }
    }
    replaySoundRecords();
    engine.restoreStatus();

    if (modes) modes->finishRestore();
}

void CSaveData::logRepairFailed(const CCaret& frame) {
    engine.log(LOG_LEVEL_ERROR, "%s file:%s index:%d", platform::utf8ToGame("ロードデータの自己修復に失敗しました").c_str(),
               frame.file.c_str(), frame.blockIndex);
}

void CSaveData::repairCallStack() {
    for (CCaret& frame : engine.callStack) {
        if (frame.positionBlock.getLine() <= 0) continue;
        const CScriptFile* script = engine.findScript(frame.file);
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
        engine.log(LOG_LEVEL_ERROR, "%s file:%s index:%d->%lu", platform::utf8ToGame("ロードデータを自己修復しました").c_str(),
                   frame.file.c_str(), frame.blockIndex, index);
        frame.blockIndex = static_cast<int32_t>(index);
    }
}

void CSaveData::replayMessageLayers(const CSceneState& state, IMessageLayerScene& layers) {
    // The saved current layer; selecting layers to replay them changes it.
    const std::string current = state.currentMessageLayer;
    layers.restoreScene(state, records);
    // The page-start rules first, so that the page's text breaks as it did. The records are copied:
    // a replayed tag may change them.
    const auto replayRules = [&](const std::map<std::string, CScriptBlock>& rules, const char* name) {
        for (const auto& [layer, tag] : rules) {
            layers.selectLayer(layer);
            replayRecord(tag, tag.getName() == name, "text");
        }
    };
    replayRules(std::map<std::string, CScriptBlock>(records.pageProhibitRecords), "prohibit");
    replayRules(std::map<std::string, CScriptBlock>(records.pageIndentRecords), "indent");

    const std::map<std::string, CSaveRecords::TagList> pages = records.textRecords;
    for (const auto& [layer, tags] : pages) {
        layers.selectLayer(layer);
        // The window is not shown or hidden again: the last of these tags tells how the page left it.
        bool shown = true;
        for (const CScriptBlock& tag : tags) {
            if (tag.getName() == "scein" || tag.getName() == "sceout") {
                shown = tag.getName() == "scein";
                continue;
            }
            replayRecord(tag, isTextRecordTag(tag.getName()), "text");
        }
        layers.settleWindow(shown);
    }
    layers.selectLayer(current);
}

void CSaveData::replaySoundRecords() {
    // The load stopped every sound; one whose record does not start it again (its file is gone)
    // loses its record, so that a later save and load do not bring back a sound the player heard
    // stop here.
    CSoundSets& sounds = engine.sounds->getSets();
    // The boot made new sets at full volume, and the frame's own volume update has run before the
    // script that loads: without this the sounds would play too loud until the next frame.
    engine.sounds->syncVolumes();
    if (records.bgmRecorded) {
        replayRecord(records.bgmRecord, isMusicRecordTag(records.bgmRecord.getName()), "music");
        if (sounds.musicId == 0) records.bgmRecorded = false;
    }
    // Replaying may not change the records it walks: copies.
    const std::map<std::string, CScriptBlock> effects = records.soundEffectRecords;
    for (const auto& [id, tag] : effects) {
        // An empty record (an effect that played once) stands for "nothing plays" and stays.
        if (tag.getName().empty()) continue;
        replayRecord(tag, isEffectRecordTag(tag.getName()), "sound effect");
        if (!sounds.findEffect(id)) records.soundEffectRecords.erase(id);
    }
}

void CSaveData::replayLayerRecords() {
    // The tags that make layers come first for every layer, so that a parent's recorded property
    // or tween never runs before a child made after it exists. The records are copied: a replayed
    // tag may not change the lists being walked.
    const CLayerTagRecords::RecordMap layers = records.layerRecords.getRecords();
    for (const bool creating : {true, false}) {
        for (const auto& [path, tags] : layers) {
            for (const CScriptBlock& tag : tags) {
                const bool makesLayer = tag.getName() == "lyc" || tag.getName() == "anime";
                if (makesLayer == creating) replayRecord(tag, isLayerRecordTag(tag.getName()), "layer");
            }
        }
    }
}

}  // namespace velorin
