/*
 * Moves a scene between the running engine and a save stream by way of CSceneState. capture copies
 * the engine's state and records into it, write streams it, and read fills a state from a stream
 * without touching the engine. Both directions walk one field list, so the order written is the
 * order read. The key configuration, variables, layered message layers and backlog come after that
 * list: they are written from the engine's own objects and read into new ones made through the
 * engine's services.
 */
#include "save/manager/scene_state.h"

#include "save/manager/backlog_scene.h"
#include "foundation/serializer.h"
#include "save/manager/message_layer_scene.h"
#include "save/manager/mode_scene.h"

namespace velorin {
namespace {

// Field tags of a scene save, in stream order.
enum : int32_t {
    // In a tagged stream the number, not the position, names a field, so each value must stay
    // unique and unchanged for saves already written; the declaration order follows the calls in
    // transferFields, not the numbers.
    kAutomodeAllowed = 1,
    kAutomode = 72,
    kAutomodeIndicators = 19,
    kSkipAllowed = 2,
    kCommandSkip = 73,
    kControlSkip = 74,
    kMacroFiles = 36,
    kReadTracking = 71,
    kCaret = 3,
    kCallStack = 4,
    kRightClickAllowed = 6,
    kRightClickFile = 51,
    kInRightClickMode = 7,
    kRightClickCallDepth = 8,
    kAutosaveMode = 5,
    kDebugMode = 9,
    kDebugLevel = 39,
    kStopByClick = 57,
    kStopByStop = 58,
    kAutomodeVoices = 35,
    kSkipUnread = 68,
    kAvoidImage = 81,
    kMessageLayer = 11,
    kMessageLayerStack = 12,
    kDefaultStyle = 63,
    kTextInTweens = 13,
    kTextOutTweens = 14,
    kShowTweens = 59,
    kHideTweens = 60,
    kHideAllowed = 15,
    kHideModeLayers = 16,
    kBacklogLayer = 62,
    kBacklogRecording = 52,
    kBacklogIncludeFonts = 61,
    kBacklogAllowed = 17,
    kBacklogModeLayers = 37,
    kBacklogIndicators = 20,
    kGlyphs = 18,
    kMouseAutoHide = 79,
    kPushHandlers = 56,
    kRepeatingPushHandlers = 78,
    kFirstModeHandler = 40,  // automodein .. backlogout: 40 to 49
    kWindowButtonHandler = 77,
    kDirchgHandler = 33,
    kTextRecords = 24,
    kFontStackRecords = 25,
    kPageProhibitRecords = 66,
    kProhibitRecords = 67,
    kPageIndentRecords = 75,
    kIndentRecords = 76,
    kLayerRecords = 26,
    kSoundEffectRecords = 53,
    kBgmRecorded = 28,
    kBgmRecord = 29,
    kKeyConfig = 65,
    kVariables = 30,
    kLayeredMessageLayers = 64,
    kBacklog = 31,
};

// The Lua event names in stream order, with their field tags.
constexpr std::pair<int, int32_t> kLuaHandlerTags[] = {
    {CVelorin::LUA_ON_ENTER_FRAME, 34},    {CVelorin::LUA_ON_CLICK_WAIT_IN, 38},
    {CVelorin::LUA_ON_CLICK_WAIT_OUT, 50}, {CVelorin::LUA_ON_SAVE, 69},
    {CVelorin::LUA_ON_LOAD, 70},           {CVelorin::LUA_ON_DEBUG_SKIP_OUT, 80},
};

// Writes (Save) or reads every field in stream order; the key configuration, the variables and
// the backlog, which only one direction handles, are left to the callers.
template <bool Save, class State>
void transferFields(CSerializer& s, State& state) {
    // Every field goes through transferField with the same Save flag, so a field added here joins
    // writing and reading at once, at the same place in the stream.
    auto field = [&s](auto& value, int32_t tag) { transferField<Save>(s, value, tag); };
    field(state.automodeAllowed, kAutomodeAllowed);
    field(state.automode, kAutomode);
    field(state.automodeIndicators, kAutomodeIndicators);
    field(state.skipAllowed, kSkipAllowed);
    field(state.commandSkip, kCommandSkip);
    field(state.controlSkip, kControlSkip);
    field(state.macroFiles, kMacroFiles);
    field(state.readTracking, kReadTracking);
    field(state.caret, kCaret);
    field(state.callStack, kCallStack);
    field(state.rightClickAllowed, kRightClickAllowed);
    field(state.rightClickFile, kRightClickFile);
    field(state.inRightClickMode, kInRightClickMode);
    field(state.rightClickCallDepth, kRightClickCallDepth);
    field(state.autosaveMode, kAutosaveMode);
    field(state.debugMode, kDebugMode);
    field(state.debugLevel, kDebugLevel);
    field(state.automodeStopByClick, kStopByClick);
    field(state.automodeStopByStop, kStopByStop);
    field(state.automodeVoiceIds, kAutomodeVoices);
    field(state.skipUnread, kSkipUnread);
    field(state.avoidImage, kAvoidImage);
    field(state.currentMessageLayer, kMessageLayer);
    field(state.messageLayerStack, kMessageLayerStack);
    // An untagged stream cannot tell a missing field from the next one, so there the default
    // style's presence is written as a value of its own.
    if constexpr (Save) {
        // Untagged: the flag goes first, then the style only when it is present; the raw read
        // below mirrors this.
        if (s.isRaw()) s.save(state.hasDefaultStyle);
        if (state.hasDefaultStyle) s.save(state.defaultStyle, kDefaultStyle);
    } else if (s.isRaw()) {
        (void)s.load(state.hasDefaultStyle);
        if (state.hasDefaultStyle) (void)s.load(state.defaultStyle, kDefaultStyle);
    } else {
        // Tagged: no flag is stored; the style counts as present exactly when its tag loads (load
        // returns false), so a stream without the tag leaves hasDefaultStyle false.
        state.hasDefaultStyle = !s.load(state.defaultStyle, kDefaultStyle);
    }
    field(state.textInTweens, kTextInTweens);
    field(state.textOutTweens, kTextOutTweens);
    field(state.showTweens, kShowTweens);
    field(state.hideTweens, kHideTweens);
    field(state.hideAllowed, kHideAllowed);
    field(state.hideModeLayers, kHideModeLayers);
    field(state.backlogLayer, kBacklogLayer);
    field(state.backlogRecording, kBacklogRecording);
    field(state.backlogIncludeFonts, kBacklogIncludeFonts);
    field(state.backlogAllowed, kBacklogAllowed);
    field(state.backlogModeLayers, kBacklogModeLayers);
    field(state.backlogIndicators, kBacklogIndicators);
    field(state.clickWaitGlyphs, kGlyphs);
    field(state.mouseAutoHideDelay, kMouseAutoHide);
    field(state.pushHandlersWithoutRepeat, kPushHandlers);
    field(state.pushHandlersWithRepeat, kRepeatingPushHandlers);
    // Each of these handlers is tagged 40 plus its index; tag 50 already belongs to the
    // LUA_ON_CLICK_WAIT_OUT name, so an index of 10 would collide with it.
    for (int i = IModes::HANDLER_AUTOMODEIN; i <= IModes::HANDLER_BACKLOGOUT; ++i)
        field(state.handlerBlocks[i], kFirstModeHandler + i);
    field(state.handlerBlocks[IModes::HANDLER_WINDOWBUTTON], kWindowButtonHandler);
    field(state.handlerBlocks[IModes::HANDLER_DIRCHG], kDirchgHandler);
    // Only the events listed in kLuaHandlerTags travel; any other slot of luaHandlerNames is not
    // written, and a read leaves it as the state held it.
    for (const auto& [event, tag] : kLuaHandlerTags) field(state.luaHandlerNames[event], tag);

    CSaveRecords& records = state.records;
    field(records.textRecords, kTextRecords);
    field(records.fontStackRecords, kFontStackRecords);
    field(records.pageProhibitRecords, kPageProhibitRecords);
    field(records.prohibitRecords, kProhibitRecords);
    field(records.pageIndentRecords, kPageIndentRecords);
    field(records.indentRecords, kIndentRecords);
    if constexpr (Save) {
        // The layer records sit behind CLayerTagRecords, so they are written from its map and read
        // into a local map that then replaces its contents through assign.
        s.save(records.layerRecords.getRecords(), kLayerRecords);
    } else {
        CLayerTagRecords::RecordMap layers;
        (void)s.load(layers, kLayerRecords);
        records.layerRecords.assign(std::move(layers));
    }
    field(records.soundEffectRecords, kSoundEffectRecords);
    field(records.bgmRecorded, kBgmRecorded);
    // The music tag is in the stream only while music is recorded; otherwise it stays empty. The flag
    // comes first, so an untagged stream knows whether to read it.
    if (records.bgmRecorded || (!Save && !s.isRaw())) field(records.bgmRecord, kBgmRecord);
}

}  // namespace

void CSceneState::capture(CVelorin& engine, const CSaveRecords& engineRecords) {
    // Without the mode module the mode fields keep their defaults, skipAllowed true among them,
    // and are written that way.
    if (const IModeScene* modes = engine.findModule<IModeScene>()) modes->captureModes(*this);

    // This sets positionBlock on the engine's own frames, so it must run before the callStack copy
    // below for the copy to carry the blocks. Example: a frame with blockIndex 7 in a script of 5
    // blocks, or with no file, gets an emptied block.
    for (CCaret& frame : engine.callStack) {
        const CScriptFile* script = frame.file.empty() ? nullptr : engine.findScript(frame.file);
        if (script && frame.blockIndex >= 0 && frame.blockIndex < static_cast<int32_t>(script->blocks.size())) {
            frame.positionBlock = script->blocks[frame.blockIndex];
        } else {
            frame.positionBlock.clear();
        }
    }
    macroFiles = engine.macroFiles;
    caret = engine.currentCaret;
    callStack = engine.callStack;
    autosaveMode = engine.getSaveData().getAutosaveMode();
    debugMode = engine.engineLog.debugMode;
    debugLevel = engine.engineLog.debugLevel;
    luaHandlerNames = engine.luaHandlerNames;

    copyMessageFields(*this, *engine.messages);

    // The records are copied before the message-layer and backlog modules add their parts; a
    // missing module leaves its fields at their defaults.
    records = engineRecords;
    if (const IMessageLayerScene* layers = engine.findModule<IMessageLayerScene>()) layers->captureScene(*this);
    if (const IBacklogScene* settings = engine.findModule<IBacklogScene>()) settings->captureBacklog(*this);
}

void CSceneState::write(CSerializer& serializer, CVelorin& engine, bool withBacklog) {
    transferFields<true>(serializer, *this);
    // The key configuration is written only when the engine's object is ISerializable, and the
    // backlog only when withBacklog is set and it is ISerializable.
    if (auto* keys = dynamic_cast<ISerializable*>(engine.keyConfig.get())) serializer.save(*keys, kKeyConfig);
    serializer.save(*engine.variables, kVariables);
    serializer.save(layeredMessageLayers, kLayeredMessageLayers);
    if (auto* pages = dynamic_cast<ISerializable*>(engine.messages->backlog.get()); pages && withBacklog)
        serializer.save(*pages, kBacklog);
}

bool CSceneState::read(CSerializer& serializer, CVelorin& engine) {
    transferFields<false>(serializer, *this);
    // A new key configuration built for the engine's input; with no makeKeyConfig service it stays
    // null and its field is not read.
    keyConfig = engine.services.makeKeyConfig ? engine.services.makeKeyConfig(engine.input) : nullptr;
    if (auto* keys = dynamic_cast<ISerializable*>(keyConfig.get())) (void)serializer.load(*keys, kKeyConfig);
    variables.setCharset(engine.getVariables().getCharset());
    (void)serializer.load(variables, kVariables);
    (void)serializer.load(layeredMessageLayers, kLayeredMessageLayers);
    backlog = engine.services.makeBacklog ? engine.services.makeBacklog(engine) : nullptr;
    if (auto* pages = dynamic_cast<ISerializable*>(backlog.get())) (void)serializer.load(*pages, kBacklog);
    // The loads above ignore their own results; the serializer's failure state is checked once
    // here, after the whole stream is read.
    if (serializer.failed()) return true;
    // Every save holds the script position and the game state; a stream without them (a few bytes
    // with a version that passes) is no save, whatever else it lacks.
    if (!serializer.isRaw()) {
        // Only a tagged stream is checked for these three fields. Example: a tagged stream holding
        // kVariables but no kCaret fails at the first probe.
        for (const int32_t required : {kCaret, kCallStack, kVariables}) {
            if (serializer.seekTag(required, false)) return true;
        }
    }
    return false;
}

}  // namespace velorin
